/*
 * Reads one JSON text as T by three routes, directly, through json::Value or through
 * json::Buffered, and reduces each outcome to a string.
 */
#pragma once
#include <string>
#include <string_view>

#include "json/buffered.hpp"
#include "json/read.hpp"

namespace json_test {

// "ok" on success, else the reader's error text, so that tables compare one string.
template <class T>
std::string text_outcome(std::string_view text)
{
    auto result = json::read_text<T>(text);
    return result ? std::string("ok") : result.error();
}

template <class T>
std::string value_outcome(std::string_view text)
{
    auto value = json::read_text<json::Value>(text);
    // A text that fails this first stage gets a prefix, so a broken fixture cannot pass for an
    // error from reading T.
    if (!value)
        return "unreadable fixture: " + value.error();
    auto result = json::read_value<T>(*value);
    return result ? std::string("ok") : result.error();
}

template <class T>
std::string buffered_outcome(std::string_view text)
{
    auto value = json::read_text<json::Buffered>(text);
    if (!value)
        return "unreadable fixture: " + value.error();
    auto result = json::read_buffered<T>(*value);
    return result ? std::string("ok") : result.error();
}

}  // namespace json_test
