/*
 * Serves a company's check-ins over HTTP: members start, end and read back their own shifts, while
 * managers list, total, export and correct the company's. Handlers check what they can of the
 * request first, then do the database work in a function handed to `desk_.in_company`, which gives
 * it the connection, the caller's seat and the notices. Listings go through `load_entries`, which
 * joins names and opens summaries. An `Attendance` built from the company's zone and settings then
 * derives status and worked minutes from the raw instants; neither is stored, so both can change
 * with `now`. Handlers that write queue a notice and read the entry back for the reply.
 */
#include "server/companies/checkins.hpp"

#include <charconv>
#include <set>

#include "clock/now_millis.hpp"
#include "random_id/uuid.hpp"
#include "result/try.hpp"

namespace server_companies {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::json_response;
using server_router::Outcome;
using server_router::Request;
using server_router::Response;

constexpr std::size_t longest_summary = 4000;
constexpr std::int64_t default_page = 20;
constexpr std::int64_t largest_page = 200;
// Added to `now` in `body_instant` as the furthest ahead an amended instant may lie.
constexpr std::int64_t day_ms = 24LL * 3600 * 1000;

// One row of `load_entries`. The first three fields must stay in this order, because the row is
// built from them by position; the rest are filled in by name.
struct Entry {
    std::string id{};
    std::string member_id{};
    std::int64_t check_in_at = 0;
    // Empty while the shift is open, which is also what `open_only` selects on.
    std::optional<std::int64_t> check_out_at{};
    // Plain text here; the table holds it sealed, in `summary_ct`.
    std::optional<std::string> summary{};
    std::string member_name{};
    std::string email{};
    std::optional<std::string> job_title{};
    std::optional<std::string> team_name{};

