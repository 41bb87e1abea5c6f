/*
 * Builds the version string of a list and the JSON replies that carry it. A `ListAsk` runs in
 * order: `settle` stores the collection and version, `hand_over_unchanged` may answer early, and
 * `reply` picks its form from that stored state. `hand_over_unchanged` reads the version
 * unchecked, so `settle` must come first.
 */
#include "sync_collection/list_version.hpp"

#include <random>

#include <fmt/format.h>

#include "sync_collection/list_delta.hpp"
#include "json/write.hpp"

namespace sync_collection {
namespace {

// A version from another run of the program names another process.
std::uint64_t process_nonce()
{
    // Drawn once, on first use; later calls in the same run read the same value.
    static const std::uint64_t nonce = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) | device();
    }();
    return nonce;
}

// Leaves the object open: the caller appends the remaining keys and the closing brace.
std::string version_field(const std::string& version)
{
    std::string text = R"({"version":)";
    json::append_text(text, version);
    return text;
}

}  // namespace

std::string list_version(std::uint64_t user_generation, bool v2, std::string_view collection, std::int64_t counter,
                         std::string_view basis)
{
    std::string version =
        fmt::format("{:016x}.{}.{}.{}.{}", process_nonce(), user_generation, v2 ? "v2" : "legacy", collection, counter);
    if (!basis.empty())
        fmt::format_to(std::back_inserter(version), ".{}", basis);
    return version;
}

json::Text unchanged_reply(const std::string& version) { return {version_field(version) + R"(,"unchanged":true})"}; }

json::Text versioned_reply(const std::string& version, const json::Text& records)
{
    json::Text reply{version_field(version)};
    // The 16 spare bytes cover the 11 of the `records` key and the closing brace.
    reply.text.reserve(reply.text.size() + records.text.size() + 16);
    reply.text += R"(,"records":)";
    reply.text += records.text;
    reply.text += '}';
    return reply;
}

bool ListAsk::settle(bool v2, std::string_view collection, std::int64_t counter, std::string_view basis)
{
    collection_ = collection;
    version_ = list_version(generation_, v2, collection, counter, basis);
    return *version_ == offered_;
}

// With no taker set this answers true and hands nothing over; `reply` with nullopt then yields the
// unchanged text.
bool ListAsk::hand_over_unchanged() { return !take_ || take_(unchanged_reply(*version_)); }

json::Text ListAsk::reply(std::optional<json::Text> records) const
{
    if (!records)
        return unchanged_reply(*version_);
    // Without a `settle` there is no version to offer, so the records go out bare.
    if (!version_)
        return std::move(*records);
    if (given_)
        return given_->reply(collection_, *version_, offered_, *records);
    return versioned_reply(*version_, *records);
}

}  // namespace sync_collection
