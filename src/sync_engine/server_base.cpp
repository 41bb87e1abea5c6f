/*
 * Keeps, per object, what a collection needs to know of the last server copy: nothing, its
 * `updatedAt` stamp or the whole copy. Bases are device-local objects in a companion collection
 * under the same object id, so they are written and purged separately from the object itself.
 */
#include "sync_engine/server_base.hpp"

#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"

namespace sync_engine {
namespace {

// A copy that is no object, or whose `updatedAt` is missing or not an integer, such as the text
// "500", has no stamp.
std::optional<std::int64_t> stamp_of(const json::Value& copy)
{
    if (!copy.is_object())
        return std::nullopt;
    auto found = copy.find("updatedAt");
    if (found == copy.end() || !found->is_number_integer())
        return std::nullopt;
    return found->get<std::int64_t>();
}

}  // namespace

// The base of an object in "notes" is kept in "notes_base".
std::string base_collection(std::string_view collection) { return std::string(collection) + "_base"; }

std::expected<void, std::string> remember_base(local_store::UserStore& store, std::string_view collection,
                                               std::string_view object_id, const json::Value& server, BaseKept kept)
{
    switch (kept) {
    case BaseKept::nothing:
        return {};
    case BaseKept::stamp: {
        auto stamp = stamp_of(server);
        // An older stamp must not remain, or the next write would claim to start from a copy that
        // has since been replaced.
        if (!stamp)
            return forget_base(store, collection, object_id, kept);
        // Wrapped in an object of the same shape as a full copy, so stamp_of can read it back.
        auto text = TRY(local_store::JsonValuePolicy::serialize(json::Value{{"updatedAt", *stamp}}));
        return local_store::put_device_local_object_text(store, base_collection(collection), object_id, text);
    }
    case BaseKept::whole: {
        auto text = TRY(local_store::JsonValuePolicy::serialize(server));
        return local_store::put_device_local_object_text(store, base_collection(collection), object_id, text);
    }
    }
    return {};
}

std::expected<void, std::string> forget_base(local_store::UserStore& store, std::string_view collection,
                                             std::string_view object_id, BaseKept kept)
{
    if (kept == BaseKept::nothing)
        return {};
    return local_store::purge_object(store, base_collection(collection), object_id);
}

std::expected<std::optional<json::Value>, std::string>
read_base(local_store::UserStore& store, std::string_view collection, std::string_view object_id, BaseKept kept)
{
    if (kept == BaseKept::nothing)
        return std::nullopt;
    return local_store::get_object<local_store::JsonValuePolicy>(store, base_collection(collection), object_id);
}

std::expected<std::optional<std::int64_t>, std::string>
read_base_stamp(local_store::UserStore& store, std::string_view collection, std::string_view object_id)
{
    // The `stamp` argument only gets past the check for `nothing`; a base stored whole would yield
    // its stamp here too.
    auto base = TRY(read_base(store, collection, object_id, BaseKept::stamp));
    if (!base)
        return std::nullopt;
    return stamp_of(*base);
}

}  // namespace sync_engine