    Shift shift() const { return Shift{check_in_at, check_out_at}; }
};

// What narrows a listing, all in SQL.
struct Filter {
    // Both bounds apply to the check-in alone, so a shift that starts inside the span is let
    // through whole even if it ends after it.
    std::optional<std::int64_t> from{};
    // Exclusive: an entry that starts exactly at `to` is left out.
    std::optional<std::int64_t> to{};
    std::optional<std::string> team_id{};
    std::optional<std::string> member_id{};
    bool open_only = false;
    std::optional<std::string> entry_id{};
};

// The place a summary is sealed under and opened with. Sealing in `check_out` and `amend` and
// opening in `load_entries` must build the same text, so another form here would no longer match
// the one that stored summaries were sealed under.
std::string summary_place(const std::string& company_id, const std::string& entry_id)
{
    return "checkin:" + company_id + ":" + entry_id;
}

json::Value text_or_null(const std::optional<std::string>& text) { return text ? json::Value(*text) : json::Value(); }

// Fails with an internal error, not a reply for the client, when the company's stored zone name is
// unknown. The result refers to the zone and does not own it, but holds its own copy of the
// settings.
std::expected<Attendance, std::string> attendance_of(const Company& company)
{
    auto zone = find_zone(company.timezone);
    if (!zone)
        return std::unexpected("company " + company.id + ": " + zone.error());
    return Attendance(**zone, company.settings);
}

// The company's entries that `filter` lets through, newest first.
std::expected<std::vector<Entry>, std::string> load_entries(Connection& connection, const server_store::Vault& vault,
                                                            const std::string& company_id, const Filter& filter)
{
    // The member join is an inner one, so an entry without its member row would drop out; the team
    // join is a left one, so members without a team stay, with a null team name. The column order
    // is what the row indexes below count on.
    std::string sql =
        "SELECT e.id, e.member_id, e.check_in_at, e.check_out_at, e.summary_ct, m.display_name, m.email, m.job_title,"
        " t.name FROM checkin_entries e JOIN company_members m ON m.id = e.member_id"
        " LEFT JOIN teams t ON t.id = m.team_id WHERE e.company_id = ?1";
    server_store::Params params{company_id};
    // Values are bound and not written into the SQL; `condition` is a literal from this function.
    // The value is pushed before the number is taken, so the number is its own place: the company
    // is ?1, and the first filter that applies becomes ?2, whichever it is.
    auto narrow = [&](std::string_view condition, server_store::Param value) {
        params.push_back(std::move(value));
        sql += " AND " + std::string(condition) + " ?" + std::to_string(params.size());
    };
    if (filter.from)
        narrow("e.check_in_at >=", *filter.from);
    if (filter.to)
        narrow("e.check_in_at <", *filter.to);
    if (filter.team_id)
        narrow("m.team_id =", *filter.team_id);
    if (filter.member_id)
        narrow("e.member_id =", *filter.member_id);
    if (filter.entry_id)
        narrow("e.id =", *filter.entry_id);
    // Has no value to bind, so it does not go through `narrow`.
    if (filter.open_only)
        sql += " AND e.check_out_at IS NULL";
    // The id settles ties between entries of the same millisecond. `after_cursor` repeats this
    // order by hand; change one and the other must follow, or pages would skip or repeat entries.
    sql += " ORDER BY e.check_in_at DESC, e.id DESC";
    std::vector<Entry> entries;
    for (const server_store::Row& row : TRY(connection.query(sql, params))) {
        Entry entry{row.text(0), row.text(1), row.integer(2)};
        if (!row.is_null(3))
            entry.check_out_at = row.integer(3);
        if (!row.is_null(4))
            entry.summary = TRY(vault.open_for_server(row.text(4), summary_place(company_id, entry.id)));
        // A member without a display name is shown by email address.
        entry.member_name = row.is_null(5) ? row.text(6) : row.text(5);
        entry.email = row.text(6);
        entry.job_title = row.optional_text(7);
        entry.team_name = row.optional_text(8);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// `now` comes from the caller so that all entries of one reply are measured at the same moment,
// and so that the status `list` filters by is the status it shows.
json::Value entry_view(const Entry& entry, const Attendance& attendance, std::int64_t now)
{
    return json::Value{{"id", entry.id},
                       {"memberId", entry.member_id},
                       {"memberName", entry.member_name},
                       {"jobTitle", text_or_null(entry.job_title)},
                       {"teamName", text_or_null(entry.team_name)},
                       {"checkInAt", entry.check_in_at},
                       {"checkOutAt", entry.check_out_at ? json::Value(*entry.check_out_at) : json::Value()},
                       {"workedMinutes", attendance.worked_minutes(entry.shift(), now)},
                       {"status", status_name(attendance.status(entry.shift(), now))},
                       {"workSummary", text_or_null(entry.summary)}};
}

// Reads an entry back after a write, so the reply has the same shape as a listing's entries, with
// names and the opened summary. It must use the connection that made the write. `status` is the
// HTTP status: 201 for a new entry, 200 for a changed one.
Outcome one_entry(Connection& connection, const server_store::Vault& vault, const Company& company,
                  const std::string& entry_id, unsigned status)
{
    auto attendance = TRY(attendance_of(company));
    auto entries = TRY(load_entries(connection, vault, company.id, Filter{.entry_id = entry_id}));
    // The caller has just written this entry, so finding none is reported as an internal error and
    // not as a 404.
    if (entries.empty())
        return std::unexpected("entry " + entry_id + " went missing inside its own unit of work");
    return json_response(status, entry_view(entries.front(), attendance, clock_time::now_millis()).dump());
}

// Takes the text only as a whole: "12" gives 12, while "12a", "+12", an empty text and a number
// too large for 64 bits give none. A minus sign is accepted, so callers check the range
// themselves.
std::optional<std::int64_t> read_integer(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::expected<std::int64_t, Response> page_size(const Request& request)
{
    auto given = server_router::query_value(request, "limit");
    if (!given)
        return default_page;
    auto limit = read_integer(*given);
    if (!limit || *limit < 1 || *limit > largest_page)
        return std::unexpected(error_response(400, "invalid_limit", "limit is a whole number from 1 to 200."));
    return *limit;
}

// Has three outcomes: an error reply for text that is no instant, an empty optional when the key
// is absent or blank, and the instant otherwise. Callers test the outer result before they look at
// the inner one.
std::expected<std::optional<std::int64_t>, Response> instant_query(const Request& request, const char* key)
{
    auto given = server_router::query_value(request, key);
    if (!given || given->empty())
        return std::nullopt;
    auto instant = read_instant(*given);
    if (!instant)
        return std::unexpected(error_response(
            400, "invalid_query", std::string(key) + " is an ISO 8601 date and time, such as 2024-05-01T00:00:00Z."));
    return *instant;
}

// from, to, teamId and memberId of the query.
std::expected<Filter, Response> read_filter(const Request& request)
{
    Filter filter;
    auto from = instant_query(request, "from");
    if (!from)
        return std::unexpected(from.error());
    auto to = instant_query(request, "to");
    if (!to)
        return std::unexpected(to.error());
    // `load_entries` compares with "<", so the inclusive bound from the query is moved by one: a
    // "to" of 1000 becomes 1001 and still lets through a check-in at 1000.
    filter.from = *from;
    // The client's "to" is the last millisecond it wants; the window ends just after it.
    if (*to)
        filter.to = **to + 1;
    auto team = server_router::query_value(request, "teamId");
    if (team && !team->empty())
        filter.team_id = *team;
    auto member = server_router::query_value(request, "memberId");
    if (member && !member->empty())
        filter.member_id = *member;
    return filter;
}

// Gives "<check-in ms>:<id>". `list` splits it at the first colon, which is always the one after
// the number, so the id may hold any characters.
std::string cursor_of(const Entry& entry) { return std::to_string(entry.check_in_at) + ":" + entry.id; }

// Whether `entry` comes after the cursor's entry, newest first.
bool after_cursor(const Entry& entry, std::int64_t at, const std::string& id)
{
    // With entries 200:b, 200:a and 100:c, the cursor 200:b lets through 200:a by its smaller id
    // and 100:c by its earlier time. The comparison works on values, so the cursor's entry need
    // not exist any more.
    return entry.check_in_at < at || (entry.check_in_at == at && entry.id < id);
}

// An absent key and a null both give an empty optional, which `amend` takes as "leave it as it
// is". That is why removing a check-out needs the separate `clearCheckOut`.
std::expected<std::optional<std::int64_t>, Response> body_instant(const json::Value& body, const char* key,
                                                                  std::int64_t now)
{
    if (!body.contains(key) || body[key].is_null())
        return std::nullopt;
    // An instant far before this server's time or more than a day ahead is a mistake, not a shift.
    if (!body[key].is_number_integer() || body[key].get<std::int64_t>() < 0 ||
        body[key].get<std::int64_t>() > now + day_ms)
        return std::unexpected(error_response(
            400, "invalid_body", std::string(key) + " is an instant in epoch milliseconds, not in the future."));
    return body[key].get<std::int64_t>();
}

// The inner optional is empty when there is no text to apply, which is different from an empty
// text: `amend` keeps the stored summary for the first and removes it for the second.
std::expected<std::optional<std::string>, Response> read_summary(const json::Value& body)
{
    auto summary = optional_text(body, "workSummary", longest_summary, true);
    if (!summary)
        return std::unexpected(
            error_response(400, "invalid_body", "workSummary is a text of at most 4000 bytes, or null."));
    return summary;
}

// `entries` must come newest first, as `load_entries` gives them, because the loop walks them
// backwards. The cells must stay in the order and number of the header's columns.
std::string csv_of(const std::vector<Entry>& entries, const Attendance& attendance, std::int64_t now)
{
    std::string csv = "Employee,Email,Job title,Team,Check-in,Check-out,Worked minutes,Status,Work summary\r\n";
    // Oldest first, as a time sheet reads.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::vector<std::string> cells = {entry->member_name,
                                                entry->email,
                                                entry->job_title.value_or(""),
                                                entry->team_name.value_or(""),
                                                attendance.local_text(entry->check_in_at),
                                                entry->check_out_at ? attendance.local_text(*entry->check_out_at) : "",
                                                std::to_string(attendance.worked_minutes(entry->shift(), now)),
                                                std::string(status_name(attendance.status(entry->shift(), now))),
                                                entry->summary.value_or("")};
        for (std::size_t i = 0; i < cells.size(); ++i)
            csv += (i ? "," : "") + csv_cell(cells[i]);
        csv += "\r\n";
    }
    // Each row, the header included, ends in CRLF, so a company without entries still gets a file
    // with its header line.
    return csv;
}

}  // namespace

std::string csv_cell(std::string_view text)
{
    std::string cell(text);
    // Spreadsheets may read a cell that starts with one of these as a formula, so an apostrophe
    // marks it as text: "=1+1" becomes "'=1+1". Harmless values such as "+1 555" get it too. This
    // comes before the quoting, since afterwards the first character could be the quote.
    if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos)
        cell.insert(0, "'");
    // Quotes are added only where a separator, quote or line break needs them; inner quotes are
    // doubled, so `a "b", c` becomes `"a ""b"", c"`.
    if (cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    for (char c : cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

Checkins::Checkins(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
                   std::function<void(const server_workspace::Notice&)> changed)
    : desk_(database, accounts, std::move(changed))
    , vault_(vault)
{
}

// The first `{}` of a path reaches the handlers as `captures.at(0)`, the company, and the second
// as `captures.at(1)`, the entry. The endpoints are bound to this object, so it has to outlive
// their use by the router.
void Checkins::add_routes(server_router::Router& router)
{
    using server_router::member_endpoint;
    router.add("POST", "/v1/companies/{}/checkins/in", member_endpoint(this, &Checkins::check_in));
    router.add("POST", "/v1/companies/{}/checkins/out", member_endpoint(this, &Checkins::check_out));
    router.add("GET", "/v1/companies/{}/checkins/me", member_endpoint(this, &Checkins::mine));
    router.add("GET", "/v1/companies/{}/checkins/recap", member_endpoint(this, &Checkins::recap));
    router.add("GET", "/v1/companies/{}/checkins/export", member_endpoint(this, &Checkins::export_csv));
    router.add("GET", "/v1/companies/{}/checkins", member_endpoint(this, &Checkins::list));
    router.add("PATCH", "/v1/companies/{}/checkins/entries/{}", member_endpoint(this, &Checkins::amend));
}

asio::awaitable<server_router::Answer> Checkins::check_in(const Request& request, const Captures& captures)
{
    // The last argument before the function is false in the handlers that write and true in those
    // that only read.
    co_return desk_.in_company(
        request, captures.at(0), Right::member, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            const std::int64_t now = clock_time::now_millis();
            auto attendance = TRY(attendance_of(seat.company));
            // Only an open entry that began on the company's current local day blocks a new one. A
            // shift left open yesterday stays open and does not keep the member out today, and
            // after a check-out the member may check in again the same day.
            Filter open{.member_id = seat.me.id, .open_only = true};
            for (const Entry& entry : TRY(load_entries(connection, vault_, seat.company.id, open)))
                if (attendance.day_start(entry.check_in_at) == attendance.day_start(now))
                    return error_response(409, "conflict", "You are already checked in.");
            const std::string id = TRY(random_id::new_uuid());
            TRY(connection.execute(
                "INSERT INTO checkin_entries (id, company_id, member_id, check_in_at) VALUES (?1, ?2, ?3, ?4)",
                {id, seat.company.id, seat.me.id, now}));
            // Queued after the insert has succeeded; a refused or failed check-in returns before
            // this line and tells nobody.
            notices.tell(TRY(audience(connection, seat.company.id)), "companyCheckins", seat.company.id);
            return one_entry(connection, vault_, seat.company, id, 201);
        });
}

asio::awaitable<server_router::Answer> Checkins::check_out(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    auto summary = read_summary(*body);
    if (!summary)
        co_return Answer{summary.error(), {}};
    co_return desk_.in_company(
        request, captures.at(0), Right::member, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            // No day limit here, unlike in `check_in`: a shift left open on an earlier day can
            // still be ended. Older open entries stay as they are.
            Filter open{.member_id = seat.me.id, .open_only = true};
            auto entries = TRY(load_entries(connection, vault_, seat.company.id, open));
            if (entries.empty())
                return error_response(409, "conflict", "You are not checked in.");
            // The newest open shift is the one being ended, as the shift card shows it.
            const Entry& entry = entries.front();
            // `amend` can set a check-in up to a day ahead, so the clock may still be behind it.
            // With a check-in at 10:00 and a check-out pressed at 09:50, 10:00 is stored: a shift
            // of no length and not of a negative one.
            const std::int64_t now = std::max(clock_time::now_millis(), entry.check_in_at);
            // Stays null, and so is stored as null, when the body brings no text or an empty one.
            server_store::Param sealed = nullptr;
            if (*summary && !(*summary)->empty())
                sealed = vault_.seal_for_server(**summary, summary_place(seat.company.id, entry.id));
            TRY(connection.execute("UPDATE checkin_entries SET check_out_at = ?2, summary_ct = ?3 WHERE id = ?1",
                                   {entry.id, now, sealed}));
            notices.tell(TRY(audience(connection, seat.company.id)), "companyCheckins", seat.company.id);
            return one_entry(connection, vault_, seat.company, entry.id, 200);
        });
}

// Gives the caller's newest entries up to the limit, without a cursor. The entries are narrowed by
// the seat's member id, so no one else's can be asked for here.
asio::awaitable<server_router::Answer> Checkins::mine(const Request& request, const Captures& captures)
{
    auto limit = page_size(request);
    if (!limit)
        co_return Answer{limit.error(), {}};
    co_return desk_.in_company(request, captures.at(0), Right::member, true,
                               [&](Connection& connection, const Seat& seat, Notices&) -> Outcome {
                                   auto attendance = TRY(attendance_of(seat.company));
                                   const std::int64_t now = clock_time::now_millis();
                                   json::Value list = json::Value::array();
                                   for (const Entry& entry : TRY(load_entries(connection, vault_, seat.company.id,
                                                                              Filter{.member_id = seat.me.id}))) {
                                       if (static_cast<std::int64_t>(list.size()) == *limit)
                                           break;
                                       list.push_back(entry_view(entry, attendance, now));
                                   }
                                   return json_response(200, list.dump());
                               });
}

asio::awaitable<server_router::Answer> Checkins::list(const Request& request, const Captures& captures)
{
    auto limit = page_size(request);
    if (!limit)
        co_return Answer{limit.error(), {}};
    auto filter = read_filter(request);
    if (!filter)
        co_return Answer{filter.error(), {}};
    // Status depends on `now` and the company's settings, so SQL cannot filter by it. It is tested
    // entry by entry below, which is also why the limit is counted there and not set in the query.
    std::optional<Status> wanted;
    if (auto status = server_router::query_value(request, "status"); status && !status->empty()) {
        wanted = read_status(*status);
        if (!wanted)
            co_return Answer{
                error_response(400, "invalid_status", "status is on_site, late, checked_out or missing_checkout."), {}};
    }
    std::optional<std::pair<std::int64_t, std::string>> cursor;
    if (auto given = server_router::query_value(request, "cursor"); given && !given->empty()) {
        const auto colon = given->find(':');
        // Checks the form only: a whole number before the first colon. What follows is taken as
        // the id without looking it up.
        auto at = colon == std::string::npos ? std::nullopt : read_integer(given->substr(0, colon));
        if (!at)
            co_return Answer{error_response(400, "invalid_cursor", "That cursor is not one this listing gave."), {}};
        cursor.emplace(*at, given->substr(colon + 1));
    }
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, true,
        [&](Connection& connection, const Seat& seat, Notices&) -> Outcome {
            auto attendance = TRY(attendance_of(seat.company));
            const std::int64_t now = clock_time::now_millis();
            json::Value page = json::Value::array();
            // Stays null unless one more matching entry turns up after a full page. With a limit
            // of 2 and exactly two matches the client gets null, not a cursor that leads to an
            // empty page.
            json::Value next;
            std::string last;
            for (const Entry& entry : TRY(load_entries(connection, vault_, seat.company.id, *filter))) {
                if (cursor && !after_cursor(entry, cursor->first, cursor->second))
                    continue;
                // Tested before the limit, so entries of another status neither fill the page nor
                // bring about a next cursor.
                if (wanted && attendance.status(entry.shift(), now) != *wanted)
                    continue;
                // The cursor names the last entry given, so the next page starts right after it.
                if (static_cast<std::int64_t>(page.size()) == *limit) {
                    next = last;
                    break;
                }
                page.push_back(entry_view(entry, attendance, now));
                last = cursor_of(entry);
            }
            return json_response(200, json::Value{{"entries", page}, {"nextCursor", next}}.dump());
        });
}

