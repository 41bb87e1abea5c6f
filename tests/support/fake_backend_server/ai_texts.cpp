/*
 * Serves two per-user markdown texts and a fixed model list through routes added to the fake
 * backend. Each kind of text has its own store, shared by a GET handler that reads it and a DELETE
 * handler that erases it. The user the backend passes to a handler is the key into the store, and
 * a request without one is answered 401. Nothing is stored for a user until the first read or
 * erase.
 */
#include "ai_texts.hpp"

#include <map>
#include <memory>
#include <mutex>

namespace fake_backend_server {
namespace {

using fake_backend::RecordedRequest;
using fake_backend::Reply;

const Reply signed_out{401, R"({"error":{"message":"unauthorized"}})", "application/json"};

// A few models from several providers, enough for the settings' short list and search.
constexpr const char* catalogue = R"json({
  "defaultModel": "deepseek/deepseek-chat",
  "routingEnabled": true,
  "models": [
    {"id": "deepseek/deepseek-chat", "name": "DeepSeek V3", "contextLength": 64000, "promptUsdPerMillion": 0.27, "completionUsdPerMillion": 1.1},
    {"id": "openai/gpt-4.1", "name": "GPT-4.1", "contextLength": 1047576, "promptUsdPerMillion": 2, "completionUsdPerMillion": 8},
    {"id": "openai/gpt-4.1:free", "name": "GPT-4.1 (free)", "contextLength": 1047576},
    {"id": "anthropic/claude-sonnet-4", "name": "Claude Sonnet 4", "contextLength": 200000, "promptUsdPerMillion": 3, "completionUsdPerMillion": 15},
    {"id": "google/gemini-2.5-pro", "name": "Gemini 2.5 Pro", "contextLength": 1048576, "promptUsdPerMillion": 1.25, "completionUsdPerMillion": 10},
    {"id": "mistralai/mistral-small", "name": "Mistral Small", "contextLength": 32000, "promptUsdPerMillion": 0.1, "completionUsdPerMillion": 0.3}
  ]
})json";

// One document per user, seeded on first read and emptied to its title by an erase.
class Documents {
public:
    Documents(std::string seed, std::string empty)
        : seed_(std::move(seed))
        , empty_(std::move(empty))
    {
    }

    std::string read(const std::string& user)
    {
        std::lock_guard lock(mutex_);
        // try_emplace inserts the seed just when the user has no entry yet, so later reads return
        // what is stored. The result is copied while the lock is still held.
        return texts_.try_emplace(user, seed_).first->second;
    }

    void erase(const std::string& user)
    {
        std::lock_guard lock(mutex_);
        // Stores the title instead of removing the entry: with the entry gone, the next read would
        // put the seed back. This also holds for an erase that comes before the first read.
        texts_[user] = empty_;
    }

private:
    std::mutex mutex_;
    std::string seed_;
    std::string empty_;
    std::map<std::string, std::string> texts_;
};

// Both handlers hold the same shared pointer, so an erase shows in the next read, and the store
// outlives this call for as long as a handler keeps it.
void add_document(fake_backend::FakeBackend& backend, const std::string& path, std::shared_ptr<Documents> documents)
{
    backend.route("GET", path, [documents](const RecordedRequest&, const std::optional<std::string>& user) {
        return user ? Reply{200, documents->read(*user), "text/markdown"} : signed_out;
    });
    backend.route("DELETE", path, [documents](const RecordedRequest&, const std::optional<std::string>& user) {
        if (!user)
            return signed_out;
        documents->erase(*user);
        return Reply{204, "", "application/json"};
    });
}

}  // namespace

void add_ai_routes(fake_backend::FakeBackend& backend, AiSeed seed)
{
    add_document(backend, "/v1/ai/user-profile", std::make_shared<Documents>(std::move(seed.profile), "# USER.md\n"));
    add_document(backend, "/v1/ai/memory", std::make_shared<Documents>(std::move(seed.memory), "# MEMORY.md\n"));
    backend.route("GET", "/v1/ai/models", [](const RecordedRequest&, const std::optional<std::string>& user) {
        return user ? Reply{200, catalogue, "application/json"} : signed_out;
    });
}

}  // namespace fake_backend_server
