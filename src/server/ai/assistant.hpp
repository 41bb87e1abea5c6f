#pragma once
// The assistant's endpoints: the chat stream with its stop and tool results,
// the one-shot calls (task energy, day briefing, flashcard generation), the
// models, the memory and the profile with its revision, and dictation's
// transcription. Without a provider each answers, in the form its client reads,
// that the assistant is not set up here.
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/ai/agent.hpp"
#include "server/ai/ai_store.hpp"
#include "server/ai/provider.hpp"
#include "server/ai/settings.hpp"
#include "server/ai/streams.hpp"
#include "server/ai/tools.hpp"
#include "server/ai/unattended.hpp"
#include "server/ai/workers.hpp"
#include "server/attachments/attachments.hpp"
#include "server/auth/accounts.hpp"
#include "server/auth/rate_limit.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/workspace.hpp"

namespace server_ai {

inline constexpr std::string_view not_configured_text =
    "The assistant isn't set up on this Zintra server yet. Its administrator can connect an OpenAI-compatible "
    "provider (for example a local Ollama) in the [ai] settings of zintra-server.";

class Assistant {
public:
    Assistant(AiSettings settings, server_store::Database& database, const server_store::Vault& vault,
              server_auth::Accounts& accounts, server_workspace::Workspace& workspace,
              server_attachments::Attachments& attachments);
    ~Assistant();

    // Makes the tables and the provider's client.
    std::expected<void, std::string> prepare();
    void add_routes(server_router::Router& router);
    // Stops every stream and waits for the agents and one-shot calls to end.
    void shut_down();

    // What a voice conversation speaks through. The provider and the agent are none
    // without a chat provider; the workers are where its blocking work runs.
    server_ai::Provider* provider() { return provider_.get(); }
    Agent* agent() { return agent_.get(); }
    AiStore& store() { return store_; }
    Workers& workers() { return workers_; }
    const AiSettings& settings() const { return settings_; }
    // An automation's instruction carried out as the user (see unattended.hpp); without a
    // provider, a failed run that says so.
    UnattendedRun run_unattended(const std::string& user_id, const std::string& instruction,
                                 std::chrono::milliseconds limit, std::stop_token stop);

    // Where a stop or tool result for a stream this process does not run goes; set
    // before the server serves, when other processes share the database.
    void set_remote_streams(RemoteStreams* remote) { remote_ = remote; }
    // A stop or tool result another process received for a stream of this one.
    void stop_here(const std::string& user_id, const std::string& id);
    void post_result_here(const std::string& user_id, const std::string& id, ToolResult result);

private:
    using Request = server_router::Request;
    using Answer = server_router::Answer;
    using Captures = server_router::Captures;
    using Response = server_router::Response;

    boost::asio::awaitable<Answer> chat_stream(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> chat_stop(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> tool_result(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> energy(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> day_briefing(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> flashcards(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> models(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> revise_profile(const Request& request, const Captures& captures);
    boost::asio::awaitable<Answer> transcribe(const Request& request, const Captures& captures);

    // The signed-in user of a request and its body read as Body, or the answer that
    // refuses it: 401 first, then for a one-shot the not-configured 503 and the
    // per-minute 429, then 400.
    template <class Body>
    struct Entered {
        server_auth::Principal principal;
        Body body;
    };
    enum class Entry { control, one_shot };
    template <class Body>
    std::expected<Entered<Body>, Response> enter(const Request& request, Entry entry);

    void add_documents(server_router::Router& router, std::string_view path, Document document);
    void start_agent(std::shared_ptr<StreamControl> control, records::ChatStreamRequest request);

    // A one-shot's work on the pool, answered where the caller runs.
    boost::asio::awaitable<Response> off_thread(std::function<Response()> work);
    // The model's JSON answer to a one-shot prompt, read as T; one retry. `pictures`
    // (data URLs) go with the input, for a model that sees them.
    template <class T>
    std::expected<T, Response> ask_for(const std::string& user_id, std::string instructions, std::string input,
                                       const std::vector<std::string>& pictures = {});
    std::expected<std::string, Response> ask(const std::string& user_id, const std::string& instructions,
                                             const std::string& input, const std::vector<std::string>& pictures = {});
    std::optional<Response> over_budget(const std::string& user_id);
    // The user's own attached documents' text, and their pictures when the default
    // model sees pictures: the material to make cards from.
    struct Material {
        std::string text;
        std::vector<std::string> pictures;
    };
    std::expected<Material, Response> attached_material(const std::string& user_id, const json::Value& ids);
    // Counts a one-shot call of the user's, or refuses it past the per-minute cap.
    std::optional<Response> over_minute_cap(const std::string& user_id);

    AiSettings settings_;
    server_auth::Accounts& accounts_;
    server_attachments::Attachments& attachments_;
    AiStore store_;
    WorkspaceTools tools_;
    std::unique_ptr<Provider> provider_;
    std::unique_ptr<Agent> agent_;
    ChatStreams streams_;
    server_auth::RateLimit one_shots_;
    RemoteStreams* remote_ = nullptr;
    Workers workers_;
    std::shared_ptr<boost::asio::thread_pool> pool_;
};

template <class Body>
std::expected<Assistant::Entered<Body>, server_router::Response> Assistant::enter(const Request& request, Entry entry)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        return std::unexpected(principal.error());
    if (entry == Entry::one_shot && !settings_.configured())
        return std::unexpected(server_router::error_response(503, "ai_not_configured", not_configured_text));
    if (entry == Entry::one_shot)
        if (auto capped = over_minute_cap(principal->user_id))
            return std::unexpected(std::move(*capped));
    auto body = server_router::read_body<Body>(request);
    if (!body)
        return std::unexpected(body.error());
    return Entered<Body>{std::move(*principal), std::move(*body)};
}

}  // namespace server_ai
