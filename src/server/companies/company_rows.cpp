/*
 * Keeps the SQL for companies, members, teams and check-in entries in one place, and turns rows
 * into structs and structs into JSON. Member reads all go through members_where, which ties one
 * fixed column list to the fields of Member; load_member, seat_of and audience only supply a
 * condition. Nothing here opens a unit of work: each function runs on the Connection it is given,
 * so several calls can share one unit. Lookups keep three results apart: an error text, an empty
 * optional for no such row, and the value.
 */
#include "server/companies/company_rows.hpp"

#include <array>

#include "result/try.hpp"

namespace server_companies {
namespace {

// Each statement carries IF NOT EXISTS, so running the list again leaves existing tables alone,
// and each table stands before the indexes on it. No foreign keys are declared, so the database
// neither checks the links between these tables nor cascades a delete; delete_company does that by
// hand. A column added here does not reach a table that already exists.
constexpr std::array<std::string_view, 8> tables = {
    "CREATE TABLE IF NOT EXISTS companies (id TEXT PRIMARY KEY, name TEXT NOT NULL, timezone TEXT NOT NULL,"
    " settings_json TEXT NOT NULL, created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS company_members (id TEXT PRIMARY KEY, company_id TEXT NOT NULL, user_id TEXT,"
    " email_folded TEXT NOT NULL, email TEXT NOT NULL, display_name TEXT, job_title TEXT, role TEXT NOT NULL,"
    " status TEXT NOT NULL, team_id TEXT, created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS company_members_company ON company_members (company_id, status)",
    "CREATE INDEX IF NOT EXISTS company_members_user ON company_members (user_id, status)",
    "CREATE TABLE IF NOT EXISTS teams (id TEXT PRIMARY KEY, company_id TEXT NOT NULL, name TEXT NOT NULL,"
    " created_at BIGINT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS teams_company ON teams (company_id)",
    "CREATE TABLE IF NOT EXISTS checkin_entries (id TEXT PRIMARY KEY, company_id TEXT NOT NULL,"
    " member_id TEXT NOT NULL, check_in_at BIGINT NOT NULL, check_out_at BIGINT, summary_ct TEXT,"
    " amended_by TEXT, amended_at BIGINT)",
    "CREATE INDEX IF NOT EXISTS checkin_entries_company ON checkin_entries (company_id, check_in_at)",
};

// The order is a contract with members_where, which reads the columns by position into Member:
// index 3 is email and 4 is email_folded, the reverse of their order in the CREATE TABLE. Both are
// NOT NULL texts, so a swap would compile and run unnoticed.
constexpr std::string_view member_columns =
    "id, company_id, user_id, email, email_folded, display_name, job_title, role, status, team_id";

// An absent text becomes a JSON null, so the key stays in the view instead of disappearing.
json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

// An absent text is bound as nullptr and not as "", so that optional_text can read it back as
// absent.
server_store::Param param_of(const std::optional<std::string>& text)
{
    return text ? server_store::Param(*text) : server_store::Param(nullptr);
}

}  // namespace

const std::span<const std::string_view> company_tables = tables;

// An unknown id is an empty optional, not an error; the error side is for a failed query or
// settings that do not merge.
std::expected<std::optional<Company>, std::string> load_company(Connection& connection, const std::string& id)
{
    auto rows = TRY(connection.query("SELECT id, name, timezone, settings_json FROM companies WHERE id = ?1", {id}));
    if (rows.empty())
        return std::nullopt;
    // The stored settings are laid over a default Settings. The parse is told not to throw, so
    // malformed text reaches merge_settings as a discarded value instead of ending in an
    // exception.
    auto settings = merge_settings(Settings{}, json::Value::parse(rows[0].text(3), nullptr, false));
    // Unreadable settings fail the whole load; they are not quietly replaced by the defaults.
    if (!settings)
        return std::unexpected("company " + id + " holds settings it cannot read: " + settings.error());
    return Company{rows[0].text(0), rows[0].text(1), rows[0].text(2), *settings};
}

// `where` is pasted into the statement as it stands, so it must be fixed SQL text with its values
// left to `params`: "company_id = ?1 AND id = ?2" takes the company first and the member second.
// Ordering by created_at and then id gives rows made in the same millisecond a stable order.
std::expected<std::vector<Member>, std::string> members_where(Connection& connection, std::string_view where,
                                                              const server_store::Params& params)
{
    auto rows = TRY(connection.query("SELECT " + std::string(member_columns) + " FROM company_members WHERE " +
                                         std::string(where) + " ORDER BY created_at, id",
                                     params));
    std::vector<Member> members;
    for (const server_store::Row& row : rows)
        members.push_back(Member{row.text(0), row.text(1), row.optional_text(2), row.text(3), row.text(4),
                                 row.optional_text(5), row.optional_text(6), row.text(7), row.text(8),
                                 row.optional_text(9)});
    return members;
}

// The company is part of the condition, so the id of a member of another company finds nothing,
// just like an unknown id. The id is the primary key, so there is one row at most.
std::expected<std::optional<Member>, std::string> load_member(Connection& connection, const std::string& company_id,
                                                              const std::string& member_id)
{
    auto members = TRY(members_where(connection, "company_id = ?1 AND id = ?2", {company_id, member_id}));
    if (members.empty())
        return std::nullopt;
    return members.front();
}

// Only an active row gives a seat, and a row without a user_id cannot match. The table does not
// force a single active row per user and company; if there were two, the order of members_where
// makes the oldest one the seat.
std::expected<std::optional<Seat>, std::string> seat_of(Connection& connection, const std::string& company_id,
                                                        const std::string& user_id)
{
    auto members =
        TRY(members_where(connection, "company_id = ?1 AND user_id = ?2 AND status = 'active'", {company_id, user_id}));
    if (members.empty())
        return std::nullopt;
    auto company = TRY(load_company(connection, company_id));
    if (!company)
        return std::nullopt;
    return Seat{std::move(*company), std::move(members.front())};
}

// A new id inserts a row, with ?11 filling both created_at and updated_at. A known id updates the
// listed columns only: company_id, email, email_folded and created_at keep their stored values,
// whatever `member` holds.
std::expected<void, std::string> save_member(Connection& connection, const Member& member, std::int64_t now)
{
    TRY(connection.execute(
        "INSERT INTO company_members (id, company_id, user_id, email_folded, email, display_name, job_title, role,"
        " status, team_id, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?11)"
        " ON CONFLICT (id) DO UPDATE SET user_id = ?3, display_name = ?6, job_title = ?7, role = ?8, status = ?9,"
        " team_id = ?10, updated_at = ?11",
        {member.id, member.company_id, param_of(member.user_id), member.email_folded, member.email,
         param_of(member.display_name), param_of(member.job_title), member.role, member.status,
         param_of(member.team_id), now}));
    return {};
}

// Rows that name no user are skipped, since there is nobody to address a notice to.
std::expected<std::vector<std::string>, std::string> audience(Connection& connection, const std::string& company_id)
{
    std::vector<std::string> users;
    for (const Member& member : TRY(members_where(connection, "company_id = ?1 AND status = 'active'", {company_id})))
        if (member.user_id)
            users.push_back(*member.user_id);
    return users;
}

// The rows that point at the company go first and the company last. The first failure returns with
// the earlier deletes already executed, so call this inside a write unit.
std::expected<void, std::string> delete_company(Connection& connection, const std::string& company_id)
{
    TRY(connection.execute("DELETE FROM checkin_entries WHERE company_id = ?1", {company_id}));
    TRY(connection.execute("DELETE FROM teams WHERE company_id = ?1", {company_id}));
    TRY(connection.execute("DELETE FROM company_members WHERE company_id = ?1", {company_id}));
    TRY(connection.execute("DELETE FROM companies WHERE id = ?1", {company_id}));
    return {};
}

// The role comes in separately because it belongs to the caller's seat and not to the company: two
// members get the same company with different roles.
json::Value company_view(const Company& company, const std::string& role)
{
    return json::Value{{"id", company.id},
                       {"name", company.name},
                       {"timezone", company.timezone},
                       {"role", role},
                       {"settings", settings_json(company.settings)}};
}

// The user id, the company id and the folded email are left out of what clients see.
json::Value member_view(const Member& member)
{
    return json::Value{{"id", member.id},
                       {"email", member.email},
                       {"displayName", text_or_null(member.display_name)},
                       {"jobTitle", text_or_null(member.job_title)},
                       {"role", member.role},
                       {"status", member.status},
                       {"teamId", text_or_null(member.team_id)}};
}

// Only an absent display name falls back to the email; one that is present but empty is returned
// as it is.
std::string member_name(const Member& member) { return member.display_name ? *member.display_name : member.email; }

}  // namespace server_companies
