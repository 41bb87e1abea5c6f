// The company, team, member, invitation and check-in commands as every view
// calls them: absent values travel as null, lists are read into records.
// Wrappers never catch; each caller decides what a failure means.
import { invoke } from "../bridge/commands";
import {
  readCompanies,
  readEntries,
  readEntryPage,
  readInvites,
  readMembers,
  readRecap,
  readTeams,
  type Company,
  type CheckinEntry,
  type EntryPage,
  type Invite,
  type Member,
  type Recap,
  type Team,
} from "./records";

const orNull = <T>(value: T | undefined): T | null => value ?? null;

export const listCompanies = async (): Promise<Company[]> => readCompanies(await invoke("company_list"));

export const createCompany = (name: string, timezone?: string, settings?: unknown) =>
  invoke("company_create", { name, timezone: orNull(timezone), settings: orNull(settings) });

export interface CompanyChange {
  name?: string;
  timezone?: string;
  settings?: unknown;
}

export const updateCompany = (companyId: string, change: CompanyChange) =>
  invoke("company_update", { companyId, name: orNull(change.name), timezone: orNull(change.timezone), settings: orNull(change.settings) });

export async function deleteCompany(companyId: string): Promise<void> {
  await invoke("company_delete", { companyId });
}

export const listInvites = async (): Promise<Invite[]> => readInvites(await invoke("company_invites_list"));

export const respondToInvite = (memberId: string, action: "accept" | "decline") => invoke("company_invite_respond", { memberId, action });

export const listMembers = async (companyId: string): Promise<Member[]> => readMembers(await invoke("company_members_list", { companyId }));

export interface MemberInvitation {
  email: string;
  role?: string;
  displayName?: string;
  jobTitle?: string;
  teamId?: string;
}

export const inviteMember = (companyId: string, invitation: MemberInvitation) =>
  invoke("company_member_invite", {
    companyId,
    email: invitation.email,
    role: orNull(invitation.role),
    displayName: orNull(invitation.displayName),
    jobTitle: orNull(invitation.jobTitle),
    teamId: orNull(invitation.teamId),
  });

/** One field per call: a role, a status, a team, or leaving the team. */
export interface MemberChange {
  role?: string;
  status?: string;
  displayName?: string;
  jobTitle?: string;
  teamId?: string;
  clearTeam?: boolean;
}

export const updateMember = (companyId: string, memberId: string, change: MemberChange) =>
  invoke("company_member_update", {
    companyId,
    memberId,
    role: orNull(change.role),
    status: orNull(change.status),
    displayName: orNull(change.displayName),
    jobTitle: orNull(change.jobTitle),
    teamId: orNull(change.teamId),
    clearTeam: change.clearTeam ?? false,
  });

export const listTeams = async (companyId: string): Promise<Team[]> => readTeams(await invoke("company_teams_list", { companyId }));

export const createTeam = (companyId: string, name: string) => invoke("company_team_create", { companyId, name });

export const renameTeam = (companyId: string, teamId: string, name: string) => invoke("company_team_update", { companyId, teamId, name });

export async function deleteTeam(companyId: string, teamId: string): Promise<void> {
  await invoke("company_team_delete", { companyId, teamId });
}

export const checkIn = (companyId: string) => invoke("checkin_in", { companyId });

export const checkOut = (companyId: string, workSummary?: string) => invoke("checkin_out", { companyId, workSummary: orNull(workSummary) });

export const myCheckins = async (companyId: string, limit?: number): Promise<CheckinEntry[]> =>
  readEntries(await invoke("checkins_me", { companyId, limit: orNull(limit) }));

export interface EntryQuery {
  from?: string;
  to?: string;
  teamId?: string;
  memberId?: string;
  status?: string;
  cursor?: string;
  limit?: number;
}

export const listCheckins = async (companyId: string, query: EntryQuery = {}): Promise<EntryPage> =>
  readEntryPage(
    await invoke("checkins_list", {
      companyId,
      from: orNull(query.from),
      to: orNull(query.to),
      teamId: orNull(query.teamId),
      memberId: orNull(query.memberId),
      status: orNull(query.status),
      cursor: orNull(query.cursor),
      limit: orNull(query.limit),
    }),
  );

export interface RecapQuery {
  range?: string;
  from?: string;
  to?: string;
}

export const checkinsRecap = async (companyId: string, query: RecapQuery = {}): Promise<Recap> =>
  readRecap(await invoke("checkins_recap", { companyId, range: orNull(query.range), from: orNull(query.from), to: orNull(query.to) }));

export interface ExportQuery {
  from?: string;
  to?: string;
  teamId?: string;
  memberId?: string;
}

export const exportCheckins = (companyId: string, query: ExportQuery = {}): Promise<string> =>
  invoke("checkins_export", {
    companyId,
    from: orNull(query.from),
    to: orNull(query.to),
    teamId: orNull(query.teamId),
    memberId: orNull(query.memberId),
  });

export interface EntryAmendment {
  checkInAt?: number;
  checkOutAt?: number;
  clearCheckOut?: boolean;
  workSummary?: string;
}

export const amendCheckin = (companyId: string, entryId: string, change: EntryAmendment) =>
  invoke("checkin_amend", {
    companyId,
    entryId,
    checkInAt: orNull(change.checkInAt),
    checkOutAt: orNull(change.checkOutAt),
    clearCheckOut: change.clearCheckOut ?? false,
    workSummary: orNull(change.workSummary),
  });

/** Workspace notices that mean companies, members or check-ins changed. */
export const COMPANY_NOTICES = ["companyCheckins", "companyMembers", "company"] as const;
