import { AgentTerminalPanel } from "./AgentTerminalPanel";
import { ChatModelPanel } from "./ChatModelPanel";
import { McpPanel } from "./McpPanel";

export function DeveloperSection() {
  return (
    <div className="settings-section" data-testid="settings-developer">
      <McpPanel />
      <AgentTerminalPanel />
      <ChatModelPanel />
    </div>
  );
}
