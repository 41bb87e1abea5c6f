// English texts of the notification window.
export const notice = {
  preparing: "Preparing…",
  showMore: "Show more",
  dismiss: "Dismiss notification",
  openChat: "Open chat",
  replied: "Zintra replied.",
  backToFocus: "Back to focus",
  takeBreak: "5 min break",
  deadlineOne: "Deadline reminder",
  deadlineMany: "{{count}} deadline reminders",
  driftTitle: "Drift detected",
  driftMessage: "You seem pulled toward {{signals}}{{host}}. Come back to {{session}}.",
  driftNoSignals: "something off-task",
  driftHost: " ({{host}})",
};
