#include "sync_collection/list_delta.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "local_store/parallel_runs.hpp"
#include "sync_collection/list_version.hpp"
#include "json/write.hpp"

namespace sync_collection {
namespace {

// The answers of a collection remembered at once: the page's, and one more for
// a list asked while the page's answer was on its way.
constexpr std::size_t remembered_per_collection = 2;
// A list text is scanned and its records digested in pieces of at least this
// size side by side: a smaller piece is not worth a thread.
constexpr std::size_t piece_bytes = 256 * 1024;

struct DigestHash {
    std::size_t operator()(const local_store::TextDigest& digest) const
    {
        std::size_t hash;
        std::memcpy(&hash, digest.data(), sizeof hash);
        return hash;
    }
};

using Digests = std::vector<local_store::TextDigest>;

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

struct ScannedRecords {
    ListRecords records;  // digests left to digest_records
    std::size_t stop;  // the first record's beginning at `limit` or after, or the closing bracket
};

// The records of `list` from `from`, the place just after its opening bracket or
// where a record begins, up to the first record beginning at `limit` or after
// it, or up to the closing bracket.
std::optional<ScannedRecords> scan_records(std::string_view list, std::size_t from, std::size_t limit)
{
    ScannedRecords scanned;
    auto& spans = scanned.records.spans;
    std::size_t depth = 0;
    std::size_t begin = 0;
    for (std::size_t i = from; i + 1 < list.size(); ++i) {
        const char c = list[i];
        if (c == '"') {
            const auto end = depth > 0 ? string_end(list, i) : std::nullopt;  // at the top, no record
            if (!end || *end + 1 >= list.size())
                return std::nullopt;
            i = *end;
        } else if (c == '{' || c == '[') {
            if (depth == 0 && c == '[')
                return std::nullopt;  // an element that is no record
            if (depth == 0 && i >= limit) {
                scanned.stop = i;
                return scanned;
            }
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
    scanned.stop = list.size() - 1;
    return scanned;
}

void digest_records(std::string_view list, ListRecords& records)
{
    records.digests.reserve(records.spans.size());
    for (const TextSpan& span : records.spans)
        records.digests.push_back(local_store::text_digest_bytes(list.substr(span.begin, span.end - span.begin)));
}

// What is written between two records: "}," and the opening of the list's first
// record up to its first key, which the same writer gives every record.
std::string record_boundary(std::string_view list)
{
    const auto key_end = list.size() > 3 && list.substr(1, 2) == R"({")" ? string_end(list, 2) : std::nullopt;
    if (!key_end || *key_end + 1 >= list.size() || list[*key_end + 1] != ':')
        return "},{";
    return "}," + std::string(list.substr(1, *key_end + 1));
}

// Where the pieces' scans begin: the list's start, then in each further piece
// the first place that looks like a record's beginning. It may also be inside a
// record or a string: a piece's own scan is only taken when the scan before it
// stopped exactly there, at a record's beginning.
std::vector<std::size_t> piece_starts(std::string_view list, std::size_t parts)
{
    const std::string boundary = record_boundary(list);
    std::vector<std::size_t> starts{1};
    for (std::size_t part = 1; part < parts; ++part) {
        const std::size_t found = list.find(boundary, std::max(part * list.size() / parts, starts.back()));
        if (found == std::string_view::npos)
            break;
        if (found + 2 > starts.back())
            starts.push_back(found + 2);
    }
    return starts;
}

std::optional<ScannedRecords> scan_and_digest(std::string_view list, std::size_t from, std::size_t limit)
{
    auto scanned = scan_records(list, from, limit);
    if (scanned)
        digest_records(list, scanned->records);
    return scanned;
}

}  // namespace

std::optional<ListRecords> list_records_of(std::string_view list, std::size_t parts)
{
    if (list.size() < 2 || list.front() != '[' || list.back() != ']')
        return std::nullopt;
    const std::vector<std::size_t> starts = piece_starts(list, std::max<std::size_t>(parts, 1));
    auto limit_of = [&](std::size_t piece) { return piece + 1 < starts.size() ? starts[piece + 1] : list.size(); };
    std::vector<std::optional<ScannedRecords>> pieces(starts.size());
    local_store::for_each_run(starts.size(), 1, [&](std::size_t piece, std::size_t) {
        pieces[piece] = scan_and_digest(list, starts[piece], limit_of(piece));
    });
    ListRecords records;
    std::size_t at = starts.front();
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
        // A piece that began where no record does is scanned again from where the one before stopped.
        if (!pieces[piece] || starts[piece] != at)
            pieces[piece] = scan_and_digest(list, at, limit_of(piece));
        if (!pieces[piece])
            return std::nullopt;
        std::ranges::move(pieces[piece]->records.spans, std::back_inserter(records.spans));
        std::ranges::move(pieces[piece]->records.digests, std::back_inserter(records.digests));
        at = pieces[piece]->stop;
    }
    return records;
}

json::Text GivenAnswers::reply(std::string_view collection, const std::string& version, const std::string& offered,
                               const json::Text& records)
{
    const std::size_t size = records.text.size();
    auto found =
        size <= remembered_answer_limit
            ? list_records_of(records.text, std::clamp<std::size_t>(size / piece_bytes, 1, local_store::work_threads()))
            : std::nullopt;
    if (!found)
        return versioned_reply(version, records);
    auto digests = std::make_shared<const Digests>(std::move(found->digests));
    auto kept = remember(collection, version, digests, offered);
    if (!kept)
        return versioned_reply(version, records);
    const auto places = places_in(*kept, *digests);
    if (std::ranges::none_of(places, [](std::int64_t place) { return place >= 0; }))
        return versioned_reply(version, records);
    return delta_reply(version, offered, records.text, found->spans, places);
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
