// The fake backend as a process of its own, for tests that drive the real program
// from outside (the end-to-end tests): it listens on 127.0.0.1 on a port the system
// picks, prints its base URL as one line on standard output, and serves until its
// standard input closes or it receives SIGTERM or SIGINT.
//
//   zintra-fake-backend-server [--account EMAIL PASSWORD [DISPLAY_NAME]]...
//                              [--ai-profile TEXT] [--ai-memory TEXT]
//
// Each --account is created before the URL is printed, as if it had registered.
// Every account's assistant profile and memory start as the texts given.
// Companies, check-ins, integrations, shares and attachments are served too, and
// POST /test/chat-script scripts the chat stream (chat_script.hpp); dictations are
// transcribed as one fixed text (transcriptions.hpp).
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai_texts.hpp"
#include "chat_script.hpp"
#include "fake_backend/fake_backend.hpp"
#include "fake_backend/social.hpp"
#include "standalone/standalone.hpp"
#include "transcriptions.hpp"

namespace {

struct SeedAccount {
    std::string email;
    std::string password;
    std::optional<std::string> display_name;
};

struct Arguments {
    std::vector<SeedAccount> accounts;
    fake_backend_server::AiSeed ai;
};

std::optional<Arguments> read_arguments(std::span<char*> args)
{
    Arguments read;
    auto& accounts = read.accounts;
    for (std::size_t i = 0; i < args.size();) {
        const std::string_view flag = args[i];
        if ((flag == "--ai-profile" || flag == "--ai-memory") && i + 1 < args.size()) {
            (flag == "--ai-profile" ? read.ai.profile : read.ai.memory) = args[i + 1];
            i += 2;
            continue;
        }
        if (flag != "--account" || i + 2 >= args.size())
            return std::nullopt;
        SeedAccount account{args[i + 1], args[i + 2], std::nullopt};
        i += 3;
        if (i < args.size() && !std::string_view(args[i]).starts_with("--"))
            account.display_name = args[i++];
        accounts.push_back(std::move(account));
    }
    return read;
}

}  // namespace

int main(int argc, char** argv)
{
    auto arguments = read_arguments(std::span(argv + 1, static_cast<std::size_t>(argc - 1)));
    if (!arguments) {
        std::fprintf(stderr,
                     "usage: %s [--account EMAIL PASSWORD [DISPLAY_NAME]]... [--ai-profile TEXT] [--ai-memory TEXT]\n",
                     argv[0]);
        return 2;
    }
    const standalone::StopSignals stop;
    fake_backend::FakeBackend backend;
    fake_backend::SocialRoutes social(backend);
    for (auto& account : arguments->accounts)
        backend.add_account(std::move(account.email), std::move(account.password), std::move(account.display_name));
    fake_backend_server::add_ai_routes(backend, std::move(arguments->ai));
    fake_backend_server::add_chat_script_route(backend);
    fake_backend_server::add_transcription_routes(backend);
    stop.serve(backend.base_url());
    return 0;
}
