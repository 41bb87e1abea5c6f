/*
 * Holds the table of built-in tools and reads a command's arguments by it. The table is built
 * once, on first use, and lookups return pointers into it. A caller finds a tool by name, may let
 * its own argument check refuse the arguments, and has sort_arguments split them into options,
 * texts and paths by the tool's flags. A flag set wrongly here therefore changes which arguments
 * are treated as paths.
 */
#include "shell_tools/builtin.hpp"

#include <algorithm>

#include "shell_tools/file_tools.hpp"
#include "shell_tools/listing_tools.hpp"
#include "shell_tools/text_tools.hpp"

namespace shell_tools {
namespace {

// The 24 tools and their 31 names; there are no others.
std::vector<ShellBuiltin> make_tools()
{
    std::vector<ShellBuiltin> tools;
    // The base for the three helpers below: each starts from this and switches on one more flag,
    // so output counts as untrusted unless a tool's entry turns that off again.
    auto reading = [](std::vector<std::string_view> names, ToolResult (*run)(const ToolContext&)) {
        return ShellBuiltin{.names = std::move(names), .run = run, .output_is_untrusted = true};
    };
    auto piped = [&](std::vector<std::string_view> names, ToolResult (*run)(const ToolContext&)) {
        ShellBuiltin tool = reading(std::move(names), run);
        tool.reads_piped_input = true;
        return tool;
    };
    auto text_operands = [&](std::vector<std::string_view> names, ToolResult (*run)(const ToolContext&)) {
        ShellBuiltin tool = reading(std::move(names), run);
        tool.operands_are_text = true;
        return tool;
    };
    auto changing = [&](std::vector<std::string_view> names, ToolResult (*run)(const ToolContext&)) {
        ShellBuiltin tool = reading(std::move(names), run);
        tool.changes_files = true;
        return tool;
    };

    tools.push_back(reading({"ls", "dir"}, run_ls));
    tools.push_back(reading({"stat"}, run_stat));
    ShellBuiltin find = reading({"find"}, run_find);
    // Without this list the pattern in `find . -name *.txt` would be sorted as a second path
    // instead of the value of `-name`.
    find.value_options = {"-maxdepth", "-iname", "-name", "-type"};
    find.argument_check = check_find_args;
    tools.push_back(find);
    tools.push_back(reading({"du"}, run_du));
    tools.push_back(reading({"tree"}, run_tree));
    tools.push_back(reading({"pwd"}, run_pwd));
    ShellBuiltin date = reading({"date"}, run_date);
    // Clears what the helper set, since the flag stands for content that comes from files.
    date.output_is_untrusted = false;
    tools.push_back(date);

    tools.push_back(reading({"cat", "type"}, run_cat));
    ShellBuiltin head = piped({"head"}, run_head);
    head.value_options = {"-n", "-c"};
    tools.push_back(head);
    ShellBuiltin tail = piped({"tail"}, run_tail);
    tail.value_options = {"-n", "-c"};
    tools.push_back(tail);
    ShellBuiltin grep = piped({"grep", "findstr"}, run_grep);
    // Makes `grep foo a.txt` sort as the text `foo` and the path `a.txt`.
    grep.first_operand_is_pattern = true;
    tools.push_back(grep);
    tools.push_back(piped({"wc"}, run_wc));
    tools.push_back(piped({"nl"}, run_nl));
    tools.push_back(piped({"sort"}, run_sort));
    tools.push_back(piped({"uniq"}, run_uniq));
    ShellBuiltin cut = piped({"cut"}, run_cut);
    cut.value_options = {"-d", "-f"};
    tools.push_back(cut);
    tools.push_back(text_operands({"basename"}, run_basename));
    tools.push_back(text_operands({"dirname"}, run_dirname));
    ShellBuiltin echo = text_operands({"echo"}, run_echo);
    echo.output_is_untrusted = false;
    tools.push_back(echo);

    tools.push_back(changing({"mkdir"}, run_mkdir));
    tools.push_back(changing({"touch"}, run_touch));
    tools.push_back(changing({"mv", "rename"}, run_mv));
    tools.push_back(changing({"cp"}, run_cp));
    ShellBuiltin rm = changing({"rm", "rmdir", "del", "erase"}, run_rm);
    rm.deletes = true;
    tools.push_back(rm);
    return tools;
}

// A lone "-" is too short to be an option and is sorted as an operand, while "--" counts as an
// option.
bool is_option(std::string_view argument) { return argument.size() > 1 && argument.front() == '-'; }

}  // namespace

bool ShellBuiltin::option_takes_value(std::string_view option) const
{
    // The whole word must match: `-n` takes a value, but `-n5` is not in any list and stays an
    // option without one.
    return std::ranges::find(value_options, option) != value_options.end();
}

std::optional<CommandRefusal> ShellBuiltin::check_args(std::span<const std::string> args) const
{
    return argument_check == nullptr ? std::nullopt : argument_check(args);
}

std::span<const ShellBuiltin> builtin_tools()
{
    // Never changed after it is built, so the pointers find_builtin returns stay valid until the
    // program ends.
    static const std::vector<ShellBuiltin> tools = make_tools();
    return tools;
}

const ShellBuiltin* find_builtin(std::string_view name)
{
    for (const ShellBuiltin& tool : builtin_tools())
        if (std::ranges::find(tool.names, name) != tool.names.end())
            return &tool;
    return nullptr;
}

std::vector<SortedArgument> sort_arguments(const ShellBuiltin& tool, std::span<const std::string> args)
{
    std::vector<SortedArgument> sorted;
    bool pattern_taken = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& argument = args[i];
        if (is_option(argument)) {
            SortedArgument option{SortedArgument::Kind::option, argument, std::nullopt};
            // The next argument is taken whatever it looks like, even with a leading dash, and the
            // index moves past it so it is not sorted again. `head -n 5 a.txt` gives the option
            // `-n` with value `5`, then the path `a.txt`. In `head -n`, with nothing following,
            // the option is kept without a value.
            if (tool.option_takes_value(argument) && i + 1 < args.size())
                option.value = args[++i];
            sorted.push_back(std::move(option));
            continue;
        }
        bool is_text = tool.operands_are_text || (tool.first_operand_is_pattern && !pattern_taken);
        // Set only after is_text has been worked out, so the first operand still counts as the
        // pattern. Options do not reach this line: in `grep -i foo a.txt` the pattern is `foo`.
        pattern_taken = pattern_taken || tool.first_operand_is_pattern;
        sorted.push_back({is_text ? SortedArgument::Kind::text : SortedArgument::Kind::path, argument, std::nullopt});
    }
    return sorted;
}

}  // namespace shell_tools
