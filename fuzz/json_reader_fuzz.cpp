// Feeds arbitrary bytes to the JSON readers: every reader must answer with a
// value or an error text, never crash, and what it accepts must survive a
// round trip through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "test_records.hpp"
#include "json/codec.hpp"
#include "json/write.hpp"

// The codecs are driven directly rather than through json/read.hpp: clang 14
// cannot instantiate std::expected with a non-trivial error type, which the
// public reading functions return.

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

template <class T>
bool read_text(std::string_view text, T& out)
{
    json::TextReader reader(text);
    if (json::read_whole(reader, out))
        return true;
    require(reader.failed() && reader.error().placed() && !reader.error().text().empty());
    return false;
}

template <class T, class Tree>
void read_tree(const Tree& tree)
{
    T out{};
    json::ReadStatus status = json::Codec<T>::read_tree(tree, out);
    require(status || !status.error().message.empty());
}

template <class T>
void read_and_round_trip(std::string_view text)
{
    T value{};
    if (!read_text(text, value))
        return;
    std::string written = json::write_text(value);
    T again{};
    require(read_text(written, again));
    require(json::write_text(again) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);

    read_and_round_trip<json::Value>(text);
    read_and_round_trip<json::Buffered>(text);
    read_and_round_trip<sample::Item>(text);
    read_and_round_trip<std::vector<sample::Segment>>(text);
    // An event read as the catch-all keeps no tag to write back, so it is only read.
    sample::Event event;
    (void)read_text(text, event);
    read_and_round_trip<sample::StrictEvent>(text);
    read_and_round_trip<sample::Chunk>(text);
    read_and_round_trip<std::map<std::string, sample::IdRef>>(text);
    read_and_round_trip<sample::Style>(text);
    read_and_round_trip<std::vector<double>>(text);
    read_and_round_trip<std::vector<std::int64_t>>(text);

    // The tree readers over whatever the text held.
    json::Buffered buffered;
    if (read_text(text, buffered)) {
        read_tree<sample::Item>(buffered);
        read_tree<sample::Event>(buffered);
        read_tree<sample::Style>(buffered);
        read_tree<std::vector<sample::Segment>>(buffered);
        json::Value value = buffered.to_value();
        read_tree<sample::Item>(value);
        read_tree<sample::Segment>(value);
        read_tree<sample::Chunk>(value);
        read_tree<sample::Settings>(value);
    }
    return 0;
}
