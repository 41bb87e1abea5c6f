#include "tasks_store/first_screen.hpp"

#include "local_store/context.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/user_store.hpp"
#include "result/try.hpp"
#include "sync_collection/list_deadline.hpp"
#include "tasks_store/tasks.hpp"
#include "json/form.hpp"

namespace tasks_store {
namespace {

// The store alone, with no session: nothing here reaches the server, and a start's list,
// asked for at the same moment, reads the session itself.
using StoreState = command::State<local_store::StoreContext>;

constexpr std::string_view screen_collection = "tasks_first_screen";
constexpr std::string_view screen_object_id = "main";

struct KeptScreen {
    std::int64_t tasksCounter = 0;
    json::Value screen{};

    static constexpr auto json_form =
        json::record<KeptScreen>("KeptScreen", json::required("tasksCounter", &KeptScreen::tasksCounter),
                                 json::required("screen", &KeptScreen::screen));
};

using KeptScreenPolicy = local_store::DeclaredRecordPolicy<KeptScreen>;

std::expected<std::int64_t, std::string> tasks_counter(local_store::UserStore& store)
{
    return local_store::read_change_counter(store, TasksPolicy::collection);
}

command::CommandResult first_screen(StoreState context)
{
    auto store = TRY(local_store::UserStore::open(*context));
    auto kept = TRY(local_store::get_object<KeptScreenPolicy>(store, screen_collection, screen_object_id));
    if (!kept || kept->tasksCounter != TRY(tasks_counter(store)))
        return json::Value(nullptr);
    return std::move(kept->screen);
}

// While the tasks are being exchanged with the server, the store may hold rows the page
// has not been given yet, and a screen kept then could stand for rows it lacks.
bool exchange_unsettled(const command::AppHandle& app, const local_store::UserStore& store)
{
    auto deadline = app.state ? app.state->find<sync_collection::ListDeadline>() : nullptr;
    return deadline && store.user_id() && deadline->unsettled(*store.user_id(), TasksPolicy::collection);
}

// Answers whether the screen was kept.
command::CommandResult keep_first_screen(const command::AppHandle& app, StoreState context, json::Value screen)
{
    if (!screen.is_object())
        return std::unexpected(std::string("The first screen to keep is not an object"));
    auto store = TRY(local_store::UserStore::open(*context));
    if (exchange_unsettled(app, store))
        return json::Value(false);
    const KeptScreen kept{TRY(tasks_counter(store)), std::move(screen)};
    // Most starts keep again what the last one kept: that costs no write, and leaves the
    // next start no write to wait out.
    if (auto stored = TRY(local_store::get_object<KeptScreenPolicy>(store, screen_collection, screen_object_id));
        stored && stored->tasksCounter == kept.tasksCounter && stored->screen == kept.screen)
        return json::Value(true);
    const std::string text = TRY(KeptScreenPolicy::serialize(kept));
    if (text.size() > max_first_screen_text)
        return std::unexpected(std::string("The first screen to keep is too long"));
    TRY(local_store::put_device_local_object_text(store, screen_collection, screen_object_id, text));
    return json::Value(true);
}

}  // namespace

std::vector<command::CommandEntry> first_screen_commands()
{
    using command::Execution;
    return {
        command::entry("tasks_first_screen", Execution::async, &first_screen),
        command::entry("tasks_first_screen_keep", Execution::async, &keep_first_screen, "screen"),
    };
}

}  // namespace tasks_store
