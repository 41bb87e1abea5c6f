import { describe, expect, it } from "vitest";
import { addFragment, normalizeFocusSettings } from "../../src/focus/guardSettings";

describe("focus guard settings", () => {
  it("keep the defaults for fields of the wrong kind", () => {
    const read = normalizeFocusSettings({
      enabled: "yes",
      interventionMode: "brutal",
      scoreThreshold: 7.5,
      allowHosts: ["github", 3],
      cooldownMinutes: NaN,
    });
    expect(read).toMatchObject({
      enabled: true,
      interventionMode: "medium",
      scoreThreshold: 7.5,
      allowHosts: ["github"],
      cooldownMinutes: 8,
    });
  });

  it("add a fragment trimmed and lower-cased, once", () => {
    expect(addFragment([], "  Figma ")).toEqual(["figma"]);
    expect(addFragment(["figma"], "FIGMA")).toEqual(["figma"]);
    expect(addFragment(["figma"], "   ")).toEqual(["figma"]);
  });
});
