#include "sync_collection/list_delta.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "local_store/parallel_runs.hpp"
#include "sync_collection/list_version.hpp"
#include "json/write.hpp"

namespace sync_collection {
namespace {

// The answers of a collection remembered at once: the page's, and one more for
// a list asked while the page's answer was on its way.
constexpr std::size_t remembered_per_collection = 2;

struct DigestHash {
    std::size_t operator()(const local_store::TextDigest& digest) const
    {
        std::size_t hash;
        std::memcpy(&hash, digest.data(), sizeof hash);
        return hash;
    }
};

using Digests = std::vector<local_store::TextDigest>;

Digests digests_of(std::string_view list, const std::vector<TextSpan>& spans)
{
    Digests digests(spans.size());
    local_store::for_each_run(spans.size(), 256, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            digests[i] = local_store::text_digest_bytes(list.substr(spans[i].begin, spans[i].end - spans[i].begin));
    });
    return digests;
}

// For each record, its place in the kept answer, or -1 when that answer lacks
// it: looked up in a table of the kept places by digest, open addressed.
std::vector<std::int64_t> places_in(const Digests& kept, const Digests& digests)
{
    std::size_t size = 16;
    while (size < kept.size() * 2)
        size *= 2;
    const std::size_t mask = size - 1;
    std::vector<std::int64_t> table(size, -1);
    for (std::size_t place = 0; place < kept.size(); ++place) {
        std::size_t slot = DigestHash{}(kept[place]) & mask;
        while (table[slot] >= 0 && kept[table[slot]] != kept[place])
            slot = (slot + 1) & mask;
        if (table[slot] < 0)
            table[slot] = static_cast<std::int64_t>(place);
    }
    std::vector<std::int64_t> places(digests.size(), -1);
    for (std::size_t i = 0; i < digests.size(); ++i) {
        std::size_t slot = DigestHash{}(digests[i]) & mask;
        while (table[slot] >= 0 && kept[table[slot]] != digests[i])
            slot = (slot + 1) & mask;
        places[i] = table[slot];
    }
    return places;
}

json::Text delta_reply(const std::string& version, const std::string& since, std::string_view list,
                       const std::vector<TextSpan>& spans, const std::vector<std::int64_t>& places)
{
    json::Text reply;
    std::string& text = reply.text;
    text += R"({"version":)";
    json::append_text(text, version);
    text += R"(,"since":)";
    json::append_text(text, since);
    text += R"(,"records":[)";
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i > 0)
            text += ',';
        if (places[i] < 0) {
            text.append(list.substr(spans[i].begin, spans[i].end - spans[i].begin));
            continue;
        }
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, places[i]);
        text.append(digits, written.ptr);
    }
    text += "]}";
    return reply;
}

// Where the string whose opening quote is at `open` ends: its closing quote,
// the first one after it not escaped (after an even run of backslashes).
std::optional<std::size_t> string_end(std::string_view list, std::size_t open)
{
    for (std::size_t from = open + 1;;) {
        const std::size_t quote = list.find('"', from);
        if (quote == std::string_view::npos)
            return std::nullopt;
        std::size_t slashes = 0;
        while (list[quote - 1 - slashes] == '\\')
            ++slashes;
        if (slashes % 2 == 0)
            return quote;
        from = quote + 1;
    }
}

}  // namespace

std::optional<std::vector<TextSpan>> record_spans(std::string_view list)
{
    if (list.size() < 2 || list.front() != '[' || list.back() != ']')
        return std::nullopt;
    std::vector<TextSpan> spans;
    std::size_t depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = 1; i + 1 < list.size(); ++i) {
        const char c = list[i];
        if (c == '"') {
            const auto end = depth > 0 ? string_end(list, i) : std::nullopt;  // at the top, no record
            if (!end || *end + 1 >= list.size())
                return std::nullopt;
            i = *end;
        } else if (c == '{' || c == '[') {
            if (depth == 0 && c == '[')
                return std::nullopt;  // an element that is no record
            if (depth++ == 0)
                begin = i;
        } else if (c == '}' || c == ']') {
            if (depth == 0)
                return std::nullopt;
            if (--depth == 0)
                spans.push_back({begin, i + 1});
        } else if (depth == 0 && c != ',' && c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            return std::nullopt;  // an element that is no record
        }
    }
    if (depth != 0)
        return std::nullopt;
    return spans;
}

json::Text GivenAnswers::reply(std::string_view collection, const std::string& version, const std::string& offered,
                               const json::Text& records)
{
    auto spans = records.text.size() <= remembered_answer_limit ? record_spans(records.text) : std::nullopt;
    if (!spans)
        return versioned_reply(version, records);
    auto digests = std::make_shared<const Digests>(digests_of(records.text, *spans));
    auto kept = remember(collection, version, digests, offered);
    if (!kept)
        return versioned_reply(version, records);
    const auto places = places_in(*kept, *digests);
    if (std::ranges::none_of(places, [](std::int64_t place) { return place >= 0; }))
        return versioned_reply(version, records);
    return delta_reply(version, offered, records.text, *spans, places);
}

void GivenAnswers::forget()
{
    std::lock_guard lock(mutex_);
    given_.clear();
}

auto GivenAnswers::remember(std::string_view collection, const std::string& version,
                            std::shared_ptr<const Digests> digests, const std::string& offered)
    -> std::shared_ptr<const Digests>
{
    std::lock_guard lock(mutex_);
    auto& given = given_[std::string(collection)];
    std::shared_ptr<const Digests> kept;
    for (const Given& each : given)
        if (each.version == offered)
            kept = each.digests;
    std::erase_if(given, [&](const Given& each) { return each.version == version; });
    given.push_back({version, std::move(digests)});
    if (given.size() > remembered_per_collection)
        given.pop_front();
    return kept;
}

}  // namespace sync_collection
