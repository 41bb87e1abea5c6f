// Save dialogs through the desktop portal or GTK's own chooser, whichever
// GtkFileChooserNative finds; never through a shell.
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/file_dialog/file_dialogs.hpp"

namespace platform {
namespace {

// The answers not given yet, each taken out once: by the dialog's response, or by
// settle_pending() when the process ends with the dialog still open.
class PendingAnswers {
public:
    // 0 once settling has begun: the caller answers at once.
    std::uint64_t add(SaveDialogAnswer answer)
    {
        std::lock_guard lock(mutex_);
        if (settled_)
            return 0;
        answers_.emplace(next_id_, std::move(answer));
        // Ids start at 1, which keeps 0 free to mean "not stored".
        return next_id_++;
    }
    // Finding and removing happen under one lock, so of two callers with the same id only one gets
    // the answer. It is returned rather than called here, so the callback runs without the mutex.
    std::optional<SaveDialogAnswer> take(std::uint64_t id)
    {
        std::lock_guard lock(mutex_);
        auto found = answers_.find(id);
        if (found == answers_.end())
            return std::nullopt;
        SaveDialogAnswer answer = std::move(found->second);
        answers_.erase(found);
        return answer;
    }
    std::map<std::uint64_t, SaveDialogAnswer> take_all()
    {
        std::lock_guard lock(mutex_);
        // Set under the same lock that empties the map: an add() running alongside either lands in
        // the returned map or gets 0, and no answer is left behind.
        settled_ = true;
        return std::exchange(answers_, {});
    }

private:
    std::mutex mutex_;
    std::map<std::uint64_t, SaveDialogAnswer> answers_;
    std::uint64_t next_id_ = 1;
    bool settled_ = false;
};

// Heap-allocated carrier that takes the callback through GTK's untyped signal data.
struct PendingSave {
    SaveDialogAnswer answer;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data)
{
    // Takes back ownership of what the show function allocated with `new`, so one response must be
    // the only one for each dialog.
    std::unique_ptr<PendingSave> pending(static_cast<PendingSave*>(data));
    std::optional<std::string> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
        // The returned string is the caller's to free. Null, when the choice has no local path,
        // leaves `chosen` empty and so reads as a cancellation.
        if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            chosen = path;
            g_free(path);
        }
    }
    // A native dialog belongs to its creator, so this drops the reference taken when it was made.
    // It has to follow the reading of the file name.
    g_object_unref(dialog);
    pending->answer(std::move(chosen));
}

void show_folder_dialog(SaveDialogAnswer answer)
{
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
    // Restricts the choice to local files, since the answer is passed on as a plain path.
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new PendingSave{std::move(answer)});
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void add_filter(GtkFileChooser* chooser, const FileFilter& filter)
{
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.label.c_str());
    // Extensions come without the dot, so "csv" becomes the pattern "*.csv".
    for (const std::string& extension : filter.extensions)
        gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    // The chooser takes over the new filter's floating reference, so nothing is released here.
    gtk_file_chooser_add_filter(chooser, gtk_filter);
}

void show_save_dialog(const SaveDialogRequest& request, SaveDialogAnswer answer)
{
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // Makes the chooser ask before an existing file is picked, so the answer carries no sign that
    // the file was there already.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    for (const FileFilter& filter : request.filters)
        add_filter(chooser, filter);
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), new PendingSave{std::move(answer)});
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

class NativeFileDialogs final : public FileDialogs {
public:
    explicit NativeFileDialogs(MainThread& main_thread)
        : main_thread_(main_thread)
    {
    }
    void save(SaveDialogRequest request, SaveDialogAnswer answer) override
    {
        show(std::move(answer),
             [request = std::move(request)](DialogAnswer settle) { show_save_dialog(request, std::move(settle)); });
    }

    void pick_folder(DialogAnswer answer) override { show(std::move(answer), show_folder_dialog); }

    void settle_pending() override
    {
        // take_all() has already emptied the map and released its lock, so a callback may make a
        // new request, which is then cancelled at once. A dialog still on screen that responds
        // later finds its id gone and does nothing.
        for (auto& [id, answer] : pending_->take_all())
            answer(std::nullopt);
    }

private:
    // Keeps the answer until the dialog, shown by `display` on the main thread,
    // settles it, or until settle_pending().
    template <class Display>
    void show(DialogAnswer answer, Display display)
    {
        // Stores a copy, because the original is still needed to cancel at once when add() returns
        // 0.
        std::uint64_t id = pending_->add(answer);
        if (id == 0) {
            answer(std::nullopt);
            return;
        }
        // Captures the shared answers rather than `this`, so posted work and an open dialog can
        // outlive this object. Only the id travels with the dialog; the caller's callback stays in
        // the map, where settle_pending() can reach it.
        main_thread_.post([display = std::move(display), pending = pending_, id] {
            display([pending, id](std::optional<std::string> path) {
                // Empty when settle_pending() got there first; the chosen path is then dropped, as
                // the caller has been answered already.
                if (auto answer = pending->take(id))
                    (*answer)(std::move(path));
            });
        });
    }

    MainThread& main_thread_;
    std::shared_ptr<PendingAnswers> pending_ = std::make_shared<PendingAnswers>();
};

}  // namespace

std::unique_ptr<FileDialogs> native_file_dialogs(MainThread& main_thread)
{
    return std::make_unique<NativeFileDialogs>(main_thread);
}

}  // namespace platform
