/*
 * Decides whether an incoming write replaces the stored copy, and estimates a client's clock
 * offset from a comma-separated list of samples. Both judges test a missing copy, a tombstone and
 * equal text in that order, and differ only after that: one goes on to weigh stamps, the other
 * stores. The list that add_clock_sample writes is the one clock_offset reads back.
 */
#include "server/workspace/judgement.hpp"

#include <algorithm>
#include <charconv>
#include <deque>
#include <limits>
#include <string_view>

namespace server_workspace {
namespace {

constexpr std::size_t kept_clock_samples = 50;

// A piece that does not start with a number is dropped without an error, so "5,x,7" gives 5 and 7.
std::deque<std::int64_t> read_samples(const std::string& samples)
{
    std::deque<std::int64_t> out;
    std::string_view rest = samples;
    while (!rest.empty()) {
        auto comma = rest.find(',');
        auto piece = rest.substr(0, comma);
        std::int64_t value = 0;
        if (std::from_chars(piece.data(), piece.data() + piece.size(), value).ec == std::errc())
            out.push_back(value);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

}  // namespace

Judgement judge_v2_write(const Incoming& incoming, const std::optional<Stored>& existing)
{
    if (!existing)
        return {Verdict::store};
    const Stored& copy = *existing;
    if (copy.deleted)
        return {incoming.edit_at > copy.deleted_at ? Verdict::store : Verdict::deleted};
    if (incoming.text == copy.text)
        return {Verdict::unchanged};
    if (incoming.base_updated_at && *incoming.base_updated_at != copy.updated_at)
        return {Verdict::stale};
    bool later;
    // An empty writer never counts as the same writer, so two unnamed clients are ordered by edit
    // time.
    if (!incoming.writer.empty() && incoming.writer == copy.writer)
        later = incoming.updated_at >= copy.updated_at;
    else
        later = incoming.edit_at > copy.edit_at;  // an exact tie keeps the first writer's
    if (!later)
        return {Verdict::stale};
    // A later edit can carry a lower raw stamp: at 900 against a copy at 1000 the flag is set, and
    // the caller restamps it 1001.
    return {Verdict::store, incoming.updated_at <= copy.updated_at};
}

Judgement judge_plain_write(const Incoming& incoming, const std::optional<Stored>& existing)
{
    if (!existing)
        return {Verdict::store};
    if (existing->deleted)
        return {incoming.edit_at > existing->deleted_at ? Verdict::store : Verdict::deleted};
    if (incoming.text == existing->text)
        return {Verdict::unchanged};
    return {Verdict::store};
}

std::int64_t clock_offset(const std::string& samples)
{
    auto values = read_samples(samples);
    if (values.empty())
        return 0;
    return *std::max_element(values.begin(), values.end());
}

std::string add_clock_sample(const std::string& samples, std::int64_t sample)
{
    auto values = read_samples(samples);
    values.push_back(sample);
    while (values.size() > kept_clock_samples)
        values.pop_front();
    std::string out;
    for (std::int64_t value : values) {
        if (!out.empty())
            out += ',';
        out += std::to_string(value);
    }
    return out;
}

}  // namespace server_workspace
