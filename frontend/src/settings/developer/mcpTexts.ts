// What the MCP panel shows of the local server: the token masked, and the two
// ways of connecting a client, each as shown and as copied.

/** Ten bullets for a short token; a long one keeps its first six and last four characters. */
export function maskToken(token: string): string {
  const bullets = (n: number) => "•".repeat(n);
  return token.length <= 12 ? bullets(token.length) : `${token.slice(0, 6)}${bullets(12)}${token.slice(-4)}`;
}

export function claudeCommand(url: string, token: string): string {
  return `claude mcp add --transport http zintra ${url} --header "Authorization: Bearer ${token}"`;
}

export function clientConfig(url: string, token: string): string {
  return JSON.stringify({ mcpServers: { zintra: { type: "http", url, headers: { Authorization: `Bearer ${token}` } } } }, null, 2);
}

/** The port typed, when it is an integer from 1024 to 65535. */
export function validPort(text: string): number | null {
  const port = Number(text.trim());
  return text.trim() !== "" && Number.isInteger(port) && port >= 1024 && port <= 65535 ? port : null;
}