asio::awaitable<server_router::Answer> Checkins::recap(const Request& request, const Captures& captures)
{
    auto filter = read_filter(request);
    if (!filter)
        co_return Answer{filter.error(), {}};
    // An absent range means today. The name has to be a known one even when `from` and `to` are
    // both given.
    const std::string range = server_router::query_value(request, "range").value_or("today");
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, true,
        [&](Connection& connection, const Seat& seat, Notices&) -> Outcome {
            auto attendance = TRY(attendance_of(seat.company));
            const std::int64_t now = clock_time::now_millis();
            auto window = attendance.range(range, now);
            if (!window)
                return error_response(400, "invalid_range", "range is today, week or month.");
            // Each bound from the query replaces its side of the window separately, so `from`
            // alone with range "today" runs from that instant to the end of today's window.
            Filter span{.from = filter->from.value_or(window->from), .to = filter->to.value_or(window->to)};
            // Sets of member ids, so someone with several shifts counts once. `late` and `missing`
            // count entries instead: two late arrivals by one member add two.
            std::set<std::string> present;
            std::set<std::string> on_site;
            std::set<std::string> checked_out;
            std::int64_t late = 0;
            std::int64_t missing = 0;
            std::int64_t worked = 0;
            // Looks at open entries of any age, whatever the span, because who is on site now and
            // which check-outs are missing do not depend on it. It must run before the next loop,
            // which reads `on_site`.
            for (const Entry& entry :
                 TRY(load_entries(connection, vault_, seat.company.id, Filter{.open_only = true}))) {
                const Status status = attendance.status(entry.shift(), now);
                if (status == Status::missing_checkout)
                    ++missing;
                else
                    on_site.insert(entry.member_id);
            }
            for (const Entry& entry : TRY(load_entries(connection, vault_, seat.company.id, span))) {
                present.insert(entry.member_id);
                late += attendance.arrived_late(entry.check_in_at) ? 1 : 0;
                worked += attendance.worked_minutes(entry.shift(), now);
                // Someone who left at noon and came back at one has both a closed and an open
                // entry; they count as on site and not as checked out.
                if (entry.check_out_at && !on_site.contains(entry.member_id))
                    checked_out.insert(entry.member_id);
            }
            const auto total = static_cast<std::int64_t>(
                TRY(members_where(connection, "company_id = ?1 AND status = 'active'", {seat.company.id})).size());
            const auto people = static_cast<std::int64_t>(present.size());
            // `notYetIn` stops at 0 because `present` may hold members who are no longer active
            // and so not in `total`. The average is rounded to the nearest minute by adding half
            // the divisor: for 3 people, 100 minutes give (100 + 1) / 3 = 33 and 101 give 102 / 3
            // = 34. Without people it is 0, which avoids dividing by zero.
            return json_response(200,
                                 json::Value{{"totalMembers", total},
                                             {"onSite", static_cast<std::int64_t>(on_site.size())},
                                             {"late", late},
                                             {"missingCheckout", missing},
                                             {"checkedOut", static_cast<std::int64_t>(checked_out.size())},
                                             {"notYetIn", std::max<std::int64_t>(0, total - people)},
                                             {"workedMinutes", worked},
                                             {"avgMinutesPerPerson", people > 0 ? (worked + people / 2) / people : 0}}
                                     .dump());
        });
}

