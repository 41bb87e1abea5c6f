#include "conversations_store/conversations.hpp"

#include "local_store/meta.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "sync_collection/services.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>

namespace conversations_store {
namespace {

// The fingerprint of the damaged file last reported, so that it is reported once.
constexpr std::string_view damaged_file_key = "migration.conversations_json.damaged";

std::expected<std::string, std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected(fmt::format("cannot open {}", path.string()));
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        return std::unexpected(fmt::format("cannot read {}", path.string()));
    return text;
}

// One warning per damaged content; the file itself is never touched.
std::expected<void, std::string> report_damaged_once(local_store::UserStore& store, std::string_view text,
                                                     std::string_view reason)
{
    auto& connection = store.connection();
    const auto print = fmt::format("{}:{:016x}", text.size(), std::hash<std::string_view>{}(text));
    auto reported = TRY(local_store::get_sync_meta(connection, damaged_file_key));
    if (reported && *reported == print)
        return {};
    std::fprintf(stderr, "Warning: %s was left as it is and not imported: parse store: %s\n",
                 std::string(legacy_file_name).c_str(), std::string(reason).c_str());
    return local_store::set_sync_meta(connection, damaged_file_key, print);
}

}  // namespace

std::expected<void, std::string> migrate_conversations_json(local_store::UserStore& store)
{
    if (TRY(local_store::has_sync_meta_key(store, migration_marker)))
        return {};
    // Two first calls at once would copy the file twice.
    const auto serialised = sync_collection::lock_import(store, migration_marker);
    if (TRY(local_store::has_sync_meta_key(store, migration_marker)))
        return {};
    std::error_code error;
    std::filesystem::create_directories(store.context().data_folder, error);
    if (error)
        return std::unexpected(error.message());
    const auto path = store.context().data_folder / legacy_file_name;
    if (std::filesystem::exists(path, error)) {
        auto text = TRY(read_file(path));
        if (!text::is_valid_utf8(text))
            return report_damaged_once(store, text, "stream did not contain valid UTF-8");
        if (!text::is_blank(text)) {
            auto parsed = json::read_text<records::LegacyConversationsFile>(text);
            if (!parsed)
                return report_damaged_once(store, text, parsed.error());
            for (const auto& conversation : parsed->conversations)
                TRY(local_store::put_object<ConversationsPolicy>(store, ConversationsPolicy::collection,
                                                                 conversation.id, conversation));
        }
    }
    return local_store::set_sync_meta_flag(store, migration_marker);
}

}  // namespace conversations_store
