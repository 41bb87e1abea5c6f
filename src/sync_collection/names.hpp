#pragma once
// The names a synced collection takes from its collection name, where they follow
// the common pattern. For "taskOverlays":
//   legacy push queue     "task_overlays_pending_push"
//   import marker         "backend_import.task_overlays.workspace.v1" (the version
//                         is the policy's)
//   commands              "task_overlays_list", "task_overlay_save" (argument
//                         "overlay"), "task_overlay_delete" (argument "id")
// The record's argument is the last word of the singular name. A policy whose
// names differ declares its own in place of these.
#include <cstddef>
#include <string_view>

#include "records/collections.hpp"
#include "text/fixed_text.hpp"

namespace sync_collection {

// "categories" is "category", "zones" is "zone".
constexpr std::size_t singular_size(std::string_view plural)
{
    return plural.ends_with("ies") ? plural.size() - 2 : plural.size() - 1;
}

template <std::size_t N>
constexpr text::FixedText<N> singular(std::string_view plural)
{
    text::FixedText<N> out = text::fixed<N>(plural);
    if (plural.ends_with("ies"))
        out.chars[N - 1] = 'y';
    return out;
}

constexpr std::string_view last_word(std::string_view snake) { return snake.substr(snake.rfind('_') + 1); }

template <std::string_view const& Collection, int ImportVersion>
struct CollectionNames {
    static_assert(!Collection.empty(), "the record is not a collection record (records/collections.hpp)");
    static_assert(ImportVersion >= 1 && ImportVersion <= 9);

    static constexpr std::string_view collection = Collection;

    static constexpr auto snake_text = text::snake_case<text::snake_case_size(Collection)>(Collection);
    static constexpr auto singular_text = singular<singular_size(snake_text.view())>(snake_text.view());
    static constexpr auto push_queue_text = snake_text + text::fixed("_pending_push");
    static constexpr auto import_marker_text = text::fixed("backend_import.") + snake_text +
                                               text::fixed(".workspace.v") +
                                               text::FixedText<1>{{static_cast<char>('0' + ImportVersion)}};
    static constexpr auto list_command_text = snake_text + text::fixed("_list");
    static constexpr auto save_command_text = singular_text + text::fixed("_save");
    static constexpr auto delete_command_text = singular_text + text::fixed("_delete");
    static constexpr auto record_key_text =
        text::fixed<last_word(singular_text.view()).size()>(last_word(singular_text.view()));

    static constexpr std::string_view push_queue = push_queue_text.view();
    static constexpr std::string_view import_marker = import_marker_text.view();
    static constexpr std::string_view list_command = list_command_text.view();
    static constexpr std::string_view save_command = save_command_text.view();
    static constexpr std::string_view delete_command = delete_command_text.view();
    static constexpr std::string_view record_key = record_key_text.view();
};

}  // namespace sync_collection