asio::awaitable<server_router::Answer> Checkins::export_csv(const Request& request, const Captures& captures)
{
    // An absent format means csv; any other value, a blank one included, is refused.
    if (auto format = server_router::query_value(request, "format"); format && *format != "csv")
        co_return Answer{error_response(400, "invalid_format", "The export's format is csv."), {}};
    auto filter = read_filter(request);
    if (!filter)
        co_return Answer{filter.error(), {}};
    co_return desk_.in_company(request, captures.at(0), Right::manager, true,
                               [&](Connection& connection, const Seat& seat, Notices&) -> Outcome {
                                   auto attendance = TRY(attendance_of(seat.company));
                                   // No page limit: the file holds all entries the filter lets
                                   // through.
                                   auto entries = TRY(load_entries(connection, vault_, seat.company.id, *filter));
                                   // `json_response` is used for its status and body alone; the
                                   // content type must be replaced afterwards, as the body is CSV.
                                   Response response =
                                       json_response(200, csv_of(entries, attendance, clock_time::now_millis()));
                                   response.content_type = "text/csv; charset=utf-8";
                                   return response;
                               });
}

asio::awaitable<server_router::Answer> Checkins::amend(const Request& request, const Captures& captures)
{
    auto body = read_object(request);
    if (!body)
        co_return Answer{body.error(), {}};
    // One reading of the clock both bounds the given instants and becomes `amended_at`.
    const std::int64_t now = clock_time::now_millis();
    auto check_in_at = body_instant(*body, "checkInAt", now);
    if (!check_in_at)
        co_return Answer{check_in_at.error(), {}};
    auto check_out_at = body_instant(*body, "checkOutAt", now);
    if (!check_out_at)
        co_return Answer{check_out_at.error(), {}};
    auto summary = read_summary(*body);
    if (!summary)
        co_return Answer{summary.error(), {}};
    const json::Value clear = body->value("clearCheckOut", json::Value(false));
    if (!clear.is_boolean() && !clear.is_null())
        co_return Answer{error_response(400, "invalid_body", "clearCheckOut is true or false."), {}};
    const bool clear_check_out = clear.is_boolean() && clear.get<bool>();
    co_return desk_.in_company(
        request, captures.at(0), Right::manager, false,
        [&](Connection& connection, const Seat& seat, Notices& notices) -> Outcome {
            // The company in this condition is what ties the entry to the caller's company; the
            // update below goes by id alone and relies on this lookup having found the row.
            auto rows = TRY(connection.query(
                "SELECT check_in_at, check_out_at, summary_ct FROM checkin_entries WHERE company_id = ?1 AND id = ?2",
                {seat.company.id, captures.at(1)}));
            if (rows.empty())
                return error_response(404, "not_found", "There is no such check-in in this company.");
            // From here on, values the body leaves out are filled in from the stored row, so the
            // update can write all columns at once.
            const std::int64_t in = check_in_at->value_or(rows[0].integer(0));
            std::optional<std::int64_t> out = rows[0].is_null(1) ? std::nullopt : std::optional(rows[0].integer(1));
            if (*check_out_at)
                out = *check_out_at;
            // Comes after the given check-out is applied, so when a body holds both, clearing wins
            // and the shift is open again.
            if (clear_check_out)
                out = std::nullopt;
            // Compares the merged values, not just the given ones: moving only the check-in to
            // 10:00 is refused when the stored check-out is 09:30. Equal instants are allowed.
            if (out && *out < in)
                return error_response(400, "invalid_body", "A check-out cannot come before its check-in.");
            // Starts as the stored sealed text, which is written back untouched when the body
            // brings no summary. An empty one stores null, and any other is sealed anew under the
            // same place.
            server_store::Param sealed =
                rows[0].is_null(2) ? server_store::Param(nullptr) : server_store::Param(rows[0].text(2));
            if (*summary)
                sealed = (*summary)->empty() ? server_store::Param(nullptr)
                                             : server_store::Param(vault_.seal_for_server(
                                                   **summary, summary_place(seat.company.id, captures.at(1))));
            TRY(connection.execute("UPDATE checkin_entries SET check_in_at = ?2, check_out_at = ?3, summary_ct = ?4,"
                                   " amended_by = ?5, amended_at = ?6 WHERE id = ?1",
                                   {captures.at(1), in, out ? server_store::Param(*out) : server_store::Param(nullptr),
                                    sealed, seat.me.id, now}));
            notices.tell(TRY(audience(connection, seat.company.id)), "companyCheckins", seat.company.id);
            return one_entry(connection, vault_, seat.company, captures.at(1), 200);
        });
}

// Gathers a user's entries from each company they have a membership in, whole and without a page
// limit. It reads through the caller's connection and not through `desk_`, so it makes no check of
// rights itself. Any failed load ends the export with that error rather than giving a partial one.
std::expected<json::Value, std::string> Checkins::export_user(Connection& connection, const std::string& user_id) const
{
    const std::int64_t now = clock_time::now_millis();
    json::Value companies = json::Value::array();
    for (const Member& membership : TRY(members_where(connection, "user_id = ?1", {user_id}))) {
        auto company = TRY(load_company(connection, membership.company_id));
        // A membership whose company is not found is left out and does not fail the export.
        if (!company)
            continue;
        auto attendance = TRY(attendance_of(*company));
        json::Value checkins = json::Value::array();
        for (const Entry& entry :
             TRY(load_entries(connection, vault_, company->id, Filter{.member_id = membership.id})))
            checkins.push_back(entry_view(entry, attendance, now));
        companies.push_back({{"company", company_view(*company, membership.role)},
                             {"membership", member_view(membership)},
                             {"checkins", std::move(checkins)}});
    }
    return companies;
}

}  // namespace server_companies
