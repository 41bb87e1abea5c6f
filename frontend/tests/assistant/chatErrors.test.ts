import { describe, expect, it } from "vitest";
import { chatErrorText } from "../../src/assistant/views/chatErrors";
import { offlineText } from "../../src/appearance/errorTexts";

describe("chat failure text", () => {
  it("reads a transport failure as being offline, never with the server's address", () => {
    const text = chatErrorText({
      kind: "other",
      message: "error sending request for url (http://127.0.0.1:40123/v1/ai/chat/stream)",
      retryText: "",
    });
    expect(text).toBe(offlineText());
    expect(text).not.toContain("127.0.0.1");
  });

  it("keeps the server's own words for other failures, without a status prefix", () => {
    expect(chatErrorText({ kind: "other", message: "bad request: the conversation is archived", retryText: "" })).toBe(
      "The conversation is archived",
    );
  });
});
