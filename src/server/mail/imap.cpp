#include "server/mail/imap.hpp"

#include "server/mail/public_address.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace server_mail {
namespace {

constexpr std::size_t longest_field = 200;

void initialise_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Where a connection may go: judged on each address the host's name resolved
// to, just before connecting, so a name that resolves elsewhere later is judged
// again.
struct AddressRule {
    bool any_address = false;
    bool refused = false;
};

curl_socket_t open_allowed_socket(void* data, curlsocktype, curl_sockaddr* address)
{
    auto& rule = *static_cast<AddressRule*>(data);
    if (!rule.any_address && !is_public_address(address->addr)) {
        rule.refused = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

std::optional<std::int64_t> number_at(std::string_view text)
{
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The number after `key ` in `line`, as in "UIDNEXT 42".
std::optional<std::int64_t> number_after(std::string_view line, std::string_view key)
{
    for (std::size_t at = line.find(key); at != std::string_view::npos; at = line.find(key, at + 1)) {
        const bool starts = at == 0 || line[at - 1] == ' ' || line[at - 1] == '(' || line[at - 1] == '[';
        if (starts && line.substr(at + key.size()).starts_with(' '))
            return number_at(line.substr(at + key.size() + 1));
    }
    return std::nullopt;
}

std::vector<std::string_view> lines_of(std::string_view answer)
{
    std::vector<std::string_view> lines;
    while (!answer.empty()) {
        const std::size_t end = std::min(answer.find('\n'), answer.size());
        std::string_view line = answer.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        answer.remove_prefix(std::min(end + 1, answer.size()));
    }
    return lines;
}

// One value of an IMAP answer: a list, a string (NIL as none), or an atom.
struct Item {
    bool list = false;
    bool nil = false;
    std::string text;
    std::vector<Item> items;
};

class ItemReader {
public:
    explicit ItemReader(std::string_view text)
        : text_(text)
    {
    }

    // The items up to the end of the list opened before, or of the line. A literal's
    // contents never reach here (libcurl passes on only the lines of untagged answers):
    // it reads as an empty string, and what follows it is lost.
    std::vector<Item> read_list()
    {
        std::vector<Item> items;
        while (skip_spaces()) {
            const char c = text_[at_];
            if (c == ')') {
                ++at_;
                return items;
            }
            if (c == '(') {
                ++at_;
                Item list{true, false, {}, read_list()};
                items.push_back(std::move(list));
            } else if (c == '"') {
                items.push_back(Item{false, false, read_quoted(), {}});
            } else if (c == '{') {
                at_ = text_.size();
                items.push_back(Item{});
            } else {
                std::string atom = read_atom();
                const bool nil = atom == "NIL";
                items.push_back(Item{false, nil, nil ? std::string() : std::move(atom), {}});
            }
        }
        return items;
    }

private:
    bool skip_spaces()
    {
        while (at_ < text_.size() && text_[at_] == ' ')
            ++at_;
        return at_ < text_.size();
    }
    std::string read_quoted()
    {
        std::string text;
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\\' && at_ + 1 < text_.size())
                ++at_;
            text += text_[at_];
        }
        ++at_;
        return text;
    }
    std::string read_atom()
    {
        const std::size_t start = at_;
        // An atom may hold brackets, as BODY[HEADER] does; it ends at a space or a parenthesis.
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '(' && text_[at_] != ')')
            ++at_;
        return std::string(text_.substr(start, at_ - start));
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::string bounded(std::string text)
{
    if (text.size() <= longest_field)
        return text;
    std::size_t cut = longest_field;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;  // not inside a character
    return text.substr(0, cut) + "…";
}

// "Name <mailbox@host>" of an envelope's first address, or "mailbox@host".
std::string address_of(const Item& addresses)
{
    if (!addresses.list || addresses.items.empty() || !addresses.items[0].list)
        return {};
    const auto& parts = addresses.items[0].items;
    auto part = [&](std::size_t i) { return i < parts.size() ? parts[i].text : std::string(); };
    std::string address = part(2);
    if (!part(3).empty())
        address += "@" + part(3);
    return part(0).empty() ? address : part(0) + " <" + address + ">";
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* target)
{
    auto* sink = static_cast<std::pair<std::string*, std::size_t>*>(target);
    const std::size_t bytes = size * count;
    if (sink->first->size() + bytes > sink->second)
        return 0;  // past the limit: the transfer stops
    sink->first->append(data, bytes);
    return bytes;
}

bool breaks_a_line(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

}  // namespace

std::optional<InboxState> read_status(std::string_view answer)
{
    for (std::string_view line : lines_of(answer)) {
        if (!line.starts_with("* STATUS "))
            continue;
        auto validity = number_after(line, "UIDVALIDITY");
        auto next = number_after(line, "UIDNEXT");
        if (validity && next)
            return InboxState{*validity, *next};
    }
    return std::nullopt;
}

std::vector<std::int64_t> read_search(std::string_view answer)
{
    std::vector<std::int64_t> uids;
    for (std::string_view line : lines_of(answer)) {
        if (!line.starts_with("* SEARCH"))
            continue;
        line.remove_prefix(8);
        while (!line.empty()) {
            line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
            const std::size_t end = std::min(line.find(' '), line.size());
            if (auto uid = number_at(line.substr(0, end)))
                uids.push_back(*uid);
            line.remove_prefix(end);
        }
    }
    std::ranges::sort(uids);
    return uids;
}

std::vector<Envelope> read_envelopes(std::string_view answer)
{
    std::vector<Envelope> envelopes;
    for (std::string_view line : lines_of(answer)) {
        const std::size_t fetch = line.find(" FETCH (");
        if (!line.starts_with("* ") || fetch == std::string_view::npos)
            continue;
        ItemReader reader(line.substr(fetch + 8));
        const std::vector<Item> items = reader.read_list();
        Envelope envelope;
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            if (items[i].text == "UID")
                envelope.uid = number_at(items[i + 1].text).value_or(0);
            else if (items[i].text == "ENVELOPE" && items[i + 1].list) {
                const auto& fields = items[i + 1].items;
                if (fields.size() > 1)
                    envelope.subject = bounded(fields[1].text);
                if (fields.size() > 2)
                    envelope.from = bounded(address_of(fields[2]));
            }
        }
        if (envelope.uid > 0)
            envelopes.push_back(std::move(envelope));
    }
    return envelopes;
}

std::optional<std::string> quoted(std::string_view text)
{
    if (breaks_a_line(text))
        return std::nullopt;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

struct ImapSession::Handle {
    CURL* easy = nullptr;
    ~Handle()
    {
        if (easy)
            curl_easy_cleanup(easy);
    }
};

ImapSession::ImapSession(MailboxAccess access, ImapLimits limits)
    : access_(std::move(access))
    , limits_(limits)
    , handle_(std::make_unique<Handle>())
{
    initialise_curl_once();
    handle_->easy = curl_easy_init();
}

ImapSession::~ImapSession() = default;

std::expected<std::string, std::string> ImapSession::command(const std::string& text, bool in_inbox)
{
    if (!handle_->easy)
        return std::unexpected("The mail reader could not start.");
    // A line break would end the login early and start a command of its own.
    if (breaks_a_line(access_.username) || breaks_a_line(access_.password))
        return std::unexpected("The mailbox's user name or password holds a line break, which IMAP cannot send.");
    CURL* easy = handle_->easy;
    const bool implicit_tls = !access_.plain && access_.port == 993;
    const std::string url = std::string(implicit_tls ? "imaps://" : "imap://") + access_.host + ":" +
                            std::to_string(access_.port) + (in_inbox ? "/INBOX" : "/");
    std::string answer;
    std::pair<std::string*, std::size_t> sink{&answer, limits_.response_bytes};
    AddressRule rule{access_.plain};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "imap,imaps");
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(access_.plain ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_USERNAME, access_.username.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, access_.password.c_str());
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, text.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, open_allowed_socket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &rule);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.request.count()));
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_WRITE_ERROR)
        return std::unexpected("The mailbox answered more than " + std::to_string(limits_.response_bytes >> 10) +
                               " KiB to one command.");
    if (rule.refused && code != CURLE_OK)
        return std::unexpected("The mailbox at " + access_.host +
                               " is on a private or local network address, which this server does not connect to.");
    if (code != CURLE_OK) {
        std::string why = error[0] ? std::string(error) : std::string(curl_easy_strerror(code));
        // Whatever the server said back, the password is not repeated.
        for (std::size_t at = why.find(access_.password); !access_.password.empty() && at != std::string::npos;
             at = why.find(access_.password))
            why.replace(at, access_.password.size(), "…");
        return std::unexpected("The mailbox at " + access_.host + " could not be read: " + why);
    }
    return answer;
}

