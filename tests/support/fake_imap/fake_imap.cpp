/*
 * Runs a small IMAP server on a loopback socket. An acceptor thread takes connections and gives
 * each its own thread, which splits the incoming bytes into lines, records them, and sends back
 * the text built for each command. The connection threads and the test's calls share the inbox,
 * the UID counters and the command log under one mutex, while the two flags are atomic. The
 * destructor depends on its order: stop accepting, wake the connections, join their threads, then
 * close the sockets.
 */
#include "fake_imap/fake_imap.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace fake_imap {
namespace {

std::string lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string upper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The next atom or quoted string of `text` from `at`, unquoted.
std::string next_string(const std::string& text, std::size_t& at)
{
    // Moves `at` past what it reads, so repeated calls walk through the arguments. At the end of
    // the text it returns an empty string.
    while (at < text.size() && text[at] == ' ')
        ++at;
    std::string out;
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            // A backslash makes the next character literal, so an escaped quote does not end the
            // string: "a\"b" reads as a"b.
            if (text[at] == '\\' && at + 1 < text.size())
                ++at;
            out += text[at];
        }
        // Steps over the closing quote. If the quote was missing, `at` ends one past the size,
        // which is why callers compare with < and not with !=.
        ++at;
        return out;
    }
    while (at < text.size() && text[at] != ' ')
        out += text[at++];
    return out;
}

// The inverse of next_string's unquoting: quotes and backslashes get a backslash in front, so they
// cannot end the string early.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

bool send_all(int socket, const std::string& text)
{
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take just part of the text, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return; otherwise SIGPIPE could end the whole test
        // process.
        const ssize_t n = ::send(socket, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

FakeImap::FakeImap(std::string username, std::string password)
    : username_(std::move(username))
    , password_(std::move(password))
{
    // The address leaves the port at 0, so the system picks a free one and getsockname reads it
    // back. Since listening starts before the constructor returns, a client can connect at once.
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the fake IMAP server cannot listen");
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0 || stopping_)
                break;
            // The socket and its thread are added under the lock because the destructor walks
            // clients_ under it. serve takes the same mutex later, from its own thread.
            std::lock_guard lock(mutex_);
            clients_.push_back(client);
            threads_.emplace_back([this, client] { serve(client); });
        }
    });
}

FakeImap::~FakeImap()
{
    // Set before the shutdown, so that the acceptor sees it when accept returns. Once the acceptor
    // is joined, nothing adds to clients_ or threads_ any more.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
    {
        // The shutdown makes a blocked recv return, which ends serve. The lock is released before
        // the joins, because a connection thread may still need it to finish its command. The
        // descriptors are closed only after the joins, so no thread can use a number the system
        // has given out again.
        std::lock_guard lock(mutex_);
        for (int client : clients_)
            ::shutdown(client, SHUT_RDWR);
    }
    for (std::thread& thread : threads_)
        thread.join();
    for (int client : clients_)
        ::close(client);
}

std::int64_t FakeImap::deliver(Message message)
{
    std::lock_guard lock(mutex_);
    inbox_.push_back({uid_next_, std::move(message)});
    return uid_next_++;
}

void FakeImap::renumber()
{
    std::lock_guard lock(mutex_);
    // A changed UIDVALIDITY tells a client that the UIDs it remembers no longer count. After the
    // first call it is 1001; three messages then have UIDs 1 to 3, and the next one delivered gets
    // 4.
    ++uid_validity_;
    uid_next_ = 1;
    for (Stored& stored : inbox_)
        stored.uid = uid_next_++;
}

std::vector<std::string> FakeImap::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

void FakeImap::serve(int client)
{
    if (!send_all(client, "* OK IMAP4rev1 scripted server ready\r\n"))
        return;
    std::string buffer;
    char chunk[4096];
    for (bool done = false; !done;) {
        // TCP keeps no line borders: a command may arrive in pieces, or several in one chunk.
        // Bytes gather in the buffer until a CRLF is there, and whatever follows it stays for the
        // next round.
        const std::size_t end = buffer.find("\r\n");
        if (end == std::string::npos) {
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0)
                return;
            buffer.append(chunk, static_cast<std::size_t>(n));
            continue;
        }
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        {
            std::lock_guard lock(mutex_);
            // Recorded before the silent check, so a test can still see commands that got no
            // answer.
            commands_.push_back(line);
        }
        if (silent_)
            continue;
        std::size_t at = 0;
        // For `A1 LOGIN "u" "p"` the tag is A1, the command is LOGIN, and `at` stops on the space
        // after it; skipping that space leaves `"u" "p"` as rest.
        const std::string tag = next_string(line, at);
        const std::string command = upper(next_string(line, at));
        const std::string rest = at < line.size() ? line.substr(at + 1) : std::string();
        if (!send_all(client, answer(tag, command, rest, done)))
            return;
    }
}

