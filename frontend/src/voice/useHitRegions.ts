// The transparent voice window lets clicks through everywhere except over the
// elements marked as hit regions; it tells the native side where those are.
import { useEffect, type RefObject } from "react";
import { invoke, logFailure } from "../bridge/commands";
import type { HitRect } from "../bridge/commandTable";

export const HIT_REGION = { "data-hit-region": "" } as const;

export function hitRegionsOf(root: Element): HitRect[] {
  return [...root.querySelectorAll("[data-hit-region]")].map((element) => {
    const box = element.getBoundingClientRect();
    return { x: Math.round(box.left), y: Math.round(box.top), width: Math.round(box.width), height: Math.round(box.height) };
  });
}

const send = (regions: HitRect[]) => logFailure(invoke("quick_set_hit_regions", { regions }), "set quick hit regions");

export function useHitRegions(rootRef: RefObject<HTMLElement>): void {
  useEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    let frame = 0;
    const measure = () => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        send(hitRegionsOf(root));
      });
    };
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(root);
    const mutations = new MutationObserver(() => {
      observer?.disconnect();
      observer?.observe(root);
      root.querySelectorAll("[data-hit-region]").forEach((element) => observer?.observe(element));
      measure();
    });
    mutations.observe(root, { childList: true, subtree: true });
    root.querySelectorAll("[data-hit-region]").forEach((element) => observer?.observe(element));
    window.addEventListener("resize", measure);
    root.addEventListener("animationend", measure);
    measure();
    return () => {
      cancelAnimationFrame(frame);
      observer?.disconnect();
      mutations.disconnect();
      window.removeEventListener("resize", measure);
      root.removeEventListener("animationend", measure);
      send([]);
    };
  }, [rootRef]);
}
