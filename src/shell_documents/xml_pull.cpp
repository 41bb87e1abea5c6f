/*
 * Splits XML text into events without building a tree. next() takes one event from event(), which
 * hands anything starting with `<` to markup() and from there to tag() or a skip function, and
 * then checks that the slices are UTF-8. Events and the stack of open names are views into the
 * input, which must outlive them. The free functions resolve references and look up attributes in
 * the raw slices that events carry.
 */
#include "shell_documents/xml_pull.hpp"

#include <charconv>

#include <fmt/format.h>

#include "result/try.hpp"
#include "text/utf8.hpp"

namespace shell_documents {
namespace {

bool is_name_start(char c)
{
    auto byte = static_cast<unsigned char>(c);
    // All non-ASCII bytes pass as name characters here; whether they form valid UTF-8 is checked
    // later on the whole name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || byte >= 0x80;
}

bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

XmlError malformed(std::string message) { return {XmlError::Kind::malformed, std::move(message)}; }

}  // namespace

std::string_view local_name(std::string_view qualified)
{
    std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::expected<XmlEvent, XmlError> XmlPullReader::next()
{
    XmlEvent read = TRY(event());
    // Just the slices handed out are checked. Ignored markup carries none, so bytes inside a
    // comment are not validated.
    TRY(decodable(read.name));
    TRY(decodable(read.attributes));
    TRY(decodable(read.text));
    return read;
}

std::expected<void, XmlError> XmlPullReader::decodable(std::string_view piece) const
{
    if (text::is_valid_utf8(piece))
        return {};
    std::size_t at = 0;
    // Runs to the first sequence that does not decode. It ends within the piece because the
    // validity test above has already failed.
    while (auto code_point = text::decode_utf8_at(piece, at))
        at += code_point->length;
    // Turns the position in the piece into one in the whole input. This holds only when `piece` is
    // a view into xml_, so a copied string must not be passed.
    std::size_t offset = static_cast<std::size_t>(piece.data() - xml_.data()) + at;
    return std::unexpected(XmlError{XmlError::Kind::undecodable, fmt::format("invalid UTF-8 at byte {}", offset)});
}

std::expected<XmlEvent, XmlError> XmlPullReader::event()
{
    if (at_ >= xml_.size())
        return end_of_input();
    char c = xml_[at_];
    if (c == '<')
        return markup();
    if (c == '&') {
        std::size_t end = xml_.find(';', at_);
        // A reference without its `;` counts as input that was cut short, not as an error.
        if (end == std::string_view::npos)
            return end_of_input();
        std::string_view reference = xml_.substr(at_ + 1, end - at_ - 1);
        if (reference.empty())
            return std::unexpected(malformed(fmt::format("empty reference at byte {}", at_)));
        at_ = end + 1;
        return XmlEvent{XmlEventKind::reference, reference, {}, {}};
    }
    // A text run stops at a reference as well as at markup: `a&lt;b` arrives as text "a",
    // reference "lt" and text "b", so callers append the pieces.
    std::size_t end = xml_.find_first_of("<&", at_);
    if (end == std::string_view::npos)
        end = xml_.size();
    std::string_view text = xml_.substr(at_, end - at_);
    at_ = end;
    return XmlEvent{XmlEventKind::text, {}, {}, text};
}

std::expected<XmlEvent, XmlError> XmlPullReader::markup()
{
    std::string_view rest = xml_.substr(at_);
    // The longer openings must be tested before the plain `<!`, whose skip stops at the first `>`.
    // A comment or document type may hold a `>` of its own.
    if (rest.starts_with("<!--"))
        return skip_to("-->");
    if (rest.starts_with("<![CDATA["))
        return skip_to("]]>");
    if (rest.starts_with("<?"))
        return skip_to("?>");
    if (rest.starts_with("<!DOCTYPE"))
        return skip_document_type();
    if (rest.starts_with("<!"))
        return skip_to(">");
    return tag();
}

// Reads a start, end or empty tag with at_ on its `<`. An end tag must match the innermost open
// name, prefix included, and a start tag pushes its name for that later check. Empty tags leave
// the stack alone.
std::expected<XmlEvent, XmlError> XmlPullReader::tag()
{
    std::size_t start = at_;
    bool closing = start + 1 < xml_.size() && xml_[start + 1] == '/';
    std::size_t name_start = start + (closing ? 2 : 1);
    if (name_start >= xml_.size())
        return end_of_input();
    if (!is_name_start(xml_[name_start]))
        return std::unexpected(malformed(fmt::format("a tag at byte {} has no name", start)));
    std::size_t name_end = name_start;
    while (name_end < xml_.size() && is_name_char(xml_[name_end]))
        ++name_end;
    // The tag ends at the first '>' outside a quoted attribute value.
    char quote = 0;
    std::size_t end = name_end;
    for (; end < xml_.size(); ++end) {
        char c = xml_[end];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            break;
        } else if (c == '<') {
            return std::unexpected(malformed(fmt::format("unexpected `<` inside a tag at byte {}", end)));
        }
    }
    if (end >= xml_.size())
        return end_of_input();
    std::string_view name = xml_.substr(name_start, name_end - name_start);
    std::string_view inside = xml_.substr(name_end, end - name_end);
    at_ = end + 1;
    if (closing) {
        if (open_.empty())
            return std::unexpected(malformed(fmt::format("unexpected end tag `</{}>`", name)));
        if (open_.back() != name)
            return std::unexpected(malformed(fmt::format("expected `</{}>`, found `</{}>`", open_.back(), name)));
        open_.pop_back();
        return XmlEvent{XmlEventKind::end_tag, name, {}, {}};
    }
    // The scan stopped at `>`, so a final slash here lies outside quotes: `<c r="A1"/>` qualifies,
    // while `<a x="/">` ends with its quote mark.
    if (inside.ends_with('/')) {
        inside.remove_suffix(1);
        return XmlEvent{XmlEventKind::empty_tag, name, inside, {}};
    }
    if (!inside.empty() && !is_blank(inside.front()))
        return std::unexpected(malformed(fmt::format("unexpected character in the name of `{}`", name)));
    open_.push_back(name);
    return XmlEvent{XmlEventKind::start_tag, name, inside, {}};
}

// Moves past the terminator; when there is none, the rest of the input is given up as cut short.
XmlEvent XmlPullReader::skip_to(std::string_view terminator)
{
    std::size_t end = xml_.find(terminator, at_);
    if (end == std::string_view::npos)
        return end_of_input();
    at_ = end + terminator.size();
    return XmlEvent{XmlEventKind::ignored, {}, {}, {}};
}

XmlEvent XmlPullReader::skip_document_type()
{
    // Skipped whole, its internal subset included: nothing it declares is read.
    int brackets = 0;
    // Quotes and brackets are both followed so that a `>` within them does not end the skip. In
    // `<!DOCTYPE a [<!ENTITY b "c>">]>` the first `>` is quoted, the second is inside the bracket,
    // and the third ends it.
    char quote = 0;
    for (std::size_t i = at_; i < xml_.size(); ++i) {
        char c = xml_[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            at_ = i + 1;
            return XmlEvent{XmlEventKind::ignored, {}, {}, {}};
        }
    }
    return end_of_input();
}

XmlEvent XmlPullReader::end_of_input()
{
    // Moving to the end makes later calls return this event again. open_ is left as it is, so
    // open_elements() still shows what was not closed.
    at_ = xml_.size();
    return XmlEvent{XmlEventKind::end_of_input, {}, {}, {}};
}

std::expected<std::optional<std::string>, XmlError> resolve_reference(std::string_view reference)
{
    if (reference == "lt")
        return "<";
    if (reference == "gt")
        return ">";
    if (reference == "amp")
        return "&";
    if (reference == "quot")
        return "\"";
    if (reference == "apos")
        return "'";
    // An unknown entity name is not an error; the empty result leaves it to the caller to write it
    // back as it stood.
    if (!reference.starts_with('#'))
        return std::nullopt;
    std::string_view digits = reference.substr(1);
    int base = 10;
    // `#x41` and `#65` both give "A". The hexadecimal mark is a lowercase x; with an uppercase one
    // the digits fail to parse and the reference is refused.
    if (digits.starts_with('x')) {
        digits.remove_prefix(1);
        base = 16;
    }
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // The digits must be used up completely and name a real code point: zero, values above
    // 0x10FFFF and the surrogate range are refused, as is a number too large for 32 bits.
    bool names_character = !digits.empty() && error == std::errc{} && end == digits.data() + digits.size() &&
                           value != 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
    if (!names_character)
        return std::unexpected(XmlError{XmlError::Kind::invalid_reference, fmt::format("&{};", reference)});
    std::string character;
    text::append_utf8(character, static_cast<char32_t>(value));
    return character;
}

std::expected<std::string, XmlError> decode_text(std::string_view raw)
{
    std::string out;
    while (!raw.empty()) {
        std::size_t amp = raw.find('&');
        out += raw.substr(0, amp);
        if (amp == std::string_view::npos)
            break;
        std::size_t semicolon = raw.find(';', amp);
        // An ampersand with no `;` after it is kept as written, along with the rest of the text.
        if (semicolon == std::string_view::npos) {
            out += raw.substr(amp);
            break;
        }
        std::string_view reference = raw.substr(amp + 1, semicolon - amp - 1);
        auto resolved = resolve_reference(reference);
        if (!resolved)
            return std::unexpected(resolved.error());
        out += resolved->value_or(fmt::format("&{};", reference));
        raw.remove_prefix(semicolon + 1);
    }
    return out;
}

std::optional<std::string> attribute_value(std::string_view attributes, std::string_view name)
{
    // Walks the attributes in order, jumping over each quoted value, so text inside a value is not
    // mistaken for a name. The first match wins. Anything that does not read as name, equals sign
    // and quoted value ends the search with none.
    std::size_t at = 0;
    while (at < attributes.size()) {
        while (at < attributes.size() && is_blank(attributes[at]))
            ++at;
        std::size_t name_end = at;
        while (name_end < attributes.size() && is_name_char(attributes[name_end]))
            ++name_end;
        std::string_view attribute = attributes.substr(at, name_end - at);
        std::size_t equals = attributes.find('=', name_end);
        if (attribute.empty() || equals == std::string_view::npos)
            return std::nullopt;
        std::size_t open = attributes.find_first_of("\"'", equals);
        if (open == std::string_view::npos)
            return std::nullopt;
        std::size_t close = attributes.find(attributes[open], open + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        if (local_name(attribute) == name) {
            auto value = decode_text(attributes.substr(open + 1, close - open - 1));
            // A value with an invalid numeric reference gives none, just as an absent attribute
            // does.
            return value ? std::optional(*value) : std::nullopt;
        }
        at = close + 1;
    }
    return std::nullopt;
}

}  // namespace shell_documents
