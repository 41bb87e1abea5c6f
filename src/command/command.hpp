#pragma once
// A command table entry: a name, where the body runs, and the body bound to the
// invocation.
//
// Every module offers its commands in one shape: `<module>/commands.hpp` declares
// `std::vector<command::CommandEntry> commands();` (and `shell_service_commands()` for
// the shell's own "plugin:" names) in the module's namespace, `<module>/commands.cpp`
// in the module's own library defines it, and the application's command table
// (src/app/command_table.cpp) lists it in one line. A synced collection's entries come
// from `sync_collection::collection_commands<Policy>()`.
//
// A body is a plain function returning std::expected<json::Value, std::string>
// (CommandResult), or, when its reply is large, the reply already written as JSON
// text (TextResult), which goes to the page unchanged. Its parameters are resolved
// in order from the invocation:
//   const AppHandle&       the running application
//   CallingWindow          the window whose page made the call
//   State<T>               the managed object of type T
//   Pieces                 where the answer may go ahead in pieces (platform::AnswerPieces)
//   std::optional<U>       an optional JSON argument (absent or null: empty)
//   anything else          a required JSON argument
// The JSON keys are given after the body, one per JSON parameter, in order:
//   command::entry("open_external", Execution::sync, &open_external, "url")
//
// A body that waits on something outside (a process, a socket) answers later
// instead: it takes an `Answer` first, returns nothing, and calls the answer
// exactly once, from any thread, when it has the result. It starts on the
// worker pool and gives the worker back at once (command::later_entry).
#include <array>
#include <concepts>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "command/app_handle.hpp"
#include "command/read_argument.hpp"
#include "platform/desktop/bridge.hpp"
#include "json/text.hpp"
#include "json/value.hpp"

