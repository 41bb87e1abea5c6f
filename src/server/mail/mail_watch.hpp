#pragma once
// What an automation waiting for mail finds at one look into its owner's
// mailboxes: the messages that came since its last look and that its filter
// takes. Each automation keeps its own place in each mailbox (the inbox's
// UIDVALIDITY and the last UID it saw), so its first look only marks where the
// inbox stands, and a look that finds nothing new costs one STATUS command.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "server/mail/imap.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "json/value.hpp"

namespace server_mail {

struct MailSettings {
    std::vector<std::string> plain_hosts;
    ImapLimits limits;
    // Envelopes told to the run, the newest.
    std::size_t described = 10;
};

struct NewMail {
    std::size_t count = 0;
    std::vector<Envelope> newest;  // at most MailSettings::described, oldest first
    struct Place {
        std::string connection_id;
        std::int64_t uid_validity = 0;
        std::int64_t last_uid = 0;
    };
    std::vector<Place> places;  // where the automation stands once it has read them
};

// The filter of an "email" trigger: `fromContains` and `subjectContains`, when not blank.
MailFilter filter_of(const json::Value& trigger);

class MailWatch {
public:
    MailWatch(server_store::Database& database, const server_store::Vault& vault, MailSettings settings);

    std::expected<void, std::string> prepare();
    // The new mail the automation's filter takes; none when there is none (its places then
    // moved on already). A mailbox that cannot be read is left for the next look.
    std::expected<std::optional<NewMail>, std::string> look(const std::string& user_id,
                                                            const std::string& automation_id, const MailFilter& filter);
    // Once the run for it is recorded: the automation stands past that mail.
    std::expected<void, std::string> read(const std::string& user_id, const std::string& automation_id,
                                          const std::vector<NewMail::Place>& places);
    static std::expected<void, std::string> erase_user(server_store::Connection& connection,
                                                       const std::string& user_id);

private:
    server_store::Database& database_;
    const server_store::Vault& vault_;
    MailSettings settings_;
};

}  // namespace server_mail
