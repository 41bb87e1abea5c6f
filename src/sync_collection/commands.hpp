#pragma once
// The front end's list, save and delete commands of a synced collection, written
// once for every policy; each store module's `commands()` returns
// `sync_collection::collection_commands<Policy...>()` for its collections, so that
// every collection is compiled in its own module. Their
// names come from the policy (see names.hpp):
//   tasks_list            the records, as the front end reads them; within a
//                         short deadline, then from the local state (list_deadline.hpp);
//                         with `unchangedSince`, versioned (list_version.hpp)
//   task_save (`task`)    answers whether the task reached the server (save_reply)
//   task_delete (`id`)    answers null
// A collection whose save or list answers differently takes the entries it
// shares from `list_command`, `save_command` and `delete_command` and adds its own.
#include <cstddef>
#include <expected>
#include <string>
#include <vector>

#include "allocator/thread_cache.hpp"
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "local_store/context.hpp"
#include "local_store/meta.hpp"
#include "local_store/user_store.hpp"
#include "records/events.hpp"
#include "result/try.hpp"
#include "sync_collection/collection.hpp"
#include "sync_collection/list_deadline.hpp"
#include "sync_collection/list_delta.hpp"
#include "sync_collection/list_text.hpp"
#include "sync_collection/list_version.hpp"
#include "sync_collection/services.hpp"
#include "json/read.hpp"
#include "json/text.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

#include <boost/asio/post.hpp>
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
command::TextResult list_reply_of(std::expected<std::vector<typename P::Record>, std::string> records)
{
    return list_reply(TRY(std::move(records)));
}

// The answer from the local state, read through a store and a session of
// their own (the exchange's are in use on the pool), of the same user.
template <CollectionPolicy P>
command::TextResult local_list_reply(const local_store::StoreContext& context, backend_auth::Backend& backend,
                                     const local_store::UserId& user_id, bool v2)
{
    auto run = TRY(backend_auth::Run::begin(context, backend));
    if (run.store.user_id() != user_id)
        return std::unexpected(std::string(local_store::user_changed_text));
    return list_reply_of<P>(SyncedCollection<P>::local_list(call_services<P>(run), v2));
}

// The answers given that an answer which has changed is sent against, when the program keeps them.
inline std::shared_ptr<GivenAnswers> given_answers(const command::AppHandle& app)
{
    return app.state ? app.state->find<GivenAnswers>() : nullptr;
}

// The reply of a list whose caller offered the version of the answer it
// keeps: "unchanged", the records with their version, or the records alone.
template <CollectionPolicy P>
command::TextResult asked_list_reply(const typename P::CallServices& services, bool v2, ListAsk& ask)
{
    auto listed = TRY(SyncedCollection<P>::list_asked(services, v2, ask));
    if (!listed)
        return ask.reply(std::nullopt);
    return ask.reply(TRY(list_reply(*listed)));
}

// The ask of a signed-in list, for a collection whose list can answer "unchanged" signed in.
template <CollectionPolicy P>
std::optional<ListAsk> signed_in_ask(const command::AppHandle& app, std::uint64_t generation,
                                     std::optional<std::string> offered)
{
    if constexpr (SyncedCollection<P>::answers_unchanged_signed_in) {
        if (offered)
            return ListAsk(generation, std::move(*offered), given_answers(app));
    }
    return std::nullopt;
}

// The exchange's list, and its end. An "unchanged" reply goes to the list
// waiting for it, or, once that list has been served meanwhile, the exchange
// goes on to build its answer, to be compared with the one served.
template <CollectionPolicy P>
void finish_exchange(ListExchange& exchange, const typename P::CallServices& services, bool v2,
                     std::optional<ListAsk>& ask)
{
    if constexpr (SyncedCollection<P>::answers_unchanged_signed_in) {
        if (ask) {
            ask->hand_unchanged_to(
                [&exchange](json::Text reply) { return exchange.settle_unchanged(std::move(reply)); });
            auto listed = SyncedCollection<P>::list_asked(services, v2, *ask);
            if (!listed)
                return exchange.finish(std::unexpected(std::move(listed.error())));
            if (!*listed)
                return;
            auto records = list_reply(**listed);
            if (!records)
                return exchange.finish(std::unexpected(std::move(records.error())));
            const std::size_t digest = *ListExchange::digest_of(records);
            return exchange.finish(ask->reply(std::move(*records)), digest);
        }
    }
    exchange.finish(list_reply_of<P>(SyncedCollection<P>::list_in_mode(services, v2)));
}

