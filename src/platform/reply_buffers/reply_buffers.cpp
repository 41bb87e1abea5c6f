/*
 * Lends out sealed memfd mappings that hold one text at a time. fill picks a buffer that is not
 * lent, or makes one, copies the text in and marks it lent; give_back finds it by id and either
 * opens it to reuse or frees it; release_unused drops those idle since a given time. The lease
 * carries a duplicate descriptor, while the buffer's own descriptor and mapping stay here. Buffer
 * has no destructor that closes them, so free must run before an element leaves buffers_.
 */
#include "platform/reply_buffers/reply_buffers.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// Room to grow: a list answered again after a few more records still fits.
std::size_t capacity_for(std::size_t size)
{
    constexpr std::size_t step = 1024 * 1024;
    // An eighth is added and the sum rounded up to whole MiB: 1,000,000 bytes become 1,125,000,
    // then 2 MiB. The minimum of 1 keeps an empty text from asking for a zero-length mapping,
    // which mmap refuses.
    std::size_t wanted = std::max<std::size_t>(size + size / 8, 1);
    return (wanted + step - 1) / step * step;
}

std::string failure(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

ReplyBuffers::~ReplyBuffers()
{
    for (Buffer& buffer : buffers_)
        free(buffer);
}

std::expected<ReplyBuffers::Buffer, std::string> ReplyBuffers::make(std::size_t capacity)
{
    Buffer buffer;
    buffer.descriptor = memfd_create("zintra-reply", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (buffer.descriptor < 0)
        return std::unexpected(failure("cannot make a reply buffer"));
    buffer.capacity = capacity;
    // The receiver can neither shrink the buffer under the program's copy nor seal it
    // against writing.
    if (ftruncate(buffer.descriptor, static_cast<off_t>(capacity)) != 0 ||
        fcntl(buffer.descriptor, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
        // The error text is taken before free, whose close may change errno.
        std::string error = failure("cannot size a reply buffer");
        free(buffer);
        return std::unexpected(error);
    }
    // MAP_POPULATE faults the pages in here, so that the first copy need not.
    void* memory = mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, buffer.descriptor, 0);
    if (memory == MAP_FAILED) {
        std::string error = failure("cannot map a reply buffer");
        free(buffer);
        return std::unexpected(error);
    }
    buffer.memory = static_cast<char*>(memory);
    return buffer;
}

void ReplyBuffers::free(Buffer& buffer)
{
    if (buffer.memory)
        munmap(buffer.memory, buffer.capacity);
    if (buffer.descriptor >= 0)
        close(buffer.descriptor);
    buffer.memory = nullptr;
    buffer.descriptor = -1;
}

std::expected<ReplyBuffers::Lease, std::string> ReplyBuffers::fill(std::string_view text)
{
    auto fits = [&](const Buffer& buffer) { return !buffer.lent && buffer.capacity >= text.size(); };
    auto found = std::ranges::find_if(buffers_, fits);
    if (found == buffers_.end()) {
        // A free buffer too small for this text is replaced rather than kept beside the new one.
        std::erase_if(buffers_, [&](Buffer& buffer) {
            if (buffer.lent)
                return false;
            free(buffer);
            return true;
        });
        auto made = make(capacity_for(text.size()));
        if (!made)
            return std::unexpected(made.error());
        // Ids are not reused, so giving back a buffer already gone matches nothing.
        made->id = ++last_id_;
        buffers_.push_back(*made);
        found = buffers_.end() - 1;
    }
    // Duplicated before the buffer is marked lent: on failure it stays available to the next call.
    int descriptor = fcntl(found->descriptor, F_DUPFD_CLOEXEC, 0);
    if (descriptor < 0)
        return std::unexpected(failure("cannot share a reply buffer"));
    std::memcpy(found->memory, text.data(), text.size());
    found->lent = true;
    return Lease{found->id, descriptor, text.size()};
}

void ReplyBuffers::give_back(std::uint64_t id, Clock::time_point now)
{
    std::erase_if(buffers_, [&](Buffer& buffer) {
        if (buffer.id != id)
            return false;
        buffer.lent = false;
        buffer.last_used = now;
        if (buffer.capacity <= largest_kept)
            return false;
        free(buffer);
        return true;
    });
}

bool ReplyBuffers::release_unused(Clock::time_point unused_since)
{
    std::erase_if(buffers_, [&](Buffer& buffer) {
        if (buffer.lent || buffer.last_used > unused_since)
            return false;
        free(buffer);
        return true;
    });
    return !buffers_.empty();
}

}  // namespace platform
