/*
 * Exercises `TRY` inside functions that return `std::expected`: a success unwraps to its value and
 * a failure leaves the enclosing function with the same error.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "result/try.hpp"

namespace {

std::expected<int, std::string> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return std::unexpected(std::string("not a digit: ") + c);
    return c - '0';
}

// The tests pass at most one bad character, so the expected error does not depend on which operand
// is evaluated first.
std::expected<int, std::string> sum_of_digits(char a, char b) { return TRY(parse_digit(a)) + TRY(parse_digit(b)); }

std::expected<void, std::string> check(bool ok)
{
    if (!ok)
        return std::unexpected(std::string("check failed"));
    return {};
}

std::expected<int, std::string> after_check(bool ok)
{
    // With a void result there is no value to use; the macro serves purely as an early return.
    TRY(check(ok));
    return 7;
}

std::expected<std::unique_ptr<int>, std::string> boxed(int value) { return std::make_unique<int>(value); }

std::expected<int, std::string> unboxed(int value)
{
    // A `unique_ptr` cannot be copied, so this compiles only if the value is moved out of the
    // result.
    auto box = TRY(boxed(value));
    return *box;
}

}  // namespace

TEST(Try, YieldsTheValueOrReturnsTheFirstError)
{
    EXPECT_EQ(sum_of_digits('3', '4'), 7);
    EXPECT_EQ(sum_of_digits('x', '4').error(), "not a digit: x");
    EXPECT_EQ(sum_of_digits('3', 'y').error(), "not a digit: y");
}

TEST(Try, WorksForVoidResultsAndMoveOnlyValues)
{
    EXPECT_EQ(after_check(true), 7);
    EXPECT_EQ(after_check(false).error(), "check failed");
    EXPECT_EQ(unboxed(5), 5);
}