// The exchange of a list that goes on after the deadline: it always ends
// its exchange, so that the next list of the collection begins another.
template <CollectionPolicy P>
void carry_on(ListDeadline& deadline, ListExchange& exchange, backend_auth::Run& run, const std::string& key, bool v2,
              std::optional<ListAsk> ask)
{
    try {
        finish_exchange<P>(exchange, call_services<P>(run), v2, ask);
    } catch (const std::exception& error) {
        exchange.finish(std::unexpected(fmt::format("{} failed: {}", P::list_command, error.what())));
    } catch (...) {
        exchange.finish(std::unexpected(fmt::format("{} failed", P::list_command)));
    }
    deadline.release(key, P::collection, &exchange);
}

// The run's exchange of the collection, begun on the pool unless one goes on
// for its user already. What it brings is announced only while the run's
// session is still the signed-in one (see list_deadline.hpp).
template <CollectionPolicy P>
ListDeadline::Claim claim_exchange(const std::shared_ptr<ListDeadline>& deadline, const command::AppHandle& app,
                                   std::shared_ptr<backend_auth::Run> run, bool v2,
                                   std::optional<ListAsk> ask = std::nullopt)
{
    std::string key = run->store.user_id().value_or(std::string());
    auto announce = [events = app.events, run] {
        if (events && !run->session.user_changed_since_begin())
            events->emit(
                std::string(records::event_names::workspace_changed),
                json::to_value(records::WorkspaceChangedEvent{std::string(P::collection), std::nullopt, "upsert"}));
    };
    auto claim = deadline->claim(key, P::collection, announce);
    if (claim.began)
        boost::asio::post(deadline->pool(), [deadline, exchange = claim.exchange, run, key = std::move(key), v2,
                                             ask = std::move(ask), stream = ListStream::of_this_thread()]() mutable {
            ListStream::Loading loading(std::move(stream));
            carry_on<P>(*deadline, *exchange, *run, key, v2, std::move(ask));
            allocator::hand_back_thread_cache();
        });
    return claim;
}

// The list within the deadline (see list_deadline.hpp).
template <CollectionPolicy P>
command::TextResult list_within_deadline(std::shared_ptr<ListDeadline> deadline, const command::AppHandle& app,
                                         const local_store::StoreContext& context, backend_auth::Backend& backend,
                                         backend_auth::Run started, std::optional<ListAsk> ask)
{
    const auto due = ListExchange::Clock::now() + deadline->wait();
    const bool v2 = TRY(SyncedCollection<P>::prologue(started.store));
    const local_store::UserId user_id = started.store.user_id();
    auto claim =
        claim_exchange<P>(deadline, app, std::make_shared<backend_auth::Run>(std::move(started)), v2, std::move(ask));
    if (claim.began) {
        if (auto settled = claim.exchange->wait_until(claim.waits_to_end ? std::nullopt : std::optional(due)))
            return std::move(*settled);
    }
    auto served = local_list_reply<P>(context, backend, user_id, v2);
    claim.exchange->served(served ? &*served : nullptr);
    return served;
}

// Begins the collection's exchange before any list asks for it, for the user
// signed in now (nobody: there is nothing to exchange). A list of the same
// user that comes while it goes on is served the local state at once instead
// of waiting out its deadline, and what the exchange brings is announced as
// for any list; a list of anybody else begins its own. The program's start
// begins the tasks' exchange so, as the main window's first list of them
// comes only once its page has loaded.
template <CollectionPolicy P>
void begin_exchange(const command::AppHandle& app)
{
    auto deadline = app.state ? app.state->find<ListDeadline>() : nullptr;
    auto context = app.state ? app.state->find<local_store::StoreContext>() : nullptr;
    auto backend = app.state ? app.state->find<backend_auth::Backend>() : nullptr;
    if (!deadline || !context || !backend)
        return;
    auto run = backend_auth::Run::begin(*context, *backend);
    if (!run || !run->store.user_id())
        return;
    if (auto v2 = SyncedCollection<P>::prologue(run->store))
        (void)claim_exchange<P>(deadline, app, std::make_shared<backend_auth::Run>(std::move(*run)), *v2);
}

