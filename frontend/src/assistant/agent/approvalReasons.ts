// The native side says why it holds a command or file change in English; the
// known reasons are shown in the display language, anything else as sent.
import { t } from "../../appearance/i18n";

export const KNOWN_REASONS = new Map(
  Object.entries({
    "runs a program Zintra can't confirm is read-only": "unconfirmed",
    "changes files on your computer": "changesFiles",
    "runs code (a script or interpreter)": "runsCode",
    "can reach the network": "network",
    "can destroy data": "destroys",
    "touches system settings or privileges": "system",
    "creates a file in the folder you granted": "createsFile",
    "changes a file in the folder you granted": "changesFile",
  }),
);

export function approvalReasonText(reason: string): string {
  const key = KNOWN_REASONS.get(reason);
  return key ? t(`chat:agent.reason.${key}`) : reason;
}
