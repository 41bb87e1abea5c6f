// Companies, their teams, members and invitations, and check-in entries as the
// views read them. The backend owns these records; malformed fields take defaults.

export type CompanyRole = "owner" | "manager" | "member";
export type WorkLogPolicy = "off" | "optional" | "required";
export type PayPeriod = "weekly" | "biweekly" | "monthly";

export interface CompanySettings {
  workdayStart: string;
  lateGraceMinutes: number;
  workLogPolicy: WorkLogPolicy;
  roundingMinutes: number;
  payPeriod: PayPeriod;
}

export interface Company {
  id: string;
  name: string;
  timezone: string;
  /** The signed-in user's role in this company. */
  role: string;
  settings: CompanySettings;
}

export interface Team {
  id: string;
  name: string;
  memberCount: number;
}

export interface Member {
  id: string;
  email: string;
  displayName: string | null;
  jobTitle: string | null;
  role: string;
  status: string;
  teamId: string | null;
}

/** An invitation addressed to the signed-in user. */
export interface Invite {
  memberId: string;
  companyName: string;
  role: string;
}

export interface CheckinEntry {
  id: string;
  memberName: string;
  jobTitle: string | null;
  teamName: string | null;
  checkInAt: number;
  /** Null while the shift is open. */
  checkOutAt: number | null;
  workedMinutes: number;
  status: string;
  workSummary: string | null;
}

export interface Recap {
  onSite: number;
  late: number;
  missingCheckout: number;
  checkedOut: number;
  notYetIn: number;
  totalMembers: number;
  workedMinutes: number;
  avgMinutesPerPerson: number;
}

type Raw = Record<string, unknown>;

const isObject = (value: unknown): value is Raw => typeof value === "object" && value !== null && !Array.isArray(value);
const text = (value: unknown, fallback = ""): string => (typeof value === "string" ? value : fallback);
const optionalText = (value: unknown): string | null => (typeof value === "string" && value !== "" ? value : null);
const count = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? value : 0);
const oneOf = <T extends string>(value: unknown, choices: readonly T[], fallback: T): T =>
  choices.includes(value as T) ? (value as T) : fallback;

export const WORK_LOG_POLICIES = ["off", "optional", "required"] as const;
export const PAY_PERIODS = ["weekly", "biweekly", "monthly"] as const;

export const isManagerRole = (role: string) => role === "owner" || role === "manager";

function readSettings(value: unknown): CompanySettings {
  const raw = isObject(value) ? value : {};
  return {
    workdayStart: text(raw.workdayStart, "09:00"),
    lateGraceMinutes: count(raw.lateGraceMinutes),
    workLogPolicy: oneOf(raw.workLogPolicy, WORK_LOG_POLICIES, "optional"),
    roundingMinutes: count(raw.roundingMinutes),
    payPeriod: oneOf(raw.payPeriod, PAY_PERIODS, "weekly"),
  };
}

/** Reads each element that has an id; the others are dropped. */
function listOf<T>(value: unknown, read: (raw: Raw) => T | null): T[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const record = isObject(item) ? read(item) : null;
    return record ? [record] : [];
  });
}

export function readCompany(raw: Raw): Company | null {
  if (typeof raw.id !== "string") return null;
  return {
    id: raw.id,
    name: text(raw.name),
    timezone: text(raw.timezone),
    role: text(raw.role, "member"),
    settings: readSettings(raw.settings),
  };
}

export function readTeam(raw: Raw): Team | null {
  if (typeof raw.id !== "string") return null;
  return { id: raw.id, name: text(raw.name), memberCount: count(raw.memberCount) };
}

export function readMember(raw: Raw): Member | null {
  if (typeof raw.id !== "string") return null;
  return {
    id: raw.id,
    email: text(raw.email),
    displayName: optionalText(raw.displayName),
    jobTitle: optionalText(raw.jobTitle),
    role: text(raw.role, "member"),
    status: text(raw.status, "active"),
    teamId: optionalText(raw.teamId),
  };
}

export function readInvite(raw: Raw): Invite | null {
  if (typeof raw.memberId !== "string") return null;
  return { memberId: raw.memberId, companyName: text(raw.companyName), role: text(raw.role, "member") };
}

export function readEntry(raw: Raw): CheckinEntry | null {
  if (typeof raw.id !== "string" || typeof raw.checkInAt !== "number") return null;
  return {
    id: raw.id,
    memberName: text(raw.memberName),
    jobTitle: optionalText(raw.jobTitle),
    teamName: optionalText(raw.teamName),
    checkInAt: raw.checkInAt,
    checkOutAt: typeof raw.checkOutAt === "number" ? raw.checkOutAt : null,
    workedMinutes: count(raw.workedMinutes),
    status: text(raw.status, "checked_out"),
    workSummary: optionalText(raw.workSummary),
  };
}

export function readRecap(value: unknown): Recap {
  const raw = isObject(value) ? value : {};
  return {
    onSite: count(raw.onSite),
    late: count(raw.late),
    missingCheckout: count(raw.missingCheckout),
    checkedOut: count(raw.checkedOut),
    notYetIn: count(raw.notYetIn),
    totalMembers: count(raw.totalMembers),
    workedMinutes: count(raw.workedMinutes),
    avgMinutesPerPerson: count(raw.avgMinutesPerPerson),
  };
}

export const readCompanies = (value: unknown) => listOf(value, readCompany);
export const readTeams = (value: unknown) => listOf(value, readTeam);
export const readMembers = (value: unknown) => listOf(value, readMember);
export const readInvites = (value: unknown) => listOf(value, readInvite);
export const readEntries = (value: unknown) => listOf(value, readEntry);

export interface EntryPage {
  entries: CheckinEntry[];
  nextCursor: string | null;
}

export function readEntryPage(value: unknown): EntryPage {
  const raw = isObject(value) ? value : {};
  return { entries: readEntries(raw.entries), nextCursor: optionalText(raw.nextCursor) };
}
