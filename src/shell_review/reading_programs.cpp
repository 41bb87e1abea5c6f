/*
 * Judges from a program's name and words alone whether the call only reads; nothing is run and no
 * file is looked at. The knowledge lies in tables of accepted spellings, and a word they do not
 * cover makes the answer false. So false means "not known to only read", not "writes".
 * `reads_only` picks a program's row by name, `git_reads_only` checks the subcommand and uses one
 * fixed row, and both leave the rest to `arguments_listed`. Names are compared exactly, so a
 * different case or a path in front of the name is not recognised.
 */
#include "shell_review/reading_programs.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace shell_review {
namespace {

// What a program may be given besides options. `formats` is tested on each operand as it is read,
// while the limits on number are tested once the words have been counted.
enum class Operands {
    any,
    at_most_one,  // a second operand would be an output file (`uniq IN OUT`, `xxd IN OUT`)
    exactly_one,  // `cd` without one goes home
    none,
    formats,  // `date`: "+FORMAT" only; anything else sets the clock
};

// One row of the tables. An option is refused simply by being absent: the `sort` row has no "o"
// and no "--output", so `sort -o out in` is not taken as reading. Before adding a spelling, make
// sure that no use of it writes, since its value is not examined.
struct ReadingProgram {
    // The first row holding the name is used, so a name repeated in a later row would have no
    // effect there.
    std::string_view names;  // spellings sharing the rules, blank-separated
    std::string_view flags;  // one-letter options without a value; may be joined (-la)
    std::string_view valued;  // one-letter options that take a value (-n 5, -n5)
    // Only the part before "=" is compared, so `--color=always` passes through "--color" whatever
    // the value is.
    std::string_view long_flags;  // --names without a value (--name=value is also read)
    // Without "=", the next word is taken as the value and does not count as an operand.
    std::string_view long_valued;  // --names whose value may also be the next word
    Operands operands = Operands::any;
    // Accepts a dash followed by digits alone. Rows without it refuse `-20`, unless the digits are
    // listed as letters, as "1" is for `ls`.
    bool counts = false;  // `head -20`
};

// clang-format off
constexpr std::array programs{
    ReadingProgram{"ls dir", "aAbBcCdfFghiklmnNopqQrRsStuUvxX1", "IwT",
        "--all --almost-all --human-readable --si --classify --file-type --color --directory --inode --numeric-uid-gid "
        "--no-group --recursive --reverse --size --group-directories-first --full-time --author --literal --escape "
        "--indicator-style --quoting-style --format --sort --time --time-style --block-size --hide",
        "--ignore --width --tabsize"},
    ReadingProgram{"gci get-childitem gl get-location split-path measure-object sort-object get-date write-output "
                   "write-host findstr select-string sls type gc get-content set-location sl",
                   "", "", "", "", Operands::none},
    ReadingProgram{"pwd", "LP", "", "--logical --physical", "", Operands::none},
    ReadingProgram{"tree", "adfiFpsughDrtvUCnNQJx", "LPI", "--noreport --dirsfirst --du --prune --si --charset", ""},
    ReadingProgram{"stat", "ft", "c", "--file-system --terse --format --printf", ""},
    ReadingProgram{"file", "bihkNrsz0", "", "--brief --mime --mime-type --mime-encoding --no-pad --raw --special-files "
                                            "--uncompress --print0 --keep-going", ""},
    ReadingProgram{"readlink", "efmnqsvz", "", "--canonicalize --canonicalize-existing --canonicalize-missing "
                                               "--no-newline --quiet --silent --verbose --zero", ""},
    ReadingProgram{"realpath", "emPqsz", "", "--canonicalize-existing --canonicalize-missing --physical --quiet "
                                             "--strip --no-symlinks --zero", "--relative-to --relative-base"},
    ReadingProgram{"cat", "AbeEnstTuv", "", "--show-all --number-nonblank --number --squeeze-blank --show-ends "
                                            "--show-tabs --show-nonprinting", ""},
    ReadingProgram{"head", "qvz", "cn", "--quiet --silent --verbose --zero-terminated", "--bytes --lines",
                   Operands::any, true},
    ReadingProgram{"tail", "qvz", "cn", "--quiet --silent --verbose --zero-terminated", "--bytes --lines",
                   Operands::any, true},
    ReadingProgram{"nl", "p", "bdfhilnsvw", "--no-renumber", "--body-numbering --section-delimiter "
                   "--footer-numbering --header-numbering --line-increment --join-blank-lines --number-format "
                   "--number-separator --starting-line-number --number-width"},
    ReadingProgram{"wc", "clLmw", "", "--bytes --chars --lines --max-line-length --words", ""},
    ReadingProgram{"od", "bcdfilosvx", "AjNStw", "--output-duplicates --traditional", "--address-radix "
                   "--skip-bytes --read-bytes --strings --format --width --endian"},
    ReadingProgram{"xxd", "abCeEipu", "cglnos", "", "", Operands::at_most_one},
    ReadingProgram{"strings", "afw", "nte", "--all --print-file-name --include-all-whitespace", "--bytes "
                   "--radix --encoding"},
    ReadingProgram{"hexdump", "bcCdovx", "nsL", "", ""},
    ReadingProgram{"grep egrep fgrep", "EFGPiyvwxcLlmoqsbHhnTZzraIU", "efmABCdD",
        "--extended-regexp --fixed-strings --basic-regexp --perl-regexp --ignore-case --no-ignore-case "
        "--invert-match --word-regexp --line-regexp --count --color --colour --files-without-match "
        "--files-with-matches --only-matching --quiet --silent --no-messages --byte-offset --with-filename "
        "--no-filename --line-number --initial-tab --null --null-data --text --recursive --binary-files "
        "--line-buffered --label",
        "--regexp --file --max-count --after-context --before-context --context --devices --directories "
        "--include --exclude --exclude-dir"},
    ReadingProgram{"rg", "iSsFwxvcClnNoqHIUa", "eEgtTmABCMj",
        "--ignore-case --smart-case --case-sensitive --fixed-strings --word-regexp --line-regexp --invert-match "
        "--count --count-matches --files-with-matches --files-without-match --line-number --no-line-number "
        "--only-matching --quiet --with-filename --no-filename --hidden --no-ignore --json --vimgrep --heading "
        "--no-heading --column --trim --stats --files --type-list --multiline --text --color",
        "--regexp --glob --iglob --type --type-not --max-count --after-context --before-context --context "
        "--max-columns --threads --encoding --max-depth --sort --sortr"},
    ReadingProgram{"sort", "bdfghiMnrRsuVcCz", "ktS",
        "--ignore-leading-blanks --dictionary-order --ignore-case --general-numeric-sort --human-numeric-sort "
        "--ignore-nonprinting --month-sort --numeric-sort --random-sort --reverse --version-sort --check "
        "--stable --unique --zero-terminated",
        "--key --field-separator --sort --buffer-size --parallel"},
    ReadingProgram{"uniq", "cdDiuz", "fsw", "--count --repeated --ignore-case --unique --zero-terminated "
                   "--all-repeated --group", "--skip-fields --skip-chars --check-chars", Operands::at_most_one},
    ReadingProgram{"cut", "nsz", "bcdf", "--complement --only-delimited --zero-terminated", "--bytes "
                   "--characters --delimiter --fields --output-delimiter"},
    ReadingProgram{"basename", "az", "s", "--multiple --zero", "--suffix"},
    ReadingProgram{"dirname", "z", "", "--zero", ""},
    ReadingProgram{"echo", "neE", "", "", ""},
    ReadingProgram{"tr", "cCdst", "", "--complement --delete --squeeze-repeats --truncate-set1", ""},
    ReadingProgram{"rev", "", "", "", ""},
    ReadingProgram{"column", "tnex", "cso", "", ""},
    ReadingProgram{"fold", "bs", "w", "--bytes --spaces", "--width"},
    ReadingProgram{"comm", "123iz", "", "--check-order --nocheck-order --total --zero-terminated",
                   "--output-delimiter"},
    ReadingProgram{"diff", "qsiEZbwBaupcyNtT", "UCFIxW", "--brief --report-identical-files --ignore-case "
                   "--ignore-all-space --ignore-space-change --ignore-blank-lines --text --side-by-side --color "
                   "--normal --new-file --minimal --strip-trailing-cr --suppress-common-lines --unified --context",
                   "--label --width --exclude --ignore-matching-lines"},
    ReadingProgram{"cmp", "bls", "in", "--print-bytes --verbose --quiet --silent", "--ignore-initial --bytes"},
    ReadingProgram{"tac", "br", "s", "--before --regex", "--separator"},
    ReadingProgram{"date", "uR", "d", "--utc --universal --rfc-email --iso-8601 --rfc-3339", "--date",
                   Operands::formats},
    ReadingProgram{"du", "achskmbx0S", "dBt", "--all --apparent-size --human-readable --summarize --total --si "
                   "--bytes --one-file-system --null --separate-dirs --count-links --inodes --time",
                   "--max-depth --block-size --threshold --exclude"},
    ReadingProgram{"df", "ahHiklPT", "tBx", "--all --human-readable --si --inodes --local --portability "
                   "--print-type --total", "--type --exclude-type --block-size --output"},
    ReadingProgram{"cksum sha1sum sha256sum md5sum", "btz", "", "--binary --text --tag --zero", ""},
    ReadingProgram{"cd chdir pushd", "", "", "", "", Operands::exactly_one},
    ReadingProgram{"popd", "", "", "", "", Operands::none},
    ReadingProgram{"which", "a", "", "", ""},
    ReadingProgram{"where whereis", "bms", "", "", ""},
};

// Subcommands of git that only read, and the options they may be given.
constexpr std::string_view git_reading_subcommands =
    "log diff show blame status reflog ls-tree describe ls-files cat-file shortlog rev-parse whatchanged";
// One row serves all the reading subcommands, so an option is accepted for each of them whether or
// not that subcommand knows it. No long option takes the next word here: in `--since yesterday`
// the second word counts as an operand, which `Operands::any` lets through. The row is not part of
// `programs`, so `reads_only` answers false for "git".
constexpr ReadingProgram git_options{
    "git", "pstrzlbeuwq", "nUMSG",
    "--oneline --stat --shortstat --numstat --name-only --name-status --graph --decorate --all --patch --cached "
    "--staged --short --branch --porcelain --abbrev-commit --no-color --color --reverse --follow --full-name --tags "
    "--abbrev --show-toplevel --is-inside-work-tree --is-inside-git-dir --abbrev-ref --verify --long --no-patch "
    "--first-parent --merges --no-merges --word-diff --ignore-all-space --ignore-space-change --summary "
    "--untracked-files --ignored --exit-code --quiet --name-status --date --format --pretty --since --until "
    "--after --before --author --committer --grep --max-count --skip --unified --diff-filter --stat-width "
    "--show-current --relative-date --numbered --email --summary --no-renames --find-renames --exclude-standard "
    "--others --modified --deleted --directory --recursive --long --contains --dirty --always",
    "", Operands::any, true};
// clang-format on

// A word that is one of the blank-separated names of `list`.
bool listed(std::string_view list, std::string_view word)
{
    // Cuts the list at its blanks and compares whole names, so "di" does not match "dir". For
    // "dir" in "ls dir", the first piece "ls" differs, three characters are dropped, and the
    // remaining "dir" is equal. Names must be parted by exactly one blank, as a doubled one would
    // create an empty name that an empty word matches.
    while (!list.empty()) {
        std::size_t blank = list.find(' ');
        if (list.substr(0, blank) == word)
            return true;
        // The last name has no blank after it. Without this stop, `npos + 1` would wrap to 0,
        // nothing would be removed and the loop would never end.
        if (blank == std::string_view::npos)
            break;
        list.remove_prefix(blank + 1);
    }
    return false;
}

bool all_digits(std::string_view text)
{
    // The empty test is needed because `all_of` is true for an empty range. Comparing with '0' and
    // '9' keeps the result independent of the locale.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the arguments as the program's options and operands; false at the first
// word that is not on its lists.
bool arguments_listed(const ReadingProgram& program, const std::vector<std::string>& args)
{
    bool options_ended = false;
    std::size_t operands = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Only the first "--" is a marker. After it, words with a dash are operands, so `cat --
        // -n` has one operand and no option.
        if (!options_ended && arg == "--") {
            options_ended = true;
            continue;
        }
        // A lone "-" is too short for an option and counts as an operand, so `cd -` meets the rule
        // of exactly one.
        if (!options_ended && arg.size() >= 2 && arg[0] == '-') {
            if (arg[1] == '-') {
                std::size_t equals = arg.find('=');
                std::string_view name = arg.substr(0, equals);
                if (listed(program.long_valued, name)) {
                    if (equals == std::string_view::npos && ++i >= args.size())
                        return false;
                } else if (!listed(program.long_flags, name)) {
                    return false;
                }
                continue;
            }
            // `head -20` ends here. `head -20c` is not all digits, so it goes on to the letters,
            // where "2" is unknown and the call is refused.
            if (program.counts && all_digits(arg.substr(1)))
                continue;
            // Goes through joined letters one by one, so `ls -la` passes only because both "l" and
            // "a" are listed. A letter standing in both `flags` and `valued` counts as a flag, as
            // that list is asked first.
            for (std::size_t j = 1; j < arg.size(); ++j) {
                char letter = arg[j];
                if (program.flags.find(letter) != std::string_view::npos)
                    continue;
                if (program.valued.find(letter) == std::string_view::npos)
                    return false;
                // A valued letter at the end of its word takes the next word, so `head -qn 5 f`
                // skips "5". In `head -n5 f` the letter is not last, the "5" belongs to it and no
                // word is skipped. A value that is missing altogether refuses the call.
                if (j + 1 == arg.size() && ++i >= args.size())
                    return false;
                break;  // the rest of the word is the value
            }
            continue;
        }
        ++operands;
        // `date +%F` passes, while a bare `date 0101` is refused at this word.
        if (program.operands == Operands::formats && !arg.starts_with("+"))
            return false;
    }
    // The number is known only after the last word, so these limits wait until here. `uniq in out`
    // has two operands and is refused, `uniq in` passes, and `cd` with none is refused.
    switch (program.operands) {
    case Operands::at_most_one:
        return operands <= 1;
    case Operands::exactly_one:
        return operands == 1;
    case Operands::none:
        return operands == 0;
    case Operands::any:
    case Operands::formats:
        break;
    }
    return true;
}

}  // namespace

bool reads_only(std::string_view program, const std::vector<std::string>& args)
{
    auto found = std::find_if(programs.begin(), programs.end(),
                              [&](const ReadingProgram& entry) { return listed(entry.names, program); });
    // A program without a row is refused before its arguments are looked at.
    return found != programs.end() && arguments_listed(*found, args);
}

bool git_reads_only(const std::vector<std::string>& args)
{
    // The subcommand must be the very first word, so `git -C dir log` is refused because "-C" is
    // not a subcommand. The empty test has to come first, as `front()` and the `begin() + 1` below
    // need at least one word.
    if (args.empty() || !listed(git_reading_subcommands, args.front()))
        return false;
    // The subcommand is left out so that it is not counted as an operand. `git log -5 f` is read
    // as "-5", a count, and the operand "f".
    std::vector<std::string> rest(args.begin() + 1, args.end());
    return arguments_listed(git_options, rest);
}

}  // namespace shell_review
