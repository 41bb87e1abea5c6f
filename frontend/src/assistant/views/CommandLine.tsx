// A shell command as the chat shows it: the program emphasised, flags, quoted
// texts and operators told apart.
const TOKEN = /("[^"]*"?|'[^']*'?|\|\||&&|[|;<>]+|\s+|[^\s|;<>&"']+|&)/g;

export type CommandPart = "program" | "flag" | "string" | "operator" | "space" | "word";

export function commandParts(command: string): { text: string; part: CommandPart }[] {
  let expectProgram = true;
  return (command.match(TOKEN) ?? []).map((text) => {
    let part: CommandPart;
    if (/^\s+$/.test(text)) part = "space";
    else if (/^(\|\||&&|[|;<>&]+)$/.test(text)) part = "operator";
    else if (/^["']/.test(text)) part = "string";
    else if (expectProgram) part = "program";
    else if (text.startsWith("-")) part = "flag";
    else part = "word";
    if (part === "operator") expectProgram = /^(\|\||&&|\||;|&)$/.test(text);
    else if (part !== "space") expectProgram = false;
    return { text, part };
  });
}

export function CommandLine({ command, marker = "$" }: { command: string; marker?: string }) {
  return (
    <code className="chat-command">
      <span className="chat-command__marker" aria-hidden="true">
        {marker}{" "}
      </span>
      {commandParts(command).map((token, index) => (
        <span key={index} className={`chat-command__${token.part}`}>
          {token.text}
        </span>
      ))}
    </code>
  );
}
