#pragma once
// ZIP archives as the document readers see them: opened read-only, entries
// looked up by their exact name, and every entry read through a size limit, so
// that a small archive that expands to a huge entry is stopped early.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct zip;

namespace shell_documents {

// An error is the sentence that says what went wrong.
template <typename T>
using Read = std::expected<T, std::string>;

inline constexpr std::size_t most_entry_bytes = std::size_t{32} << 20;

class Archive {
public:
    // The error is libzip's own text for why the file is not a readable archive.
    static Read<Archive> open(const std::filesystem::path& path);

    std::uint64_t entry_count() const;
    std::string entry_name(std::uint64_t index) const;
    std::optional<std::uint64_t> find(std::string_view name) const;

    // The uncompressed size when the entry can be opened; none for an entry
    // that cannot (an encrypted one, say).
    std::optional<std::uint64_t> openable_entry_size(std::uint64_t index) const;

    // At most `limit` + 1 bytes of the entry, decompressed.
    Read<std::string> read(std::uint64_t index, std::size_t limit) const;

private:
    struct Close {
        void operator()(zip* archive) const;
    };
    explicit Archive(zip* archive)
        : archive_(archive)
    {
    }
    std::unique_ptr<zip, Close> archive_;
};

// The archive of an Office document; refused with "this file is not a
// readable archive: {}".
Read<Archive> open_document_archive(const std::filesystem::path& path);

// The entry's text in UTF-8 (UTF-16 after a byte-order mark transcoded, invalid
// UTF-8 replaced), refused past 32 MiB.
Read<std::string> read_archive_entry_text(const Archive& archive, std::string_view name);

// "N entries in this archive", then each entry's size and name, 2,000 at most.
Read<std::string> list_archive_entries(const std::filesystem::path& path);

}  // namespace shell_documents
