#pragma once
// The one way the assistant's local tools say "no": the parser, the reviews, the
// path jails and the built-in tools all answer with a CommandRefusal, and its
// text is the sentence that reaches the assistant and the user.
#include <string>
#include <string_view>
#include <variant>

namespace shell_syntax {

// What the block list says about a program.
enum class BlockCategory { interpreter, network_access, destructive, system_or_privilege };

std::string_view block_category_text(BlockCategory category);

namespace refusal {

// `what` and `why` are constants of the program, never built from input.
struct Refused {
    std::string_view what;
    std::string_view why;
};
struct Blocked {
    std::string program;
    BlockCategory category;
};
struct NotAllowed {
    std::string program;
};
struct NeedsOwnApproval {
    std::string program;
    std::string_view reason;
};
struct OutsideGrantedFolder {
    std::string path;
    std::string root;
};
struct PathRefused {
    std::string path;
    std::string_view reason;
};
struct Unreadable {
    std::string_view reason;
};
struct AlreadyExists {
    std::string path;
};
struct Failed {
    std::string message;
};

}  // namespace refusal

using CommandRefusal = std::variant<refusal::Refused, refusal::Blocked, refusal::NotAllowed, refusal::NeedsOwnApproval,
                                    refusal::OutsideGrantedFolder, refusal::PathRefused, refusal::Unreadable,
                                    refusal::AlreadyExists, refusal::Failed>;

// The refusal's sentence: its template filled with its fields, nothing quoted,
// trimmed or added.
std::string refusal_text(const CommandRefusal& refusal);

CommandRefusal make_path_refusal(std::string_view path, std::string_view reason);

}  // namespace shell_syntax
