/*
 * Turns a CommandRefusal into its sentence. refusal_text hands the variant to std::visit, which
 * picks the Render overload for the alternative held. That overload fills a fixed template from
 * the fields, and the one for Blocked also asks block_category_text for the category's wording.
 */
#include "shell_syntax/refusal.hpp"

#include <fmt/format.h>

namespace shell_syntax {

std::string_view block_category_text(BlockCategory category)
{
    switch (category) {
    case BlockCategory::interpreter:
        return "interpreter";
    case BlockCategory::network_access:
        return "network access";
    case BlockCategory::destructive:
        return "destructive";
    case BlockCategory::system_or_privilege:
        // Leaves the switch so that the return below serves this category and also gives the
        // function a value on its last path.
        break;
    }
    return "system or privilege";
}

namespace {

// Each alternative of CommandRefusal needs a call operator here: std::visit does not compile
// without one, so a new kind of refusal must get its sentence too.
struct Render {
    std::string operator()(const refusal::Refused& r) const { return fmt::format("refused {}: {}", r.what, r.why); }
    std::string operator()(const refusal::Blocked& r) const
    {
        return fmt::format("`{}` is blocked ({})", r.program, block_category_text(r.category));
    }
    std::string operator()(const refusal::NotAllowed& r) const
    {
        return fmt::format("`{}` is not an allowed command", r.program);
    }
    std::string operator()(const refusal::NeedsOwnApproval& r) const
    {
        return fmt::format("`{}` always needs its own approval: {}", r.program, r.reason);
    }
    std::string operator()(const refusal::OutsideGrantedFolder& r) const
    {
        return fmt::format("`{}` resolves outside the granted folder `{}`", r.path, r.root);
    }
    std::string operator()(const refusal::PathRefused& r) const
    {
        return fmt::format("refused path `{}`: {}", r.path, r.reason);
    }
    std::string operator()(const refusal::Unreadable& r) const
    {
        return fmt::format("could not read the command: {}", r.reason);
    }
    std::string operator()(const refusal::AlreadyExists& r) const
    {
        return fmt::format("`{}` already exists, and nothing here overwrites", r.path);
    }
    std::string operator()(const refusal::Failed& r) const
    {
        return fmt::format("it could not be carried out: {}", r.message);
    }
};

}  // namespace

std::string refusal_text(const CommandRefusal& refusal) { return std::visit(Render{}, refusal); }

CommandRefusal make_path_refusal(std::string_view path, std::string_view reason)
{
    // The path is copied, but the reason is kept as a view, so it must point at text that outlives
    // the refusal, such as a literal.
    return refusal::PathRefused{std::string(path), reason};
}

}  // namespace shell_syntax
