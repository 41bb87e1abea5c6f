#pragma once
// The front end's list, save and delete commands of a synced collection, written
// once for every policy; each store module's `commands()` returns
// `sync_collection::collection_commands<Policy...>()` for its collections, so that
// every collection is compiled in its own module. Their
// names come from the policy (see names.hpp):
//   tasks_list            the records, as the front end reads them
//   task_save (`task`)    answers whether the task reached the server (save_reply)
//   task_delete (`id`)    answers null
// A collection whose save or list answers differently takes the entries it
// shares from `list_command`, `save_command` and `delete_command` and adds its own.
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sync_collection/collection.hpp"
#include "sync_collection/list_text.hpp"
#include "sync_collection/services.hpp"
#include "json/read.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace sync_collection {

// A list as the front end receives it: an array of records in their written
// form, written straight to text (keys in declaration order). A tree of
// thousands of records would cost several times the writing. A caller that
// knows roughly how long the text will be (records of very different sizes)
// passes that; otherwise it is sized from the first records.
template <class Record>
std::expected<json::Text, std::string> list_reply(const std::vector<Record>& records, std::size_t expected_size = 0)
{
    if (records.size() >= parallel_reply_records)
        return list_text_in_parallel(records);
    json::Text reply;
    reply.text += '[';
    append_records(reply.text, records, 0, records.size(), expected_size);
    reply.text += ']';
    return reply;
}

using StoreState = command::State<local_store::StoreContext>;
using BackendState = command::State<backend_auth::Backend>;

// What the policy's flows work with, made from the run's store and session.
template <CollectionPolicy P>
typename P::CallServices call_services(backend_auth::Run& run)
{
    return typename P::CallServices(services_of(run));
}

template <CollectionPolicy P>
command::TextResult list_records(StoreState context, BackendState backend)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    return list_reply(TRY(SyncedCollection<P>::list(call_services<P>(run))));
}

template <CollectionPolicy P>
command::CommandResult save_record(StoreState context, BackendState backend, typename P::Record record)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    const std::string id = record.id;
    TRY(SyncedCollection<P>::save(call_services<P>(run), std::move(record)));
    return save_reply(TRY(unpushed_ids(run.store, P::collection, P::push_queue)), id);
}

// A collection whose save takes the record as a plain JSON value declares
// `id_label`: the id is checked first ("deck is missing a string id"), then the
// record is read ("invalid deck: ..."), before anything is stored.
template <class P>
concept SavesPlainJson = requires
{
    std::string_view(P::id_label);
};

template <CollectionPolicy P>
command::CommandResult save_json_record(StoreState store, BackendState backend, json::Value value)
{
    TRY(extract_record_id(value, P::id_label));
    auto record = json::read_value<typename P::Record>(value);
    if (!record)
        return std::unexpected(fmt::format("invalid {}: {}", P::id_label, record.error()));
    return save_record<P>(std::move(store), std::move(backend), std::move(*record));
}

template <CollectionPolicy P>
command::CommandResult delete_record(StoreState context, BackendState backend, std::string id)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    TRY(SyncedCollection<P>::remove(call_services<P>(run), id));
    return json::Value(nullptr);
}

template <CollectionPolicy P>
command::CommandEntry list_command()
{
    return command::entry(std::string(P::list_command), command::Execution::async, &list_records<P>);
}

template <CollectionPolicy P>
command::CommandEntry save_command()
{
    if constexpr (SavesPlainJson<P>)
        return command::entry(std::string(P::save_command), command::Execution::async, &save_json_record<P>,
                              P::record_key);
    else
        return command::entry(std::string(P::save_command), command::Execution::async, &save_record<P>, P::record_key);
}

template <CollectionPolicy P>
command::CommandEntry delete_command()
{
    return command::entry(std::string(P::delete_command), command::Execution::async, &delete_record<P>, "id");
}

// The list, save and delete entries of each collection named, in that order.
template <CollectionPolicy... Ps>
std::vector<command::CommandEntry> collection_commands()
{
    std::vector<command::CommandEntry> entries;
    (entries.insert(entries.end(), {list_command<Ps>(), save_command<Ps>(), delete_command<Ps>()}), ...);
    return entries;
}

}  // namespace sync_collection
