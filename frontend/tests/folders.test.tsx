import { beforeEach, describe, expect, it } from "vitest";
import { folderItemId, normalizeFolder, normalizeFolderItem, normalizeFolderItems, type FolderItem } from "../src/folders/folderRecords";
import { membershipOf, planMove } from "../src/folders/memberships";
import { joinNames, moveCopy, MoveToFolderDialog } from "../src/folders/MoveToFolderDialog";
import { installFakeNative, type FakeNative } from "./support/fakeNative";
import { useTestRoot } from "./support/render";

const collaborator = { id: "s9", role: "editor", owner: { id: "u-cy", email: "cy@example.test", displayName: "Cy" } };
const item = (folderId: string, itemId: string, createdAt: number, extra: object = {}): FolderItem =>
  normalizeFolderItem({ folderId, section: "note", itemId, createdAt, updatedAt: createdAt, ...extra });
const person = (n: number, status: string, displayName: string) => ({
  shareId: `s${n}`,
  userId: `u${n}`,
  email: `p${n}@x`,
  status,
  displayName,
});

describe("membership ids", () => {
  it("accepts an id of 128 bytes and refuses one of 129", () => {
    const folderId = "f".repeat(128 - "fi::note:n1".length);
    expect(folderItemId(folderId, "note", "n1")).toHaveLength(128);
    expect(() => folderItemId(`${folderId}é`, "note", "n1")).toThrow(/^folder membership id over 128 bytes: fi:/);
    expect(() => folderItemId("a:b", "note", "n1")).toThrow(
      'invalid folder membership id segments: folderId="a:b" section="note" itemId="n1"',
    );
  });

  it("reads the parts from the id when the stored ones are missing, and drops what makes no membership", () => {
    expect(normalizeFolderItem({ id: "fi:f1:note:n1", folderId: "", createdAt: 1 })).toMatchObject({
      folderId: "f1",
      section: "note",
      itemId: "n1",
    });
    expect(
      normalizeFolderItems([
        { folderId: "f:1", section: "note", itemId: "n1" },
        { id: "fi:f1:deck:d1" },
        { folderId: "f1", section: "task", itemId: "t1" },
      ]),
    ).toEqual([expect.objectContaining({ id: "fi:f1:deck:d1" }), expect.objectContaining({ id: "fi:f1:task:t1" })]);
  });

  it("keeps a folder's sections in their order and drops unknown ones", () => {
    expect(normalizeFolder({ id: "f1", name: "Home", sections: ["link", "x", "task"], color: " sage " })).toMatchObject({
      sections: ["task", "link"],
      color: "sage",
    });
  });
});

describe("moving a thing between projects", () => {
  it("shows the later filed of two own memberships, and a move to a third removes both and files one", () => {
    const items = [item("f1", "n1", 1), item("f2", "n1", 2)];
    expect(membershipOf(items, "note", "n1")?.folderId).toBe("f2");
    const plan = planMove(items, "f3", "note", "n1");
    expect(plan.removeIds).toEqual(["fi:f1:note:n1", "fi:f2:note:n1"]);
    expect(plan.create).toMatchObject({ id: "fi:f3:note:n1", folderId: "f3" });
  });

  it("keeps the membership in the chosen project, removes the others, and never touches one a collaborator filed", () => {
    const items = [item("f1", "n1", 1), item("f2", "n1", 2), item("f4", "n1", 9, { share: collaborator })];
    expect(membershipOf(items, "note", "n1")?.folderId).toBe("f2");
    expect(planMove(items, "f1", "note", "n1")).toEqual({ removeIds: ["fi:f2:note:n1"], create: undefined });
    expect(planMove(items, null, "note", "n1").removeIds).toEqual(["fi:f1:note:n1", "fi:f2:note:n1"]);
  });

  it("joins names as a sentence does", () => {
    expect([["Ada"], ["Ada", "Bo"], ["Ada", "Bo", "Cy"]].map(joinNames)).toEqual(["Ada", "Ada and Bo", "Ada, Bo and Cy"]);
  });

  it.each([
    ["an unfiled thing into a private project", undefined, normalizeFolder({ id: "f1", name: "Home" }), null],
    [
      "from a project shared with one person into a private one",
      normalizeFolder({ id: "f1", name: "Trip", sharedWith: [person(1, "accepted", "Bo")] }),
      normalizeFolder({ id: "f2", name: "Home" }),
      { title: "Move “Plan” to Home?", body: "Bo will no longer see it.", confirmLabel: "Move" },
    ],
    [
      "into a project shared with two people and one invitee",
      undefined,
      normalizeFolder({
        id: "f3",
        name: "",
        sharedWith: [person(1, "accepted", "Ann"), person(2, "pending", "Pat"), person(3, "accepted", "Bo")],
      }),
      {
        title: "Move “Plan” to Untitled project?",
        body: "Ann and Bo will be able to see it. Anything private stays private until you move it.",
        confirmLabel: "Move",
      },
    ],
    [
      "out of a shared project",
      normalizeFolder({ id: "f1", name: "Trip", sharedWith: [person(1, "accepted", "Bo")] }),
      undefined,
      { title: "Remove “Plan” from Trip?", body: "Bo will no longer see it.", confirmLabel: "Remove" },
    ],
  ])("moving %s asks %j", (_, source, target, copy) => {
    expect(moveCopy("Plan", target, source)).toEqual(copy);
  });
});

describe("the move dialog", () => {
  let native: FakeNative;
  const root = useTestRoot();

  beforeEach(() => {
    native = installFakeNative();
    native.handlers.folders_list = () => [
      { id: "f1", name: "Trip", createdAt: 1, updatedAt: 1 },
      { id: "f2", name: "Home", createdAt: 1, updatedAt: 1 },
    ];
    native.handlers.folder_item_save = () => null;
    native.handlers.folder_item_delete = () => null;
  });

  const rows = () => [...document.querySelectorAll<HTMLButtonElement>('[data-testid="move-target"]')];

  it("files an unfiled task into a private project at once", async () => {
    native.handlers.folder_items_list = () => [];
    let closed = false;
    await root.render(<MoveToFolderDialog open section="task" itemId="t1" itemLabel="Plan" onClose={() => (closed = true)} />);
    expect(rows().map((row) => row.textContent)).toEqual(["—No project✓", "Home", "Trip"]);
    await root.act(() => rows()[1].click());
    expect(closed).toBe(true);
    expect(native.invocations("folder_item_save")).toEqual([
      { item: expect.objectContaining({ id: "fi:f2:task:t1", folderId: "f2", section: "task", itemId: "t1" }) },
    ]);
  });

  it("says who filed a task a collaborator put in a project, and offers no choice", async () => {
    native.handlers.folder_items_list = () => [
      { folderId: "f1", section: "task", itemId: "t1", createdAt: 1, updatedAt: 1, share: collaborator },
    ];
    await root.render(<MoveToFolderDialog open section="task" itemId="t1" itemLabel="Plan" onClose={() => {}} />);
    expect(document.querySelector(".move-dialog__note")?.textContent).toBe("Filed by Cy — only they can move it.");
    expect(rows().every((row) => row.disabled)).toBe(true);
  });
});
