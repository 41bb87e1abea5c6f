#pragma once
// The one shape of every thin backend command: read the arguments by their
// kinds, build one request, run the authorised exchange (token, one renewal and
// resend after a 401, the local sign-out after a second 401, the backend's error
// texts for other refusals), and make the reply into the command's result.
//
// A command is a request builder whose parameters are its JSON arguments, in
// reading order, and a reply kind:
//
//   Request company_get(std::string company_id) { return get(fill_path("/v1/companies/{}", {company_id})); }
//   backend_command::entry<&company_get, JsonReply>("company_get", "companyId")
//
// The argument kinds are the parameter types: std::string (required text),
// std::optional<std::string> (optional text), std::optional<bool> (optional
// flag), std::optional<std::int64_t> (optional integer), std::optional<json::Value>
// (optional JSON value), std::map<std::string, std::string> (text map). A
// rejected argument ends the call before any request.
#include <string>
#include <utility>

#include "backend_auth/run_session.hpp"
#include "backend_command/replies.hpp"
#include "backend_command/request.hpp"
#include "command/command.hpp"
#include "result/try.hpp"

namespace backend_command {

using Backend = command::State<backend_auth::Backend>;

// The authorised exchange of the request, up to its final response whatever its
// status (the one renewal and resend after a 401 done).
std::expected<http::Response, std::string> exchange(backend_auth::Session& session, const Request& request);

// The exchange judged: a 2xx response, or the error text (a second 401 signs out).
std::expected<http::Response, std::string> send(backend_auth::Session& session, const Request& request);

// The same for a command that is a run of its own: under the session of whoever is signed in now.
std::expected<http::Response, std::string> send(backend_auth::Backend& backend, const Request& request);

template <auto Build, class Reply, class Signature = decltype(Build)>
struct Bound;

template <auto Build, class Reply, class... Arguments>
struct Bound<Build, Reply, Request (*)(Arguments...)> {
    static auto run(Backend backend, Arguments... arguments) -> decltype(Reply::read(std::declval<http::Response>()))
    {
        auto response = TRY(send(*backend, Build(std::move(arguments)...)));
        return Reply::read(response);
    }
};

template <auto Build, class Reply, class... Keys>
command::CommandEntry entry(std::string name, Keys... keys)
{
    return command::entry(std::move(name), command::Execution::async, &Bound<Build, Reply>::run, keys...);
}

}  // namespace backend_command
