#pragma once
// Texts built at compile time from other constant texts, for names that follow a
// pattern (a collection's queue and command names from the collection's name):
//
//   static constexpr auto queue = text::snake_case<text::snake_case_size(name)>(name) + text::fixed("_pending_push");
//   static constexpr std::string_view queue_name = queue.view();
#include <array>
#include <cstddef>
#include <string_view>

#include "text/ascii.hpp"

namespace text {

template <std::size_t N>
struct FixedText {
    std::array<char, N> chars{};

    constexpr std::string_view view() const { return {chars.data(), N}; }
};

// The literal's characters without its terminating zero.
template <std::size_t N>
constexpr FixedText<N - 1> fixed(const char (&literal)[N])
{
    FixedText<N - 1> out;
    for (std::size_t i = 0; i + 1 < N; ++i)
        out.chars[i] = literal[i];
    return out;
}

// The first N characters of `source`.
template <std::size_t N>
constexpr FixedText<N> fixed(std::string_view source)
{
    FixedText<N> out;
    for (std::size_t i = 0; i < N; ++i)
        out.chars[i] = source[i];
    return out;
}

template <std::size_t N, std::size_t M>
constexpr FixedText<N + M> operator+(const FixedText<N>& left, const FixedText<M>& right)
{
    FixedText<N + M> out;
    for (std::size_t i = 0; i < N; ++i)
        out.chars[i] = left.chars[i];
    for (std::size_t i = 0; i < M; ++i)
        out.chars[N + i] = right.chars[i];
    return out;
}

// Lower snake case of a lower camel case name: "taskOverlays" is "task_overlays";
// a name already in snake case stays as it is.
constexpr std::size_t snake_case_size(std::string_view camel)
{
    std::size_t size = camel.size();
    for (std::size_t i = 1; i < camel.size(); ++i)
        size += is_ascii_upper(camel[i]) ? 1 : 0;
    return size;
}

template <std::size_t N>
constexpr FixedText<N> snake_case(std::string_view camel)
{
    FixedText<N> out;
    std::size_t at = 0;
    for (std::size_t i = 0; i < camel.size(); ++i) {
        char c = camel[i];
        if (is_ascii_upper(c)) {
            if (i > 0)
                out.chars[at++] = '_';
            c = ascii_lower(c);
        }
        out.chars[at++] = c;
    }
    return out;
}

}  // namespace text
