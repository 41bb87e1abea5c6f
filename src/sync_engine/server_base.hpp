#pragma once
// What this device last learned of the server's copy of each object, pulled
// or taken by a push: the base that a later merge or conditional write is
// judged against, so that what one side removed is not taken for what the
// other side added, and a write made from an older copy is answered with a
// conflict instead of replacing an edit it never saw. Kept device-local, in
// "<collection>_base": no outbox row, never pushed.
#include "local_store/user_store.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sync_engine {

enum class BaseKept {
    nothing,  // the collection judges without a base
    stamp,  // the copy's `updatedAt` alone (a note's write sends it as its base)
    whole,  // the whole copy (collections that merge three ways)
};

std::string base_collection(std::string_view collection);

// Keeps what `kept` asks of the server's copy as the object's base.
std::expected<void, std::string> remember_base(local_store::UserStore& store, std::string_view collection,
                                               std::string_view object_id, const json::Value& server, BaseKept kept);
std::expected<void, std::string> forget_base(local_store::UserStore& store, std::string_view collection,
                                             std::string_view object_id, BaseKept kept);
// The object's base as kept, or nullopt when none is.
std::expected<std::optional<json::Value>, std::string>
read_base(local_store::UserStore& store, std::string_view collection, std::string_view object_id, BaseKept kept);
// The base's `updatedAt`, when it has one.
std::expected<std::optional<std::int64_t>, std::string>
read_base_stamp(local_store::UserStore& store, std::string_view collection, std::string_view object_id);

}  // namespace sync_engine
