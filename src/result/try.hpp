#pragma once
// One-line propagation of errors carried as std::expected values.
//
//     auto rows = TRY(load_rows(store));   // returns the error to our caller, or yields the value
//     TRY(write_meta(store, key, value));  // works for std::expected<void, E> too
//
// CO_TRY is the same for coroutines, which must leave through co_return.
// Both are statement expressions (GCC and Clang), so the value can be used in place.
#include <expected>
#include <utility>

#define TRY(expression)                                                                                                \
    ({                                                                                                                 \
        auto&& zintra_try_result_ = (expression);                                                                      \
        if (!zintra_try_result_) [[unlikely]]                                                                          \
            return std::unexpected(std::move(zintra_try_result_).error());                                             \
        std::move(zintra_try_result_).value();                                                                         \
    })

#define CO_TRY(expression)                                                                                             \
    ({                                                                                                                 \
        auto&& zintra_try_result_ = (expression);                                                                      \
        if (!zintra_try_result_) [[unlikely]]                                                                          \
            co_return std::unexpected(std::move(zintra_try_result_).error());                                          \
        std::move(zintra_try_result_).value();                                                                         \
    })
