/*
 * Turns four commands into backend requests and their replies into command results. Listing and
 * disconnecting only describe a request and leave the exchange to the generic `entry` wrapper.
 * Connecting and submitting credentials run the exchange themselves, because they act on the
 * reply: one opens a browser page, the other redacts the body before it is judged.
 */
#include "integrations/commands.hpp"

#include "backend_command/entry.hpp"
#include "backend_workspace/sender.hpp"
#include "integrations/redaction.hpp"
#include "records/integration.hpp"

namespace integrations {
namespace {

using namespace backend_command;

Request integrations_list() { return get("/v1/integrations"); }

Request integrations_disconnect(std::string connection_id)
{
    return remove(fill_path("/v1/integrations/connections/{}", {connection_id}));
}

std::expected<void, std::string> open_authorisation_page(const command::AppHandle& app, const std::string& address)
{
    // The address comes from the backend's reply, so it is checked before it reaches the system's
    // opener.
    if (!is_authorisation_address(address))
        return std::unexpected("refused to open an authorisation address that is not https");
    if (!app.opener)
        return std::unexpected("no browser to open the authorisation address in");
    return app.opener->open_uri(address);
}

command::TextResult integrations_connect(const command::AppHandle& app, Backend backend, std::string provider)
{
    Request request{http::Method::Post, fill_path("/v1/integrations/{}/connect", {provider}), "{}"};
    auto response = TRY(send(*backend, request));
    auto outcome = TRY(read_record<records::ConnectOutcome>(response));
    // Not every outcome has an address to visit; without one the outcome is returned and no page
    // is opened.
    if (outcome.authorizeUrl)
        TRY(open_authorisation_page(app, *outcome.authorizeUrl));
    return json::Text{json::write_text(outcome)};
}

// The values go into this one request body and nowhere else; a refusal that
// quotes them has them replaced before its text is made.
command::CommandResult integrations_submit_credentials(Backend backend, std::string provider,
                                                       std::map<std::string, std::string> fields)
{
    // Kept as a local because its fields are needed twice: for the request body and for redacting
    // the reply.
    records::CredentialsSubmission submission{std::move(fields)};
    Request request{http::Method::Post, fill_path("/v1/integrations/{}/credentials", {provider}),
                    json::write_text(submission)};
    auto session = TRY(backend_auth::Session::begin(*backend));
    auto response = exchange(session, request);
    // Must come before `judge_response`, which receives the body and may quote it in an error.
    if (response)
        response->body = redact_values(std::move(response->body), submission.fields);
    TRY(backend_workspace::judge_response(session, std::move(response)));
    // The command answers null, so nothing from the reply body is passed on after a success.
    return json::Value(nullptr);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        entry<&integrations_list, RecordReply<std::vector<records::Integration>>>("integrations_list"),
        command::entry("integrations_connect", Execution::async, &integrations_connect, "provider"),
        command::entry("integrations_submit_credentials", Execution::async, &integrations_submit_credentials,
                       "provider", "fields"),
        entry<&integrations_disconnect, NullReply>("integrations_disconnect", "connectionId"),
    };
}

}  // namespace integrations
