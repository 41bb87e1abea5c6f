import { beforeEach, describe, expect, it } from "vitest";
import CheckinsPage from "../../src/checkins/views/CheckinsPage";
import { OrganizationSection } from "../../src/settings/organization/OrganizationSection";
import { installFakeNative, type FakeNative } from "../support/fakeNative";
import { useTestRoot } from "../support/render";

const company = (fields: Record<string, unknown> = {}) => ({
  id: "c1",
  name: "Acme Warehouse",
  timezone: "Europe/Rome",
  role: "owner",
  settings: { workdayStart: "08:00", lateGraceMinutes: 10, workLogPolicy: "optional", roundingMinutes: 5, payPeriod: "weekly" },
  ...fields,
});

const shift = (fields: Record<string, unknown> = {}) => ({
  id: "e1",
  memberName: "Ada Lovelace",
  checkInAt: new Date(2024, 3, 2, 9, 5).getTime(),
  checkOutAt: null,
  workedMinutes: 0,
  status: "on_site",
  ...fields,
});

const all = (selector: string) => [...document.querySelectorAll<HTMLElement>(selector)];
const textOf = (selector: string) => document.querySelector(selector)?.textContent ?? "";
const buttonNamed = (name: string) => all("button").find((button) => button.textContent?.trim() === name);

/** Sets a field's value as typing does, so React hears of it. */
function fill(element: HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement, value: string) {
  const prototype = Object.getPrototypeOf(element) as object;
  Object.getOwnPropertyDescriptor(prototype, "value")!.set!.call(element, value);
  element.dispatchEvent(new Event(element instanceof HTMLSelectElement ? "change" : "input", { bubbles: true }));
}