// Holds the mutex for the whole answer. search and fetch read the inbox under this lock and must
// not take it themselves, as std::mutex is not recursive. LOGOUT sets done, and serve still sends
// the answer before its loop ends.
std::string FakeImap::answer(const std::string& tag, const std::string& command, const std::string& rest, bool& done)
{
    std::lock_guard lock(mutex_);
    const std::string ok = tag + " OK done\r\n";
    if (command == "CAPABILITY")
        return "* CAPABILITY IMAP4rev1\r\n" + ok;
    if (command == "NOOP")
        return ok;
    if (command == "LOGOUT") {
        done = true;
        return "* BYE logging out\r\n" + ok;
    }
    if (command == "LOGIN") {
        std::size_t at = 0;
        const std::string user = next_string(rest, at);
        const std::string password = next_string(rest, at);
        return user == username_ && password == password_ ? ok
                                                          : tag + " NO [AUTHENTICATIONFAILED] Invalid credentials\r\n";
    }
    const std::string numbers = "* OK [UIDVALIDITY " + std::to_string(uid_validity_) + "] numbered\r\n* OK [UIDNEXT " +
                                std::to_string(uid_next_) + "] next\r\n";
    if (command == "SELECT" || command == "EXAMINE")
        return "* " + std::to_string(inbox_.size()) + " EXISTS\r\n" + numbers + tag + " OK [READ-WRITE] selected\r\n";
    if (command == "STATUS")
        return "* STATUS INBOX (UIDVALIDITY " + std::to_string(uid_validity_) + " UIDNEXT " +
               std::to_string(uid_next_) + ")\r\n" + ok;
    // The subcommand is matched in upper case, but the original rest is passed on with its case
    // kept; 7 is the length of "SEARCH " with its space, and 6 below that of "FETCH ".
    if (command == "UID" && upper(rest).starts_with("SEARCH "))
        return search(rest.substr(7)) + ok;
    if (command == "UID" && upper(rest).starts_with("FETCH "))
        return fetch(rest.substr(6)) + ok;
    return tag + " BAD unknown command\r\n";
}

// Criteria combine as a logical and. One that is not given stays at its default and excludes
// nothing: UIDs start at 1, and an empty text is found in any string. `UID 5:* FROM "ann"` gives
// from_uid 5, since stoll stops at the colon, and matches "Ann" too because both sides are
// lowered.
std::string FakeImap::search(const std::string& criteria)
{
    std::int64_t from_uid = 1;
    std::string from;
    std::string subject;
    std::size_t at = 0;
    while (at < criteria.size()) {
        const std::string key = upper(next_string(criteria, at));
        if (key == "CHARSET")
            next_string(criteria, at);
        else if (key == "UID")
            from_uid = std::stoll(next_string(criteria, at));  // "n:*"
        else if (key == "FROM")
            from = lower(next_string(criteria, at));
        else if (key == "SUBJECT")
            subject = lower(next_string(criteria, at));
    }
    std::string line = "* SEARCH";
    for (const Stored& stored : inbox_) {
        // "n:*" also takes the last message when n is past it.
        const bool in_range = stored.uid >= from_uid || &stored == &inbox_.back();
        const std::string sender = lower(stored.message.from_name + " <" + stored.message.from_address + ">");
        if (in_range && sender.find(from) != std::string::npos &&
            lower(stored.message.subject).find(subject) != std::string::npos)
            line += " " + std::to_string(stored.uid);
    }
    return line + "\r\n";
}

std::string FakeImap::fetch(const std::string& set)
{
    std::vector<std::int64_t> uids;
    // Reads a comma-separated list of single UIDs up to the first other character: "3,7
    // (ENVELOPE)" gives 3 and 7.
    for (std::size_t at = 0; at < set.size() && set[at] != ' ';) {
        std::size_t end = at;
        while (end < set.size() && std::isdigit(static_cast<unsigned char>(set[end])))
            ++end;
        uids.push_back(std::stoll(set.substr(at, end - at)));
        at = end + (end < set.size() && set[end] == ',' ? 1 : 0);
        if (end < set.size() && set[end] != ',')
            break;
    }
    std::string out;
    for (std::size_t i = 0; i < inbox_.size(); ++i) {
        const Stored& stored = inbox_[i];
        if (std::ranges::find(uids, stored.uid) == uids.end())
            continue;
        const Message& message = stored.message;
        const std::size_t at = message.from_address.find('@');
        const std::string address = "((" + (message.from_name.empty() ? "NIL" : quoted(message.from_name)) + " NIL " +
                                    quoted(message.from_address.substr(0, at)) + " " +
                                    quoted(message.from_address.substr(at + 1)) + "))";
        // A literal announces its size in bytes, and the client then reads exactly that many after
        // the CRLF, so the subject goes out without escaping.
        const std::string subject = message.subject_as_literal
                                        ? "{" + std::to_string(message.subject.size()) + "}\r\n" + message.subject
                                        : quoted(message.subject);
        // The number after the star is the message's position in the inbox, counted from 1, not
        // its UID. The envelope's fields are positional: date, subject, then the same address as
        // from, sender and reply-to, four NILs for to, cc, bcc and in-reply-to, and the message
        // id.
        out += "* " + std::to_string(i + 1) + " FETCH (UID " + std::to_string(stored.uid) +
               " ENVELOPE (\"Mon, 7 Feb 1994 21:52:25 -0800\" " + subject + " " + address + " " + address + " " +
               address + " NIL NIL NIL NIL \"<" + std::to_string(stored.uid) + "@example.org>\"))\r\n";
    }
    return out;
}

}  // namespace fake_imap
