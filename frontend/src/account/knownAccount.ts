// The account last read from the server, kept so that a window that cannot
// reach it still knows whose workspace it shows.
import { createCell, guardedJson } from "../storage/cell";
import type { AccountUser } from "./account";

interface KnownAccount {
  userId: string;
  user: AccountUser;
}

const isKnownAccount = (value: unknown): value is KnownAccount =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as KnownAccount).userId === "string" &&
  typeof (value as KnownAccount).user === "object" &&
  (value as KnownAccount).user !== null;

export const knownAccountCell = createCell<KnownAccount | null>({
  key: "zintra.knownAccount",
  defaultValue: null,
  parse: guardedJson(isKnownAccount),
  serialize: (value) => JSON.stringify(value),
});

/** The last account read for this user id; null for another user or none. */
export function knownUser(userId: string | null): AccountUser | null {
  const known = knownAccountCell.read();
  return known && userId && known.userId === userId ? known.user : null;
}
