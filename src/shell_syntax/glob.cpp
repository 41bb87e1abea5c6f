/*
 * Matches a file name against a wildcard pattern, character by character. Both texts are
 * lower-cased and then decoded into code points, so `?` takes one whole character and `[A-Z]`
 * compares as `[a-z]`. One loop walks pattern and name together, asks a helper about bracket sets,
 * and on a mismatch returns to the latest `*`.
 */
#include "shell_syntax/glob.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

namespace shell_syntax {
namespace {

std::u32string code_points(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t at = 0; at < utf8.size();) {
        auto c = text::decode_utf8_at(utf8, at);
        out.push_back(c ? c->value : U'\uFFFD');
        // An undecodable byte becomes one U+FFFD and moves on by one, so the loop keeps advancing.
        at += c ? c->length : 1;
    }
    return out;
}

// Where the set that opens at `open` ends (the index after its `]`), and whether
// it matches `c`; none when it never closes.
struct SetMatch {
    std::size_t end;
    bool matches;
};

std::optional<SetMatch> match_set(const std::u32string& pattern, std::size_t open, char32_t c)
{
    std::size_t at = open + 1;
    bool negated = at < pattern.size() && (pattern[at] == U'!' || pattern[at] == U'^');
    if (negated)
        ++at;
    bool found = false;
    bool first = true;
    while (at < pattern.size()) {
        char32_t member = pattern[at];
        // A `]` right after the opening or the negation is a member, so `[]a]` matches `]` or `a`.
        if (member == U']' && !first)
            return SetMatch{at + 1, found != negated};
        first = false;
        // A `-` just before `]` is no range: `[a-]` matches `a` or `-`.
        if (at + 2 < pattern.size() && pattern[at + 1] == U'-' && pattern[at + 2] != U']') {
            found = found || (member <= c && c <= pattern[at + 2]);
            at += 3;
        } else {
            found = found || member == c;
            ++at;
        }
    }
    return std::nullopt;
}

}  // namespace

bool glob_match(std::string_view pattern_text, std::string_view name_text)
{
    const std::u32string pattern = code_points(text::unicode_lower(pattern_text));
    const std::u32string name = code_points(text::unicode_lower(name_text));
    std::size_t p = 0;
    std::size_t n = 0;
    std::optional<std::size_t> star;  // pattern index after the last `*`
    std::size_t star_name = 0;  // name index that `*` has taken up to
    while (n < name.size()) {
        if (p < pattern.size()) {
            char32_t token = pattern[p];
            if (token == U'*') {
                // Takes nothing at first. With `a*bc` on `abbc`, `c` fails at the second `b`, so
                // the star takes one more character and the retry from there succeeds.
                star = ++p;
                star_name = n;
                continue;
            }
            if (token == U'?') {
                ++p;
                ++n;
                continue;
            }
            if (token == U'[') {
                if (auto set = match_set(pattern, p, name[n])) {
                    if (set->matches) {
                        p = set->end;
                        ++n;
                        continue;
                    }
                } else if (name[n] == U'[') {
                    // The set never closes, so its `[` stands for itself.
                    ++p;
                    ++n;
                    continue;
                }
            } else if (token == name[n]) {
                ++p;
                ++n;
                continue;
            }
        }
        if (!star)
            return false;
        p = *star;
        n = ++star_name;
    }
    // Leftover stars match nothing, so `a*` accepts `a`.
    while (p < pattern.size() && pattern[p] == U'*')
        ++p;
    return p == pattern.size();
}

}  // namespace shell_syntax
