/*
 * Reads zip archives through libzip, for listing their entries or taking the text of a named one.
 * Both ways in first try to open the file plainly, so that a missing or forbidden file is told
 * apart from one that is not an archive. Archive then wraps the handle, finding entries by name
 * and reading them by index up to a limit, and the free functions turn its results into text and
 * messages.
 */
#include "shell_documents/archive.hpp"

#include <zip.h>

#include <fmt/format.h>

#include "shell_documents/byte_order.hpp"
#include "text/utf8.hpp"

namespace shell_documents {
namespace {

constexpr std::uint64_t most_listed_entries = 2000;

// The text is copied out before zip_error_fini, since the string belongs to the error object.
std::string zip_error_text(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// The operating system's own text when the file cannot even be opened.
std::optional<std::string> unopenable(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::error_code(errno, std::generic_category()).message();
    std::fclose(file);
    return std::nullopt;
}

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, EntryCloser>;

}  // namespace

// Frees the handle without writing anything back, which suits an archive opened read-only.
void Archive::Close::operator()(zip* archive) const { zip_discard(archive); }

Read<Archive> Archive::open(const std::filesystem::path& path)
{
    int code = 0;
    // No archive exists to ask after a failure, so the reason comes back as a code.
    zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr)
        return std::unexpected(zip_error_text(code));
    return Archive(archive);
}

std::uint64_t Archive::entry_count() const
{
    zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string Archive::entry_name(std::uint64_t index) const
{
    const char* name = zip_get_name(archive_.get(), index, 0);
    return name == nullptr ? std::string() : text::lossy_utf8(name);
}

std::optional<std::uint64_t> Archive::find(std::string_view name) const
{
    // libzip needs a terminated string, which a string_view does not promise.
    std::string wanted(name);
    zip_int64_t index = zip_name_locate(archive_.get(), wanted.c_str(), ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

std::optional<std::uint64_t> Archive::openable_entry_size(std::uint64_t index) const
{
    // Opening the entry is the test: one that libzip cannot open, for instance for an unsupported
    // compression method, gives none even if its size is known.
    OpenEntry entry(zip_fopen_index(archive_.get(), index, 0));
    zip_stat_t stat;
    if (!entry || zip_stat_index(archive_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
        return std::nullopt;
    return stat.size;
}

Read<std::string> Archive::read(std::uint64_t index, std::size_t limit) const
{
    OpenEntry entry(zip_fopen_index(archive_.get(), index, 0));
    if (!entry)
        return std::unexpected(std::string(zip_strerror(archive_.get())));
    std::string bytes;
    char buffer[8192];
    // Returns at most limit + 1 bytes, the extra one telling the caller that the entry is too
    // long. With a limit of 10000 and full reads, 8192 bytes are kept, then 1809, and the loop
    // ends at 10001. Counting the bytes as they expand avoids relying on the size the archive
    // states.
    while (bytes.size() <= limit) {
        zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
        if (got < 0)
            return std::unexpected(std::string(zip_file_strerror(entry.get())));
        if (got == 0)
            break;
        std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(got), limit + 1 - bytes.size());
        bytes.append(buffer, keep);
    }
    return bytes;
}

Read<Archive> open_document_archive(const std::filesystem::path& path)
{
    if (auto failure = unopenable(path))
        return std::unexpected(*failure);
    auto archive = Archive::open(path);
    if (!archive)
        return std::unexpected(fmt::format("this file is not a readable archive: {}", archive.error()));
    return archive;
}

Read<std::string> read_archive_entry_text(const Archive& archive, std::string_view name)
{
    auto index = archive.find(name);
    if (!index)
        return std::unexpected(fmt::format("could not open {}", name));
    auto bytes = archive.read(*index, most_entry_bytes);
    if (!bytes)
        return std::unexpected(fmt::format("could not read {}: {}", name, bytes.error()));
    // read stops one byte past the limit, so a longer entry is refused here rather than returned
    // cut short.
    if (bytes->size() > most_entry_bytes)
        return std::unexpected(fmt::format("{} expands to more than this can safely read", name));
    return text::lossy_utf8(without_byte_order_mark(std::move(*bytes)));
}

Read<std::string> list_archive_entries(const std::filesystem::path& path)
{
    if (auto failure = unopenable(path))
        return std::unexpected(*failure);
    auto archive = Archive::open(path);
    if (!archive)
        return std::unexpected(fmt::format("this archive could not be read: {}", archive.error()));
    std::uint64_t count = archive->entry_count();
    std::string listing = fmt::format("{} {} in this archive", count, count == 1 ? "entry" : "entries");
    // The cap counts indexes, not printed lines: entries that cannot be opened are skipped but
    // still count in the heading. An archive of 2001 entries looks at the first 2000 and ends with
    // "and 1 more".
    for (std::uint64_t index = 0; index < std::min(count, most_listed_entries); ++index) {
        if (auto size = archive->openable_entry_size(index))
            listing += fmt::format("\n{:>10}  {}", *size, archive->entry_name(index));
    }
    if (count > most_listed_entries)
        listing += fmt::format("\n… and {} more", count - most_listed_entries);
    return listing;
}

}  // namespace shell_documents