std::expected<InboxState, std::string> ImapSession::inbox_state()
{
    auto answer = command("STATUS INBOX (UIDVALIDITY UIDNEXT)", false);
    if (!answer)
        return std::unexpected(answer.error());
    auto state = read_status(*answer);
    if (!state)
        return std::unexpected("The mailbox at " + access_.host + " did not say where its inbox stands.");
    return *state;
}

std::expected<std::vector<std::int64_t>, std::string> ImapSession::search(std::int64_t after_uid,
                                                                          const MailFilter& filter)
{
    std::string criteria = "UID " + std::to_string(after_uid + 1) + ":*";
    bool beyond_ascii = false;
    for (const auto& [key, value] : {std::pair{"FROM", &filter.from}, std::pair{"SUBJECT", &filter.subject}}) {
        if (!*value)
            continue;
        auto text = quoted(**value);
        if (!text)
            return std::unexpected("A mail filter holds a line break.");
        beyond_ascii = beyond_ascii || std::ranges::any_of(**value, [](char c) { return c & 0x80; });
        criteria += std::string(" ") + key + " " + *text;
    }
    auto answer = command(std::string("UID SEARCH ") + (beyond_ascii ? "CHARSET UTF-8 " : "") + criteria, true);
    if (!answer)
        return std::unexpected(answer.error());
    // "n:*" takes the last message even when its UID is n or less.
    std::vector<std::int64_t> uids = read_search(*answer);
    std::erase_if(uids, [&](std::int64_t uid) { return uid <= after_uid; });
    return uids;
}

std::expected<std::vector<Envelope>, std::string> ImapSession::envelopes(const std::vector<std::int64_t>& uids)
{
    if (uids.empty())
        return std::vector<Envelope>{};
    std::string set;
    for (std::int64_t uid : uids)
        set += (set.empty() ? "" : ",") + std::to_string(uid);
    auto answer = command("UID FETCH " + set + " (UID ENVELOPE)", true);
    if (!answer)
        return std::unexpected(answer.error());
    return read_envelopes(*answer);
}

}  // namespace server_mail
