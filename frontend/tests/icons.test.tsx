import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { GROUP_ICONS, type GroupIcon } from "../src/layout/model";
import { CategoryIcon, ChevronIcon, FolderIcon, GroupGlyph, Icon, PencilIcon } from "../src/widgets/icons";
import type { CategoryIconId } from "../src/tasks/categories";

const drawing = (markup: string) => markup.replace(/^<svg[^>]*>|<\/svg>$/g, "");

describe("icons", () => {
  it("gives every group icon its own drawing and an unknown stored one the layers glyph", () => {
    const drawings = GROUP_ICONS.map((icon) => drawing(renderToStaticMarkup(<GroupGlyph icon={icon} />)));
    expect(drawings.every((d) => d.length > 0)).toBe(true);
    expect(new Set(drawings).size).toBe(GROUP_ICONS.length);
    const unknown = renderToStaticMarkup(<GroupGlyph icon={"rocket" as GroupIcon} />);
    expect(unknown).toBe(renderToStaticMarkup(<GroupGlyph icon="layers" />));
  });

  it("draws a shared picture the same under each of its names, at each family's stroke", () => {
    const shell = (name: string) => renderToStaticMarkup(<Icon name={name} />);
    const group = (icon: GroupIcon) => renderToStaticMarkup(<GroupGlyph icon={icon} />);
    expect(drawing(group("terminal"))).toBe(drawing(shell("terminals")));
    expect(drawing(group("calendar"))).toBe(drawing(shell("calendar")));
    expect(drawing(renderToStaticMarkup(<FolderIcon />))).toBe(drawing(shell("folders")));
    expect(drawing(renderToStaticMarkup(<PencilIcon />))).toBe(drawing(group("pencil")));
    const category = (icon: CategoryIconId) => renderToStaticMarkup(<CategoryIcon icon={icon} />);
    expect(drawing(category("bolt"))).toBe(drawing(shell("automations")));
    expect(drawing(category("heart"))).toBe(drawing(group("heart")));
    expect(category("no-such-icon" as CategoryIconId)).toBe(category("tag"));

    expect(shell("tasks")).toContain('stroke-width="1.7"');
    expect(group("book")).toContain('stroke-width="1.8"');
    expect(shell("no-such-page")).toBe(shell("blank"));
    expect(renderToStaticMarkup(<ChevronIcon open />)).toContain("rotate(180deg)");
  });
});
