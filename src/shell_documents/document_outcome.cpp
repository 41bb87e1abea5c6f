/*
 * Names the kinds of document for messages and sorts files by their first bytes. The signature
 * check opens the file, reads up to 8 bytes and closes it again before comparing, so no descriptor
 * outlives the call.
 */
#include "shell_documents/document_outcome.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace shell_documents {

std::string_view document_kind_name(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::pdf:
        return "PDF";
    case DocumentKind::word:
        return "Word document";
    case DocumentKind::power_point:
        return "PowerPoint presentation";
    case DocumentKind::spreadsheet:
        return "spreadsheet";
    case DocumentKind::zip_archive:
        return "zip archive";
    }
    return "document";
}

std::optional<Signature> read_signature(const std::filesystem::path& path)
{
    // Without waiting: a pipe or a device in the folder must not hold the caller.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat metadata { };
    std::array<char, 8> bytes{};
    // A failed `fstat` or anything but a regular file counts as zero bytes read, which the length
    // check below turns into no signature.
    ssize_t got = ::fstat(fd, &metadata) == 0 && S_ISREG(metadata.st_mode) ? ::read(fd, bytes.data(), bytes.size()) : 0;
    ::close(fd);
    std::string_view head(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (head.size() < 4)
        return std::nullopt;
    if (head.starts_with("%PDF-"))
        return Signature::pdf;
    // The second form is the end record that an archive without entries starts with.
    if (head.starts_with(std::string_view("PK\x03\x04", 4)) || head.starts_with(std::string_view("PK\x05\x06", 4)))
        return Signature::zip;
    return std::nullopt;
}

}  // namespace shell_documents
