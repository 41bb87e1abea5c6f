import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { claudeCommand, clientConfig, maskToken, validPort } from "../../src/settings/developer/mcpTexts";
import { AgentTerminalPanel } from "../../src/settings/developer/AgentTerminalPanel";
import { McpPanel } from "../../src/settings/developer/McpPanel";
import { installFakeNative, settle, type FakeNative } from "../support/fakeNative";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const TOKEN = "tok_ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"; // 43 characters

describe("MCP texts", () => {
  it.each([
    ["abcdefghij", "••••••••••"],
    ["abcdefghijkl", "••••••••••••"],
    [TOKEN, `tok_AB${"•".repeat(12)}klmn`],
    ["", ""],
  ])("masks %j as %j", (token, masked) => {
    expect(maskToken(token)).toBe(masked);
  });

  it("writes the client set-ups with the token given", () => {
    const url = "http://127.0.0.1:7377/mcp";
    expect(claudeCommand(url, "T")).toBe(
      'claude mcp add --transport http zintra http://127.0.0.1:7377/mcp --header "Authorization: Bearer T"',
    );
    expect(JSON.parse(clientConfig(url, "T"))).toEqual({
      mcpServers: { zintra: { type: "http", url, headers: { Authorization: "Bearer T" } } },
    });
    expect(clientConfig(url, "T").split("\n")[1]).toBe('  "mcpServers": {');
  });

  it.each([
    ["7377", 7377],
    [" 1024 ", 1024],
    ["65535", 65535],
    ["80", null],
    ["65536", null],
    ["7377.5", null],
    ["", null],
    ["port", null],
  ])("reads the port %j as %s", (text, port) => {
    expect(validPort(text)).toBe(port);
  });
});

describe("the MCP panel", () => {
  let native: FakeNative;
  let container: HTMLDivElement;
  let root: Root;
  const status = (patch = {}) => ({ enabled: false, running: false, port: 7377, url: "http://127.0.0.1:7377/mcp", token: TOKEN, ...patch });

  beforeEach(async () => {
    native = installFakeNative();
    native.handlers.mcp_status = () => status();
    container = document.createElement("div");
    document.body.appendChild(container);
    root = createRoot(container);
    await act(async () => {
      root.render(<McpPanel />);
      await settle();
    });
  });
  afterEach(() => {
    act(() => root.unmount());
    container.remove();
    vi.restoreAllMocks();
  });

  const message = () => container.querySelector('[data-testid="mcp-message"]')?.textContent;
  const openFolds = () => container.querySelectorAll<HTMLButtonElement>(".settings-fold__head").forEach((head) => act(() => head.click()));
  const typePort = async (text: string) => {
    const field = container.querySelector<HTMLInputElement>('[data-testid="mcp-port"]')!;
    await act(async () => {
      const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
      setter.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
      field.focus();
      field.blur();
      await settle();
    });
    return field;
  };

  it("shows the token masked until revealed, in the blocks and the token line", () => {
    openFolds();
    expect(container.querySelector('[data-testid="mcp-token"]')?.textContent).toBe(maskToken(TOKEN));
    expect(container.querySelector('[data-testid="mcp-claude-command"]')?.textContent).toContain(maskToken(TOKEN));
    expect(container.textContent).not.toContain(TOKEN);
    const reveal = [...container.querySelectorAll("button")].find((b) => b.textContent === "Reveal")!;
    act(() => reveal.click());
    expect(container.querySelector('[data-testid="mcp-token"]')?.textContent).toBe(TOKEN);
  });

  it("refuses a port out of range without asking the native side, and leaves the current port alone", async () => {
    openFolds();
    const field = await typePort("80");
    expect(message()).toBe("Pick a port between 1024 and 65535.");
    expect(field.value).toBe("7377");
    await typePort("7377");
    expect(native.invocations("mcp_set_port")).toHaveLength(0);
    native.handlers.mcp_set_port = ({ port }) => status({ port, url: `http://127.0.0.1:${port}/mcp` });
    await typePort("8123");
    expect(native.invocations("mcp_set_port")).toEqual([{ port: 8123 }]);
    expect(message()).toBe("Now serving on port 8123.");
  });

  it("says the status's own error, and never writes the token to the console", async () => {
    const logged: unknown[] = [];
    for (const level of ["log", "warn", "error", "info", "debug"] as const)
      vi.spyOn(console, level).mockImplementation((...args) => void logged.push(...args));
    native.handlers.mcp_set_enabled = () => status({ enabled: true, running: false, error: "port 7377 is in use" });
    await act(async () => {
      container.querySelector<HTMLButtonElement>('[role="switch"]')!.click();
      await settle();
    });
    expect(message()).toBe("port 7377 is in use");
    native.handlers.mcp_regenerate_token = () => {
      throw `could not store the token ${"x"}`;
    };
    openFolds();
    await act(async () => {
      [...container.querySelectorAll("button")].find((b) => b.textContent === "Regenerate token")!.click();
      await settle();
    });
    expect(message()).toContain("Could not store the token");
    expect(JSON.stringify(logged.map(String))).not.toContain(TOKEN);
  });
});

describe("the agent terminal panel", () => {
  let native: FakeNative;
  let container: HTMLDivElement;
  let root: Root;

  beforeEach(() => {
    native = installFakeNative();
    container = document.createElement("div");
    document.body.append(container);
    root = createRoot(container);
  });

  afterEach(() => {
    act(() => root.unmount());
    container.remove();
  });

  it.each([
    ["landlock", "Commands run confined by the kernel (Landlock) to the granted folder"],
    ["none", "Commands run unconfined"],
  ])("says how commands are confined here (%s)", async (confinement, said) => {
    native.handlers.agent_terminal_status = () => ({ enabled: true, backend: "local", allowedPrograms: [], confinement });
    await act(async () => root.render(<AgentTerminalPanel />));
    await act(() => settle());
    expect(container.querySelector('[data-testid="agent-confinement"]')?.textContent).toContain(said);
  });
});