namespace command {

using CommandResult = std::expected<json::Value, std::string>;
using TextResult = std::expected<json::Text, std::string>;
// What an entry answers, whichever kind its body returns.
using CommandReply = std::expected<platform::Reply, std::string>;

template <class R>
concept BodyResult = std::same_as<R, CommandResult> || std::same_as<R, TextResult>;

enum class Execution { sync, async };

struct CallingWindow {
    std::string label;
};

// Where a body may send its answer ahead in pieces; empty when the caller takes none.
struct Pieces {
    std::shared_ptr<platform::AnswerPieces> sink;
};

template <class T>
struct State {
    using element_type = T;
    std::shared_ptr<T> object;
    T* operator->() const { return object.get(); }
    T& operator*() const { return *object; }
};

struct CallContext {
    std::string_view command;
    const json::Value& args;
    std::string_view window;
    const AppHandle& app;
    std::shared_ptr<platform::AnswerPieces> pieces = nullptr;
};

// Called exactly once with a later body's reply.
using Answer = std::function<void(CommandReply)>;

struct CommandEntry {
    std::string name;
    Execution execution = Execution::async;
    std::function<CommandReply(const CallContext&)> run;
    // Set for a body that answers later; `run` then waits for that answer, for
    // callers that have no answer to give.
    std::function<void(const CallContext&, Answer)> start;
    // A list that answers "unchanged" to the version of its last answer that
    // the page offers (sync_collection/list_version.hpp).
    bool answers_unchanged = false;
};

// Starts `start` and waits for its answer.
CommandReply wait_for_answer(const std::function<void(const CallContext&, Answer)>& start, const CallContext& call);

std::string missing_key_error(std::string_view command, std::string_view key);
std::string invalid_args_error(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_state_error(std::string_view command, std::string_view type_name);

namespace binding {

template <class T>
struct is_optional : std::false_type {
};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {
};
template <class T>
struct is_state : std::false_type {
};
template <class T>
struct is_state<State<T>> : std::true_type {
};

template <class P>
using Bare = std::remove_cvref_t<P>;

template <class P>
constexpr bool is_json_param = !std::is_same_v<Bare<P>, AppHandle> && !std::is_same_v<Bare<P>, CallingWindow> &&
                               !std::is_same_v<Bare<P>, Pieces> && !is_state<Bare<P>>::value;

template <class... P>
constexpr std::size_t json_param_count = (std::size_t{0} + ... + (is_json_param<P> ? 1 : 0));

// Index among the JSON parameters of the parameter at position I.
template <std::size_t I, class... P>
constexpr std::size_t json_index()
{
    constexpr bool flags[] = {is_json_param<P>..., false};
    std::size_t index = 0;
    for (std::size_t i = 0; i < I; ++i)
        index += flags[i] ? 1 : 0;
    return index;
}

template <class T>
std::expected<T, std::string> read_json(const CallContext& call, std::string_view key)
{
    auto found = call.args.is_object() ? call.args.find(key) : call.args.end();
    bool absent = !call.args.is_object() || found == call.args.end();
    if constexpr (is_optional<T>::value) {
        if (absent || found->is_null())
            return T{};
        auto value = read_argument<typename T::value_type>(*found);
        if (!value)
            return std::unexpected(invalid_args_error(call.command, key, value.error()));
        return T{std::move(*value)};
    } else {
        if (absent)
            return std::unexpected(missing_key_error(call.command, key));
        auto value = read_argument<T>(*found);
        if (!value)
            return std::unexpected(invalid_args_error(call.command, key, value.error()));
        return std::move(*value);
    }
}

template <class P, std::size_t N>
std::expected<Bare<P>, std::string> resolve(const CallContext& call, const std::array<std::string_view, N>& keys,
                                            std::size_t json_position)
{
    using T = Bare<P>;
    if constexpr (std::is_same_v<T, AppHandle>) {
        return call.app;
    } else if constexpr (std::is_same_v<T, CallingWindow>) {
        return CallingWindow{std::string(call.window)};
    } else if constexpr (std::is_same_v<T, Pieces>) {
        return Pieces{call.pieces};
    } else if constexpr (is_state<T>::value) {
        using Object = typename T::element_type;
        auto object = call.app.state ? call.app.state->find<Object>() : nullptr;
        if (!object)
            return std::unexpected(missing_state_error(call.command, readable_type_name(typeid(Object))));
        return T{std::move(object)};
    } else {
        return read_json<T>(call, keys[json_position]);
    }
}

template <class P, std::size_t JsonIndex, std::size_t N>
bool resolve_into(std::optional<Bare<P>>& slot, const CallContext& call, const std::array<std::string_view, N>& keys,
                  std::string& error)
{
    auto value = resolve<P>(call, keys, JsonIndex);
    if (!value) {
        error = std::move(value.error());
        return false;
    }
    slot.emplace(std::move(*value));
    return true;
}

// Resolves the parameters in order; the first that fails answers the call and the
// body does not run.
template <class... P, std::size_t N, std::size_t... I>
std::expected<std::tuple<Bare<P>...>, std::string> resolve_all(const std::array<std::string_view, N>& keys,
                                                               const CallContext& call, std::index_sequence<I...>)
{
    std::tuple<std::optional<Bare<P>>...> values;
    std::string error;
    bool resolved = (resolve_into<P, json_index<I, P...>()>(std::get<I>(values), call, keys, error) && ...);
    if (!resolved)
        return std::unexpected(std::move(error));
    return std::tuple<Bare<P>...>(std::move(*std::get<I>(values))...);
}

template <class R, class... P, std::size_t N>
R call_body(R (*body)(P...), const std::array<std::string_view, N>& keys, const CallContext& call)
{
    auto values = resolve_all<P...>(keys, call, std::index_sequence_for<P...>{});
    if (!values)
        return std::unexpected(std::move(values.error()));
    return std::apply([body](auto&&... value) { return body(std::move(value)...); }, std::move(*values));
}

}  // namespace binding

template <BodyResult R, class... P, class... Keys>
CommandEntry entry(std::string name, Execution execution, R (*body)(P...), Keys... keys)
{
    static_assert(sizeof...(Keys) == binding::json_param_count<P...>,
                  "give exactly one JSON key per JSON parameter of the body, in order");
    // The keys are viewed, not copied: literals or constants of the program.
    static_assert((std::is_convertible_v<Keys, std::string_view> && ...), "JSON keys are texts");
    std::array<std::string_view, sizeof...(Keys)> key_list{std::string_view(keys)...};
    auto run = [body, key_list](const CallContext& call) -> CommandReply {
        return binding::call_body(body, key_list, call);
    };
    return {std::move(name), execution, std::move(run), nullptr};
}

template <class... P, class... Keys>
CommandEntry later_entry(std::string name, void (*body)(Answer, P...), Keys... keys)
{
    static_assert(sizeof...(Keys) == binding::json_param_count<P...>,
                  "give exactly one JSON key per JSON parameter of the body, in order");
    static_assert((std::is_convertible_v<Keys, std::string_view> && ...), "JSON keys are texts");
    std::array<std::string_view, sizeof...(Keys)> key_list{std::string_view(keys)...};
    CommandEntry made{std::move(name), Execution::async, nullptr, nullptr};
    made.start = [body, key_list](const CallContext& call, Answer answer) {
        auto values = binding::resolve_all<P...>(key_list, call, std::index_sequence_for<P...>{});
        if (!values)
            return answer(std::unexpected(std::move(values.error())));
        std::apply([&](auto&&... value) { body(std::move(answer), std::move(value)...); }, std::move(*values));
    };
    made.run = [start = made.start](const CallContext& call) { return wait_for_answer(start, call); };
    return made;
}

}  // namespace command
