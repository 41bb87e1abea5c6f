import { beforeEach, describe, expect, it, vi } from "vitest";
import { detectAttachmentType, uploadErrorText } from "../../src/assistant/attachments/composerAttachments";
import { deriveTitle } from "../../src/assistant/engine/conversations";
import { Composer } from "../../src/assistant/views/Composer";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

describe("attachment types and titles", () => {
  it.each([
    [{ name: "report.MD", type: "" }, "text/markdown"],
    [{ name: "photo.JPG", type: "" }, "image/jpeg"],
    [{ name: "scan", type: "image/png" }, "image/png"],
    [{ name: "notes.txt", type: "application/octet-stream" }, "text/plain"],
    [{ name: "tool.exe", type: "application/x-msdownload" }, null],
  ])("reads %j as %s", (file, type) => {
    expect(detectAttachmentType(file)).toBe(type);
  });

  it("titles a conversation by its first words, else by its first attachment", () => {
    const text = "a".repeat(20) + " " + "b".repeat(24);
    expect(deriveTitle([{ id: "u", role: "user", text }])).toBe(`${"a".repeat(20)} ${"b".repeat(19)}…`);
    const attachments = [{ id: "x", kind: "document" as const, name: "plan.pdf", mime: "application/pdf" }];
    expect(deriveTitle([{ id: "u", role: "user", text: "", attachments }])).toBe("plan.pdf");
  });

  it("shortens a long upload error and names an empty one", () => {
    expect(uploadErrorText(new Error("x".repeat(200)))).toBe(`${"x".repeat(160)}…`);
    expect(uploadErrorText("  ")).toBe("Upload failed.");
  });
});

describe("attachments in the composer", () => {
  const root = useTestRoot();
  let native: FakeNative;
  let uploads: ((value: unknown) => void)[];
  const onSend = vi.fn();

  beforeEach(() => {
    native = installFakeNative();
    uploads = [];
    onSend.mockReset();
    native.handlers.agent_terminal_status = () => ({ enabled: false, backend: "", allowedPrograms: [] });
    native.handlers.attachment_upload = ({ fileName }) =>
      fileName === "broken.pdf" ? Promise.reject("the server said no") : new Promise((resolve) => uploads.push(resolve));
    URL.createObjectURL = vi.fn(() => "blob:preview");
    URL.revokeObjectURL = vi.fn();
  });

  async function addFiles(files: File[]) {
    const input = document.createElement("input");
    vi.spyOn(input, "click").mockImplementation(() => {});
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="chat-add"]')!.click());
    const chooser = vi.spyOn(document, "createElement").mockReturnValueOnce(input);
    await root.act(() => document.querySelector<HTMLButtonElement>('.composer-menu__option[data-value="file"]')!.click());
    chooser.mockRestore();
    Object.defineProperty(input, "files", { value: files });
    await root.act(() => input.dispatchEvent(new Event("change")));
    await root.act(() => {});
  }
  const sendButton = () => document.querySelector<HTMLButtonElement>('[data-testid="chat-send"]')!;

  it("takes six of eight files and says why, and sends once the uploads are in, without any text", async () => {
    await root.render(<Composer draftKey="c-files" typing={false} onSend={onSend} onStop={() => ""} />);
    await addFiles(Array.from({ length: 8 }, (_, i) => new File(["x"], `f${i}.txt`, { type: "text/plain" })));
    expect(document.querySelectorAll('[data-testid="chat-attachment"]')).toHaveLength(6);
    expect(document.querySelector(".chat-composer__notice")?.textContent).toBe("Up to 6 attachments per message.");
    expect(sendButton().disabled).toBe(true);
    expect(sendButton().textContent).toBe("Uploading attachments…");
    await root.act(() => uploads.forEach((resolve, i) => resolve({ id: `att-${i}`, fileName: `f${i}.txt`, mime: "text/plain" })));
    await settle(20);
    expect(sendButton().disabled).toBe(false);
    await root.act(() => sendButton().click());
    expect(onSend).toHaveBeenCalledTimes(1);
    const [text, extra] = onSend.mock.calls[0];
    expect(text).toBe("");
    expect(extra.attachments.map((a: { id: string }) => a.id)).toEqual(["att-0", "att-1", "att-2", "att-3", "att-4", "att-5"]);
    expect(extra.attachments[0]).toEqual({ id: "att-0", kind: "document", name: "f0.txt", mime: "text/plain" });
    expect(document.querySelectorAll('[data-testid="chat-attachment"]')).toHaveLength(0);
  });

  it("refuses a type it cannot read and keeps a failed upload on its chip", async () => {
    await root.render(<Composer draftKey="c-bad" typing={false} onSend={onSend} onStop={() => ""} />);
    await addFiles([new File(["x"], "tool.exe"), new File(["x"], "broken.pdf", { type: "application/pdf" })]);
    expect(document.querySelector(".chat-composer__notice")?.textContent).toBe("tool.exe isn't a file type Zintra can read.");
    expect(document.querySelector(".chat-composer__failure")?.textContent).toBe("broken.pdf: the server said no");
    expect(sendButton().disabled).toBe(true);
  });
});