template <CollectionPolicy P>
command::TextResult list_all(const command::AppHandle& app, StoreState context, BackendState backend,
                             backend_auth::Run run, std::optional<ListAsk> ask = std::nullopt)
{
    // A collection whose legacy list is its own has no local answer of this kind.
    if constexpr (!P::lists_legacy_itself) {
        if (auto deadline = app.state ? app.state->find<ListDeadline>() : nullptr)
            return list_within_deadline<P>(std::move(deadline), app, *context, *backend, std::move(run),
                                           std::move(ask));
    }
    if constexpr (SyncedCollection<P>::answers_unchanged_signed_in) {
        if (ask)
            return asked_list_reply<P>(call_services<P>(run), TRY(SyncedCollection<P>::prologue(run.store)), *ask);
    }
    return list_reply_of<P>(SyncedCollection<P>::list(call_services<P>(run)));
}

// The version of the answer the run's list would build now from the store
// alone, or nullopt when the answer needs more than the store (see
// list_version.hpp); `generation` is the count of user changes read before the
// run began, so that a change after it leaves this version unmatched for ever.
template <CollectionPolicy P>
std::expected<std::optional<std::string>, std::string> store_alone_version(backend_auth::Run& run,
                                                                           std::uint64_t generation)
{
    if (P::lists_legacy_itself || run.store.user_id())
        return std::nullopt;
    const bool v2 = TRY(SyncedCollection<P>::prologue(run.store));
    if (auto kept = P::fallback_remote(run.store); kept && !kept->empty())
        return std::nullopt;
    const std::int64_t counter = TRY(local_store::read_change_counter(run.store, P::collection));
    return list_version(generation, v2, P::collection, counter);
}

// Signed out, the version is read before the list: a write between the two
// moves the counter, so the next list builds its answer again. Signed in, the
// list takes it itself, after its exchange.
template <CollectionPolicy P>
command::TextResult list_records_once(const command::AppHandle& app, StoreState context, BackendState backend,
                                      std::optional<std::string> unchanged_since, ListStream& stream)
{
    const std::uint64_t generation = backend->user_caches().generation();
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    if (run.store.user_id())
        stream.stop();
    if (!unchanged_since || run.store.user_id()) {
        auto records = TRY(list_all<P>(app, std::move(context), std::move(backend), std::move(run),
                                       signed_in_ask<P>(app, generation, std::move(unchanged_since))));
        stream.join_if_same(records.text, records.text);
        return records;
    }
    const auto version = TRY(store_alone_version<P>(run, generation));
    if (!version)
        return list_all<P>(app, std::move(context), std::move(backend), std::move(run));
    if (*version == *unchanged_since)
        return unchanged_reply(*version);
    const json::Text records = TRY(list_all<P>(app, std::move(context), std::move(backend), std::move(run)));
    const auto given = given_answers(app);
    auto answer =
        given ? given->reply(P::collection, *version, *unchanged_since, records) : versioned_reply(*version, records);
    stream.join_if_same(answer.text, records.text);
    return answer;
}

// A list may go ahead in pieces signed out, and only when its whole answer is
// new to its caller: one that keeps an answer is sent what changed since.
template <CollectionPolicy P>
command::TextResult list_records(const command::AppHandle& app, command::Pieces pieces, StoreState context,
                                 BackendState backend, std::optional<std::string> unchanged_since)
{
    const bool whole = !unchanged_since || unchanged_since->empty();
    auto stream = std::make_shared<ListStream>(whole ? std::move(pieces) : command::Pieces{});
    ListStream::Loading loading(stream);
    return list_records_once<P>(app, std::move(context), std::move(backend), std::move(unchanged_since), *stream);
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
    command::CommandEntry entry =
        command::entry(std::string(P::list_command), command::Execution::async, &list_records<P>, unchanged_since_key);
    entry.answers_unchanged = !P::lists_legacy_itself;
    return entry;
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
