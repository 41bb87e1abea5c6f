#include "granted_folders/grants.hpp"

#include <algorithm>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "clock/now_millis.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "platform/user_folders/user_folders.hpp"
#include "result/try.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

namespace granted_folders {

using Policy = local_store::DeclaredRecordPolicy<GrantedRoot>;
using shell_jail::is_within_folder;

namespace {

// Two grants made at once would otherwise choose the same alias.
std::mutex grant_mutex;

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b)
{
    return is_within_folder(a, b) && is_within_folder(b, a);
}

bool is_ascii_alphanumeric(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

std::string choose_alias(const std::vector<GrantedRoot>& grants, const std::string& base)
{
    auto taken = [&](const std::string& alias) {
        return std::any_of(grants.begin(), grants.end(), [&](const GrantedRoot& g) { return g.alias == alias; });
    };
    if (!taken(base))
        return base;
    for (int number = 2; number <= 999; ++number)
        if (std::string alias = fmt::format("{}-{}", base, number); !taken(alias))
            return alias;
    return fmt::format("{}-{}", base, clock_time::now_millis());
}

}  // namespace

shell_jail::ProtectedPlaces protected_places(const local_store::StoreContext& context)
{
    shell_jail::ProtectedPlaces places;
    if (auto home = platform::home_folder())
        places.home = *home;
    places.data_folder = context.data_folder;
    return places;
}

std::string base_alias(const std::filesystem::path& folder)
{
    std::string name = text::unicode_lower(text::lossy_utf8(folder.filename().native()));
    std::string alias;
    for (std::size_t at = 0; at < name.size();) {
        auto c = text::decode_utf8_at(name, at);
        char32_t value = c ? c->value : U'\uFFFD';
        alias += is_ascii_alphanumeric(value) ? static_cast<char>(value) : '-';
        at += c ? c->length : 1;
    }
    std::size_t first = alias.find_first_not_of('-');
    if (first == std::string::npos)
        return "folder";
    return alias.substr(first, alias.find_last_not_of('-') - first + 1);
}

std::expected<std::vector<GrantedRoot>, std::string> list_grants(local_store::UserStore& store)
{
    auto grants = TRY(local_store::load_collection<Policy>(store, grants_collection));
    std::sort(grants.begin(), grants.end(), [](const auto& a, const auto& b) { return a.alias < b.alias; });
    return grants;
}

std::expected<GrantedRoot, std::string> grant_folder(local_store::UserStore& store, const std::filesystem::path& picked,
                                                     const shell_jail::ProtectedPlaces& places)
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(picked, error);
    if (error)
        return std::unexpected(fmt::format("that folder could not be opened: {}", error.message()));
    TRY(shell_jail::check_folder_grantable(folder, places));
    std::lock_guard lock(grant_mutex);
    auto grants = TRY(list_grants(store));
    for (const GrantedRoot& grant : grants)
        if (same_folder(grant.path, folder))
            return grant;
    GrantedRoot grant{choose_alias(grants, base_alias(folder)), text::lossy_utf8(folder.native()),
                      clock_time::now_millis()};
    TRY(local_store::put_device_local_object<Policy>(store, grants_collection, grant.alias, grant));
    return grant;
}

std::expected<std::filesystem::path, std::string>
resolve_granted_root(local_store::UserStore& store, std::string_view alias, const shell_jail::ProtectedPlaces& places)
{
    auto grants = TRY(list_grants(store));
    auto found = std::find_if(grants.begin(), grants.end(), [&](const GrantedRoot& g) { return g.alias == alias; });
    if (found == grants.end())
        return std::unexpected(fmt::format("`{}` is not a folder you have granted", alias));
    std::error_code error;
    std::filesystem::path folder = std::filesystem::canonical(found->path, error);
    if (error)
        return std::unexpected(fmt::format("`{}` is no longer where it was when you granted it", alias));
    TRY(shell_jail::check_folder_grantable(folder, places));
    if (!same_folder(folder, found->path))
        return std::unexpected(fmt::format("`{}` now points somewhere else than when you granted it", alias));
    return folder;
}

std::expected<void, std::string> revoke_grant(local_store::UserStore& store, std::string_view alias)
{
    return local_store::purge_object(store, grants_collection, alias);
}

}  // namespace granted_folders