describe("the check-ins page", () => {
  let native: FakeNative;
  const root = useTestRoot();

  beforeEach(() => {
    native = installFakeNative();
    native.handlers.company_invites_list = () => [];
    native.handlers.checkins_me = () => [];
    native.handlers.checkins_recap = () => ({ onSite: 1, late: 0, missingCheckout: 0, checkedOut: 1, notYetIn: 0, totalMembers: 2 });
    native.handlers.company_teams_list = () => [];
  });

  it("gives a member the shift card and recent shifts only, the first open entry as the shift", async () => {
    native.handlers.company_list = () => [company({ role: "member" })];
    native.handlers.checkins_me = () => [
      shift({ id: "now", checkInAt: new Date(2024, 3, 2, 9, 5).getTime(), teamName: "Dock" }),
      shift({ id: "yesterday", checkInAt: new Date(2024, 3, 1, 8, 0).getTime() }),
      shift({ id: "done", checkOutAt: new Date(2024, 2, 29, 17, 0).getTime(), workedMinutes: 480, workSummary: "Bay 3" }),
    ];
    await root.render(<CheckinsPage />);
    expect(buttonNamed("Manage")).toBeUndefined();
    expect(document.querySelector('[data-testid="checkins-dashboard"]')).toBeNull();
    expect(textOf('[data-testid="checkins-shift-card"] h2')).toBe("You're in, Ada.");
    expect(textOf('[data-testid="checkins-shift-card"]')).toContain("Checked in at 09:05 · Dock");
    expect(all('[data-testid="checkins-recent"] li').map((row) => row.textContent)).toEqual([
      expect.stringMatching(/09:05–17:00 · 8:00Bay 3$/),
    ]);
    expect(native.invocations("checkins_list")).toEqual([]);
  });

  it("answers an invitation once, however often Accept is pressed meanwhile", async () => {
    let invited = true;
    native.handlers.company_list = () => (invited ? [] : [company({ role: "member" })]);
    native.handlers.company_invites_list = () => (invited ? [{ memberId: "m9", companyName: "Acme Warehouse", role: "member" }] : []);
    native.handlers.company_invite_respond = () => new Promise((resolve) => setTimeout(() => resolve((invited = false)), 5));
    await root.render(<CheckinsPage />);
    expect(textOf('[data-testid="checkins-invites"]')).toContain("Acme Warehouse invited you to join their team");
    await root.act(() => {
      buttonNamed("Accept")!.click();
      buttonNamed("Accept")!.click();
    });
    await new Promise((resolve) => setTimeout(resolve, 20));
    await root.act(() => {});
    expect(native.invocations("company_invite_respond")).toEqual([{ memberId: "m9", action: "accept" }]);
    expect(document.querySelector('[data-testid="checkins-shift-card"]')).not.toBeNull();
  });

  it("checks out with the trimmed summary, and without one when it is blank", async () => {
    native.handlers.company_list = () => [company({ role: "member", settings: { workLogPolicy: "required" } })];
    native.handlers.checkins_me = () => [shift()];
    native.handlers.checkin_out = () => ({});
    await root.render(<CheckinsPage />);
    await root.act(() => buttonNamed("Check out")!.click());
    expect(textOf('[role="dialog"]')).toContain("Your company asks for a shift summary.");
    fill(document.querySelector("textarea")!, "  Restocked bay 3  ");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="checkins-summary-submit"]')!.click());
    expect(native.invocations("checkin_out")).toEqual([{ companyId: "c1", workSummary: "Restocked bay 3" }]);
    expect(document.querySelector('[role="dialog"]')).toBeNull();

    await root.act(() => buttonNamed("Check out")!.click());
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="checkins-summary-submit"]')!.click());
    expect(native.invocations("checkin_out")[1]).toEqual({ companyId: "c1", workSummary: null });
  });

  it("lets a manager filter the board by status, search names in the page, and export the week", async () => {
    native.handlers.company_list = () => [company({ role: "manager", name: "Acme Warehouse" })];
    native.handlers.checkins_list = (args) => ({
      entries: args.status === "late" ? [] : [shift({ id: "a", memberName: "Ada Lovelace" }), shift({ id: "b", memberName: "Bob Stone" })],
      nextCursor: null,
    });
    native.handlers.checkins_export = () => "id,status\n";
    native.handlers.save_file_as = () => null;
    await root.render(<CheckinsPage />);
    expect(buttonNamed("Manage")).toBeDefined();
    expect(all('[data-testid="checkins-shift-row"]')).toHaveLength(2);
    expect(textOf(".checkins-filters__pills")).toContain("All 2");

    fill(document.querySelector<HTMLInputElement>(".checkins-filters__search")!, "  LOVE ");
    await root.act(() => {});
    expect(all('[data-testid="checkins-shift-row"]').map((row) => row.querySelector(".shift-table__name")!.textContent)).toEqual([
      "Ada Lovelace",
    ]);
    expect(native.invocations("checkins_list")).toHaveLength(1);

    await root.act(() =>
      all(".filter-pill")
        .find((pill) => pill.textContent?.startsWith("Late"))!
        .click(),
    );
    expect(native.invocations("checkins_list")[1]).toMatchObject({ status: "late", limit: 20 });
    expect(textOf('[data-testid="checkins-dashboard"]')).toContain("No shifts match this view.");

    await root.act(() =>
      all('[role="radio"]')
        .find((tab) => tab.textContent === "Week")!
        .click(),
    );
    expect(native.invocations("checkins_recap").at(-1)).toMatchObject({ range: "week" });
    await root.act(() => buttonNamed("Export")!.click());
    await root.act(() => document.querySelector<HTMLButtonElement>('[role="menuitem"]')!.click());
    expect(native.invocations("checkins_export")).toEqual([
      { companyId: "c1", from: expect.any(String), to: expect.any(String), teamId: null, memberId: null },
    ]);
    expect(native.invocations("save_file_as")[0].name).toBe("checkins-acme-warehouse-week.csv");
    expect(document.querySelector('[role="menu"]')).toBeNull();
  });

  it("amends a shift only when something changed", async () => {
    native.handlers.company_list = () => [company()];
    native.handlers.checkins_list = () => ({ entries: [shift({ workSummary: "Bay 3" })], nextCursor: null });
    native.handlers.checkin_amend = () => ({});
    await root.render(<CheckinsPage />);
    await root.act(() => document.querySelector<HTMLElement>('[data-testid="checkins-shift-row"]')!.click());
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="checkins-amend-save"]')!.click());
    expect(native.invocations("checkin_amend")).toEqual([]);
    expect(document.querySelector('[role="dialog"]')).toBeNull();

    await root.act(() => document.querySelector<HTMLElement>('[data-testid="checkins-shift-row"]')!.click());
    fill(document.querySelector<HTMLInputElement>('[data-testid="checkins-amend-checkout"]')!, "2024-04-02T17:30");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="checkins-amend-save"]')!.click());
    expect(native.invocations("checkin_amend")).toEqual([
      {
        companyId: "c1",
        entryId: "e1",
        checkInAt: null,
        checkOutAt: new Date(2024, 3, 2, 17, 30).getTime(),
        clearCheckOut: false,
        workSummary: null,
      },
    ]);
  });
});

