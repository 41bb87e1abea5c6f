#pragma once
// A reader of one IMAP mailbox through libcurl: where the inbox stands (its
// UIDVALIDITY and UIDNEXT), which messages after a UID the server finds for a
// sender and a subject, and their envelopes. It only reads: searching and
// fetching envelopes leave every message's flags as they were. TLS always (IMAPS on 993, STARTTLS required elsewhere),
// and only to public internet addresses, except to the hosts the administrator lists (a bridge on this machine); every
// request has a time limit and a limit on what it reads, and the credentials go only into the login, never into a URL,
// a log or an error.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server_mail {

struct MailboxAccess {
    std::string host;
    std::int64_t port = 993;
    std::string username;
    std::string password;
    bool plain = false;  // a host the administrator lists: no TLS, and reached on any address
};

struct ImapLimits {
    std::chrono::milliseconds connect{10'000};
    std::chrono::milliseconds request{30'000};
    std::size_t response_bytes = 1 << 20;
};

struct InboxState {
    std::int64_t uid_validity = 0;
    std::int64_t uid_next = 0;
};

struct MailFilter {
    std::optional<std::string> from;  // contained in the sender, in any case
    std::optional<std::string> subject;
};

struct Envelope {
    std::int64_t uid = 0;
    std::string from;
    std::string subject;
};

// The parts of a server's answer, as libcurl hands over its untagged lines.
std::optional<InboxState> read_status(std::string_view answer);
std::vector<std::int64_t> read_search(std::string_view answer);
std::vector<Envelope> read_envelopes(std::string_view answer);
// A text as an IMAP quoted string; none for one that cannot be one (a line break in it).
std::optional<std::string> quoted(std::string_view text);

class ImapSession {
public:
    ImapSession(MailboxAccess access, ImapLimits limits = {});
    ~ImapSession();
    ImapSession(const ImapSession&) = delete;
    ImapSession& operator=(const ImapSession&) = delete;

    std::expected<InboxState, std::string> inbox_state();
    // The UIDs after `after_uid` of the messages that `filter` takes, ascending.
    std::expected<std::vector<std::int64_t>, std::string> search(std::int64_t after_uid, const MailFilter& filter);
    std::expected<std::vector<Envelope>, std::string> envelopes(const std::vector<std::int64_t>& uids);

private:
    // One command; `in_inbox` selects the inbox first. Answers the untagged lines.
    std::expected<std::string, std::string> command(const std::string& text, bool in_inbox);

    struct Handle;
    MailboxAccess access_;
    ImapLimits limits_;
    std::unique_ptr<Handle> handle_;
};

}  // namespace server_mail
