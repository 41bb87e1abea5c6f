#include "platform/single_instance/handover.hpp"

#include "json/read.hpp"
#include "json/value.hpp"

namespace platform {

std::string encode_handover(const Handover& handover)
{
    json::Value message = {{"args", handover.arguments}, {"cwd", handover.working_directory}};
    return message.dump(-1, ' ', false, json::Value::error_handler_t::replace) + "\n";
}

std::expected<Handover, std::string> decode_handover(std::string_view line)
{
    auto parsed = json::read_text<json::Value>(line);
    if (!parsed)
        return std::unexpected("the hand-over is not JSON: " + parsed.error());
    const json::Value& message = *parsed;
    if (!message.is_object())
        return std::unexpected("the hand-over is not a JSON object");
    auto args = message.find("args");
    auto cwd = message.find("cwd");
    if (args == message.end() || !args->is_array())
        return std::unexpected("the hand-over has no argument list");
    if (cwd == message.end() || !cwd->is_string())
        return std::unexpected("the hand-over has no working directory");
    Handover handover;
    for (const auto& argument : *args) {
        if (!argument.is_string())
            return std::unexpected("a handed-over argument is not text");
        handover.arguments.push_back(argument.get<std::string>());
    }
    handover.working_directory = cwd->get<std::string>();
    return handover;
}

}  // namespace platform
