import { lazy, type ComponentType, type LazyExoticComponent } from "react";

export type RootKind = "shield" | "notification" | "quick" | "main";

/** Exact fragments of the special windows, tested in this order; anything else is the main shell. */
const SPECIAL_ROOTS: [string, RootKind][] = [
  ["#/shield", "shield"],
  ["#/notification", "notification"],
  ["#/quick", "quick"],
];

export function rootKindOf(hash: string): RootKind {
  return SPECIAL_ROOTS.find(([fragment]) => fragment === hash)?.[1] ?? "main";
}

export const isSpecialWindow = (kind: RootKind) => kind !== "main";

export const ROOT_VIEWS: Record<RootKind, LazyExoticComponent<ComponentType>> = {
  main: lazy(() => import("../shell/App")),
  quick: lazy(() => import("../roots/QuickApp")),
  notification: lazy(() => import("../roots/QuickNotificationApp")),
  shield: lazy(() => import("../roots/ShieldApp")),
};
