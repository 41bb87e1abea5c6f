/*
 * Turns each check-in command into one backend request. The functions here only build a Request:
 * its path comes from checkins_path(), except for the amendment, and the arguments go into a query
 * string for reads or a JSON body for writes. commands() then pairs every builder with its command
 * name, its JSON keys and the kind of reply.
 */
#include "checkins/commands.hpp"

#include "backend_command/entry.hpp"

namespace checkins {
namespace {

using namespace backend_command;
using Text = std::optional<std::string>;
using Integer = std::optional<std::int64_t>;

// The tail is appended as it stands once the company id is filled in, so callers pass fixed text:
// company "c1" with "/in" gives /v1/companies/c1/checkins/in.
std::string checkins_path(std::string_view company_id, std::string_view tail)
{
    return fill_path("/v1/companies/{}/checkins", {company_id}) + std::string(tail);
}

Request checkin_in(std::string company_id) { return post(checkins_path(company_id, "/in"), json::Value::object()); }

Request checkin_out(std::string company_id, Text work_summary)
{
    return post(checkins_path(company_id, "/out"), {{"workSummary", or_null(work_summary)}});
}

Request checkins_me(std::string company_id, Integer limit)
{
    return get(append_query_string(checkins_path(company_id, "/me"), {{"limit", decimal(limit)}}));
}

Request checkins_list(std::string company_id, Text from, Text to, Text team_id, Text member_id, Text status,
                      Text cursor, Integer limit)
{
    // The empty tail addresses the collection itself.
    return get(append_query_string(checkins_path(company_id, ""), {{"from", from},
                                                                   {"to", to},
                                                                   {"teamId", team_id},
                                                                   {"memberId", member_id},
                                                                   {"status", status},
                                                                   {"cursor", cursor},
                                                                   {"limit", decimal(limit)}}));
}

Request checkins_recap(std::string company_id, Text range, Text from, Text to)
{
    return get(
        append_query_string(checkins_path(company_id, "/recap"), {{"range", range}, {"from", from}, {"to", to}}));
}

Request checkins_export(std::string company_id, Text from, Text to, Text team_id, Text member_id)
{
    // The format is fixed here rather than taken from the page; because the answer is CSV,
    // commands() registers this builder with TextReply instead of JsonReply.
    return get(append_query_string(
        checkins_path(company_id, "/export"),
        {{"format", "csv"}, {"from", from}, {"to", to}, {"teamId", team_id}, {"memberId", member_id}}));
}

Request checkin_amend(std::string company_id, std::string entry_id, Integer check_in_at, Integer check_out_at,
                      std::optional<bool> clear_check_out, Text work_summary)
{
    // An absent clear_check_out is sent as false, so clearing is requested only when the caller
    // passes true. The other keys are in the body even when their argument is empty.
    return patch(fill_path("/v1/companies/{}/checkins/entries/{}", {company_id, entry_id}),
                 {{"checkInAt", or_null(check_in_at)},
                  {"checkOutAt", or_null(check_out_at)},
                  {"clearCheckOut", clear_check_out.value_or(false)},
                  {"workSummary", or_null(work_summary)}});
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    // Keys follow the order of the builder's parameters. Neighbours such as from and to share one
    // type, so swapping their keys would still compile and send each value under the other name.
    return {
        entry<&checkin_in, JsonReply>("checkin_in", "companyId"),
        entry<&checkin_out, JsonReply>("checkin_out", "companyId", "workSummary"),
        entry<&checkins_me, JsonReply>("checkins_me", "companyId", "limit"),
        entry<&checkins_list, JsonReply>("checkins_list", "companyId", "from", "to", "teamId", "memberId", "status",
                                         "cursor", "limit"),
        entry<&checkins_recap, JsonReply>("checkins_recap", "companyId", "range", "from", "to"),
        entry<&checkins_export, TextReply>("checkins_export", "companyId", "from", "to", "teamId", "memberId"),
        entry<&checkin_amend, JsonReply>("checkin_amend", "companyId", "entryId", "checkInAt", "checkOutAt",
                                         "clearCheckOut", "workSummary"),
    };
}

}  // namespace checkins
