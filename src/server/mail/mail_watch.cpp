/*
 * Finds the mail that reached a user's connected mailboxes since an automation last looked, and
 * keeps how far it has looked in the table mail_places. A look first reads the mailboxes and the
 * stored places, then asks each inbox over IMAP for its state, the matching UIDs and their
 * envelopes, in that order. When something matches, the new places go back to the caller with the
 * mail, to be stored by a later call of `read`; when nothing does, `look` stores them itself.
 * `prepare` makes the table, so it has to run before the calls that use it.
 */
#include "server/mail/mail_watch.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "result/try.hpp"
#include "server/integrations/integrations.hpp"
#include "server/store/schema.hpp"
#include "text/white_space.hpp"

namespace server_mail {
namespace {

using server_store::Connection;

// The primary key allows one place for each user, automation and mailbox, and it is the key that
// the ON CONFLICT clause in `read` names.
constexpr std::array<std::string_view, 1> tables = {
    "CREATE TABLE IF NOT EXISTS mail_places (user_id TEXT NOT NULL, automation_id TEXT NOT NULL,"
    " connection_id TEXT NOT NULL, uid_validity BIGINT NOT NULL, last_uid BIGINT NOT NULL,"
    " PRIMARY KEY (user_id, automation_id, connection_id))",
};

std::optional<std::string> filter_text(const json::Value& filter, const char* key)
{
    if (!filter.is_object() || !filter.contains(key) || !filter[key].is_string())
        return std::nullopt;
    // The view points into `filter`, so the text is copied before it is returned. A blank text
    // counts as no filter.
    const std::string_view text = text::trim_white_space(filter[key].get_ref<const std::string&>());
    return text.empty() ? std::nullopt : std::optional(std::string(text));
}

}  // namespace

MailFilter filter_of(const json::Value& trigger)
{
    const json::Value filter = trigger.is_object() ? trigger.value("filter", json::Value()) : json::Value();
    return {filter_text(filter, "fromContains"), filter_text(filter, "subjectContains")};
}

MailWatch::MailWatch(server_store::Database& database, const server_store::Vault& vault, MailSettings settings)
    : database_(database)
    , vault_(vault)
    , settings_(std::move(settings))
{
}

std::expected<void, std::string> MailWatch::prepare() { return server_store::create_missing(database_, tables); }

std::expected<std::optional<NewMail>, std::string>
MailWatch::look(const std::string& user_id, const std::string& automation_id, const MailFilter& filter)
{
    using Mailboxes = std::vector<server_integrations::ConnectedMailbox>;
    const Mailboxes mailboxes = TRY(database_.read<Mailboxes>(
        [&](Connection& connection) { return server_integrations::connected_mailboxes(connection, vault_, user_id); }));
    std::map<std::string, NewMail::Place> stood;
    TRY(database_.read<void>([&](Connection& connection) -> std::expected<void, std::string> {
        for (const server_store::Row& row :
             TRY(connection.query("SELECT connection_id, uid_validity, last_uid FROM mail_places"
                                  " WHERE user_id = ?1 AND automation_id = ?2",
                                  {user_id, automation_id})))
            stood[row.text(0)] = {row.text(0), row.integer(1), row.integer(2)};
        return {};
    }));
    NewMail mail;
    for (const auto& mailbox : mailboxes) {
        const bool plain = std::ranges::find(settings_.plain_hosts, mailbox.host) != settings_.plain_hosts.end();
        ImapSession session({mailbox.host, mailbox.port, mailbox.username, mailbox.password, plain}, settings_.limits);
        // A lambda, so that a failing TRY ends the work on this mailbox alone and the loop goes on
        // to the next.
        auto looked = [&]() -> std::expected<void, std::string> {
            const InboxState inbox = TRY(session.inbox_state());
            // UIDNEXT is a bound for the next message's UID: with 101, no message there has a UID
            // above 100.
            const std::int64_t last_there = inbox.uid_next - 1;
            auto place = stood.find(mailbox.connection_id);
            // A first look, or an inbox numbered anew: the automation starts from here.
            if (place == stood.end() || place->second.uid_validity != inbox.uid_validity) {
                mail.places.push_back({mailbox.connection_id, inbox.uid_validity, last_there});
                return {};
            }
            const std::int64_t last_seen = place->second.last_uid;
            if (last_there <= last_seen)
                return {};
            std::vector<std::int64_t> uids = TRY(session.search(last_seen, filter));
            // A message can arrive between the STATUS and the search. With last_there at 100 and
            // matches 98 and 103, the place has to be 103, or the next look would report 103
            // again.
            const std::int64_t newest = uids.empty() ? last_there : std::max(last_there, uids.back());
            mail.places.push_back({mailbox.connection_id, inbox.uid_validity, newest});
            mail.count += uids.size();
            // The UIDs ascend, so the newest are at the end: of 25 matches with `described` at 10,
            // the first 15 go, while `count` keeps all 25.
            if (uids.size() > settings_.described)
                uids.erase(uids.begin(), uids.end() - static_cast<std::ptrdiff_t>(settings_.described));
            for (Envelope& envelope : TRY(session.envelopes(uids)))
                mail.newest.push_back(std::move(envelope));
            return {};
        }();
        if (!looked)
            std::fprintf(stderr, "zintra-server: automations: looking for new mail: %s\n", looked.error().c_str());
    }
    if (mail.newest.size() > settings_.described)
        mail.newest.erase(mail.newest.begin(), mail.newest.end() - static_cast<std::ptrdiff_t>(settings_.described));
    // The places are not stored here: if the run is not recorded, the next look finds the same
    // mail again.
    if (mail.count > 0)
        return mail;
    // Storing the places now marks a first look, and spares the next look a search through mail
    // that did not match.
    TRY(read(user_id, automation_id, mail.places));
    return std::nullopt;
}

std::expected<void, std::string> MailWatch::read(const std::string& user_id, const std::string& automation_id,
                                                 const std::vector<NewMail::Place>& places)
{
    if (places.empty())
        return {};
    return database_.write<void>([&](Connection& connection) -> std::expected<void, std::string> {
        for (const NewMail::Place& place : places)
            TRY(connection.execute("INSERT INTO mail_places (user_id, automation_id, connection_id, uid_validity,"
                                   " last_uid) VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id, automation_id,"
                                   " connection_id) DO UPDATE SET uid_validity = excluded.uid_validity,"
                                   " last_uid = excluded.last_uid",
                                   {user_id, automation_id, place.connection_id, place.uid_validity, place.last_uid}));
        return {};
    });
}

// Works on the caller's connection, so the deletion can go along with the caller's other work
// there.
std::expected<void, std::string> MailWatch::erase_user(Connection& connection, const std::string& user_id)
{
    TRY(connection.execute("DELETE FROM mail_places WHERE user_id = ?1", {user_id}));
    return {};
}

}  // namespace server_mail
