/*
 * Wraps an endpoint's work in the steps the endpoints share: authenticate, run the work in one
 * database unit, then send its notices and turn the outcome into an answer. in_company builds on
 * run and puts the seat lookup inside the same unit, so the rights checked and the rows the work
 * touches are seen through one connection. The work only collects notices; run passes them on
 * after the unit has returned.
 */
#include "server/companies/desk.hpp"

#include "result/try.hpp"
#include "text/white_space.hpp"

namespace server_companies {

using server_router::error_response;
using server_router::Response;

// Nothing is sent here: the notices wait in the list until Desk::run walks it.
void Notices::tell(const std::vector<std::string>& users, const std::string& collection, const std::string& company_id)
{
    for (const std::string& user : users)
        notices_.push_back(
            server_workspace::Notice{user, collection, company_id, "upsert", std::nullopt, std::nullopt});
}

server_router::Answer Desk::run(const server_router::Request& request, bool reads_only, const Work& work)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        return {principal.error(), {}};
    Notices notices;
    auto unit = [&](Connection& connection) { return work(connection, principal->user_id, notices); };
    auto outcome = reads_only ? database_.read<Response>(unit) : database_.write<Response>(unit);
    // An outcome can hold a refusal such as 403 without being a database error, so the status is
    // checked too. Notices collected before a refusal are dropped.
    if (outcome && outcome->status < 300)
        for (const auto& notice : notices.all())
            changed_(notice);
    return server_router::answer_outcome(outcome);
}

server_router::Answer Desk::in_company(const server_router::Request& request, const std::string& company_id,
                                       Right right, bool reads_only, const SeatWork& work)
{
    return run(request, reads_only,
               [&](Connection& connection, const std::string& user_id, Notices& notices) -> Outcome {
                   // A missing company and a company the user has no active seat in both come back
                   // empty, so both get the same 404.
                   auto seat = TRY(seat_of(connection, company_id, user_id));
                   if (!seat)
                       return no_such_company();
                   // The refusal comes before `work` is called, so the work can rely on the seat
                   // having the right that was asked for.
                   if (right == Right::manager && !seat->manages())
                       return managers_only();
                   return work(connection, *seat, notices);
               });
}

Response no_such_company() { return error_response(404, "not_found", "There is no such company."); }

Response managers_only() { return error_response(403, "forbidden", "Only owners and managers can change this."); }

// The parse does not throw; malformed text gives a discarded value, which is not an object and so
// ends in the same 400 as an array or a number.
std::expected<json::Value, Response> read_object(const server_router::Request& request)
{
    auto body = json::Value::parse(request.body, nullptr, false);
    if (!body.is_object())
        return std::unexpected(error_response(400, "invalid_body", "The request body is not a JSON object."));
    return body;
}

std::expected<std::optional<std::string>, Response> optional_text(const json::Value& body, const char* key,
                                                                  std::size_t most, bool keep_empty)
{
    if (!body.contains(key) || body[key].is_null())
        return std::nullopt;
    if (!body[key].is_string())
        return std::unexpected(error_response(400, "invalid_body", std::string(key) + " is a text or null."));
    std::string text(text::trim_white_space(body[key].get<std::string>()));
    // The limit applies after trimming and counts bytes, so "é" in UTF-8 uses two of them.
    if (text.size() > most)
        return std::unexpected(error_response(
            400, "invalid_body", std::string(key) + " is at most " + std::to_string(most) + " bytes long."));
    // With keep_empty a blank text comes back as "", which lets a caller tell a field that was
    // cleared from one that was not sent.
    if (text.empty() && !keep_empty)
        return std::nullopt;
    return text;
}

}  // namespace server_companies
