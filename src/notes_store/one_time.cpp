/*
 * Keeps one mutex per store path and marker for the life of the process, and turns text into a
 * short hex digest. A caller gets the mutex already locked inside the returned guard and holds
 * that guard until its step is done.
 */
#include "notes_store/one_time.hpp"

#include "local_store/database.hpp"
#include "local_store/random.hpp"
#include "result/try.hpp"

#include <sodium.h>

#include <array>
#include <map>
#include <memory>

namespace notes_store {

std::expected<std::unique_lock<std::mutex>, std::string> lock_one_time_step(const local_store::StoreContext& store,
                                                                            std::string_view marker)
{
    static std::mutex table_mutex;
    static std::map<std::string, std::unique_ptr<std::mutex>, std::less<>> locks;
    auto path = TRY(local_store::local_store_path(store));
    // The newline separates the two parts, so "a" with "bc" and "ab" with "c" get different locks.
    std::string key = path.string() + '\n' + std::string(marker);
    std::mutex* step = nullptr;
    {
        std::lock_guard table(table_mutex);
        auto& slot = locks[key];
        if (!slot)
            slot = std::make_unique<std::mutex>();
        // Entries are never erased, so the pointer outlives the table lock; waiting for a long
        // step then blocks only callers with the same key.
        step = slot.get();
    }
    return std::unique_lock(*step);
}

std::string text_digest(std::string_view text)
{
    local_store::ensure_sodium();
    std::array<unsigned char, 16> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                       nullptr, 0);
    // sodium_bin2hex also writes a terminating NUL: 16 bytes need 33 characters, and pop_back
    // leaves 32.
    std::string hex(digest.size() * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
    hex.pop_back();
    return hex;
}

}  // namespace notes_store
