// English texts of the focus page and the shield overlay.
export const focus = {
  shield: {
    eyebrow: "Focus shield",
    blocked: "{{app}} is blocked",
    middleOf: "You're in the middle of",
    thisBlock: "this block",
    unshieldable:
      "Zintra can't minimize {{app}} — it runs with administrator (root) rights and Zintra doesn't. This cover is all the shield has against it.",
    backToFocus: "Back to focus",
    needThis: "I need this for {{intent}}",
    countdownBody: "Take the moment. If you still need it when the count runs out, tell Zintra why and it'll step aside.",
    neverMind: "Never mind — back to focus",
    reasonLabel: "What do you need {{app}} for?",
    unblock_one: "Unblock for {{count}} minute",
    unblock_other: "Unblock for {{count}} minutes",
    debriefNote: "This goes in your session debrief",
  },
};
