import { AgentTerminalPanel } from "./AgentTerminalPanel";
import { ChatModelPanel } from "./ChatModelPanel";

export function DeveloperSection() {
  return (
    <div className="settings-section" data-testid="settings-developer">
      <AgentTerminalPanel />
      <ChatModelPanel />
    </div>
  );
}
