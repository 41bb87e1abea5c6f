#include "server/voice/pcm.hpp"

namespace server_voice {
namespace {

void put_le(std::string& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string wav_file(std::string_view pcm)
{
    const auto data_bytes = static_cast<std::uint32_t>(pcm.size() & ~std::size_t{1});
    std::string file = "RIFF";
    put_le(file, 36 + data_bytes, 4);
    file += "WAVEfmt ";
    put_le(file, 16, 4);  // the format chunk's size
    put_le(file, 1, 2);  // integer PCM
    put_le(file, 1, 2);  // one channel
    put_le(file, sample_rate, 4);
    put_le(file, sample_rate * 2, 4);  // bytes per second
    put_le(file, 2, 2);  // bytes per frame
    put_le(file, 16, 2);  // bits per sample
    file += "data";
    put_le(file, data_bytes, 4);
    file.append(pcm.substr(0, data_bytes));
    return file;
}

}  // namespace server_voice