describe("the organization settings", () => {
  let native: FakeNative;
  const root = useTestRoot();
  const members = [
    { id: "m-owner", email: "owner@acme.test", displayName: "Olive Owner", role: "owner", status: "active" },
    { id: "m-bob", email: "bob@acme.test", role: "member", status: "active", teamId: "t1", jobTitle: "Picker" },
  ];

  beforeEach(() => {
    native = installFakeNative();
    native.handlers.company_invites_list = () => [];
    native.handlers.company_members_list = () => members;
    native.handlers.company_teams_list = () => [{ id: "t1", name: "Dock", memberCount: 1 }];
    native.handlers.company_member_update = () => ({});
    native.handlers.company_team_update = () => ({});
    native.handlers.company_update = () => ({});
  });

  const tab = (name: string) => all('[role="radio"]').find((option) => option.textContent === name);

  it("shows a plain member the read-only card only, even after a managed company's other tab", async () => {
    native.handlers.company_list = () => [
      company({ id: "c1", role: "manager" }),
      company({ id: "c2", name: "Corner Shop", role: "member" }),
    ];
    await root.render(<OrganizationSection />);
    await root.act(() => tab("Teams")!.click());
    expect(document.querySelector('[data-testid="org-teams"]')).not.toBeNull();
    await root.act(() => fill(document.querySelector<HTMLSelectElement>('[aria-label="Company"]')!, "c2"));
    expect(all('[role="radio"]').map((option) => option.textContent)).toEqual(["General"]);
    expect(textOf('[data-testid="org-member-card"]')).toContain("You're a member of Corner Shop.");
    expect(document.querySelector('[data-testid="org-save"]')).toBeNull();
  });

  it("locks an owner's row for a manager, never offers Owner, and takes someone out of a team with the clear flag", async () => {
    native.handlers.company_list = () => [company({ role: "manager" })];
    await root.render(<OrganizationSection />);
    await root.act(() => tab("Employees")!.click());
    const [ownerRow, bobRow] = all('[data-testid="org-member"]');
    expect(ownerRow.querySelector("fieldset")!.disabled).toBe(true);
    expect(bobRow.querySelector("fieldset")!.disabled).toBe(false);
    const bobRoles = [...bobRow.querySelectorAll<HTMLOptionElement>('select[aria-label^="Role"] option')].map(
      (option) => option.textContent,
    );
    expect(bobRoles).toEqual(["Manager", "Member"]);
    expect(textOf('[data-testid="org-employees"]')).toContain("2 people");

    await root.act(() => fill(bobRow.querySelector<HTMLSelectElement>('select[aria-label^="Team"]')!, ""));
    expect(native.invocations("company_member_update")).toEqual([
      { companyId: "c1", memberId: "m-bob", role: null, status: null, displayName: null, jobTitle: null, teamId: null, clearTeam: true },
    ]);
    expect(native.invocations("company_members_list").length).toBeGreaterThan(1);
  });

  it("renames a team only to a new, non-blank name", async () => {
    native.handlers.company_list = () => [company()];
    await root.render(<OrganizationSection />);
    await root.act(() => tab("Teams")!.click());
    const name = () => document.querySelector<HTMLInputElement>('[data-testid="org-team"] input')!;
    for (const draft of ["  Dock ", "   "]) {
      fill(name(), draft);
      await root.act(() => name().dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
      expect(name().value).toBe("Dock");
    }
    expect(native.invocations("company_team_update")).toEqual([]);
    fill(name(), " Yard ");
    await root.act(() => name().dispatchEvent(new FocusEvent("focusout", { bubbles: true })));
    expect(native.invocations("company_team_update")).toEqual([{ companyId: "c1", teamId: "t1", name: "Yard" }]);
  });

  it("saves an emptied late grace as 0 and says when only managers may", async () => {
    let stored = company();
    native.handlers.company_list = () => [stored];
    native.handlers.company_update = (args) => (stored = company({ name: args.name, settings: args.settings }));
    await root.render(<OrganizationSection />);
    fill(document.querySelector<HTMLInputElement>('[data-testid="org-late-grace"]')!, "");
    fill(document.querySelector<HTMLInputElement>('[data-testid="org-company-name"]')!, "  Acme Depot ");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="org-save"]')!.click());
    expect(native.invocations("company_update")).toEqual([
      {
        companyId: "c1",
        name: "Acme Depot",
        timezone: "Europe/Rome",
        settings: { workdayStart: "08:00", lateGraceMinutes: 0, workLogPolicy: "optional", roundingMinutes: 5, payPeriod: "weekly" },
      },
    ]);
    expect(textOf(".org-message")).toBe("Saved.");

    native.handlers.company_update = () => {
      throw "Backend request failed with status 403 Forbidden";
    };
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="org-save"]')!.click());
    expect(textOf(".org-message")).toBe("Only managers can edit company settings.");
  });

  it("selects a created company and opens it on General", async () => {
    let listed = [company({ id: "c1", name: "Acme Warehouse" })];
    native.handlers.company_list = () => listed;
    native.handlers.company_create = (args) => {
      const created = company({ id: "c2", name: args.name, timezone: args.timezone, settings: args.settings });
      listed = [...listed, created];
      return created;
    };
    await root.render(<OrganizationSection />);
    await root.act(() => tab("Employees")!.click());
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="org-new-company"]')!.click());
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="org-create-submit"]')!.click());
    expect(textOf('[role="dialog"]')).toContain("A company name is required.");
    fill(document.querySelector<HTMLInputElement>('[data-testid="org-create-name"]')!, " Corner Shop ");
    await root.act(() => document.querySelector<HTMLButtonElement>('[data-testid="org-create-submit"]')!.click());
    expect(native.invocations("company_create")[0]).toMatchObject({
      name: "Corner Shop",
      settings: { workdayStart: "09:00", workLogPolicy: "optional" },
    });
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    expect(document.querySelector<HTMLSelectElement>('[aria-label="Company"]')!.value).toBe("c2");
    expect(all('[role="radio"][aria-checked="true"]').map((option) => option.textContent)).toEqual(["General"]);
  });
});
