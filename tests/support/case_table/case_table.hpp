#pragma once
// A table of cases for a function of one input: each row an input and what the
// function should give for it. A failure names the row's input and the line
// that checks the table:
//   const case_table::TextCase quoted[] = {{"notes.txt", "notes.txt"}, {"", "\"\""}};
//   case_table::expect_each(quote_for_display, quoted);
#include <gtest/gtest.h>

#include <cstddef>
#include <source_location>
#include <string_view>

namespace case_table {

template <class Input, class Expected>
struct Case {
    Input input;
    Expected expected;
};

using TextCase = Case<std::string_view, std::string_view>;

template <class Function, class Input, class Expected, std::size_t N>
void expect_each(const Function& function, const Case<Input, Expected> (&cases)[N],
                 std::source_location check = std::source_location::current())
{
    for (const auto& c : cases) {
        ::testing::ScopedTrace row(check.file_name(), static_cast<int>(check.line()),
                                   "input " + ::testing::PrintToString(c.input));
        EXPECT_EQ(function(c.input), c.expected);
    }
}

}  // namespace case_table
