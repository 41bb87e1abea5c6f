#pragma once
// A pull reader of XML text for the parts of Office files. It never reads a
// document type's declarations, so no entity is ever defined, expanded or
// fetched: a reference to an entity other than the five predefined ones is
// handed to the caller as written. End tags must match their start tags.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell_documents {

enum class XmlEventKind {
    start_tag,
    end_tag,
    empty_tag,  // <name/>
    text,  // character data between markup, references excluded
    reference,  // &name; or &#...; — `name` holds what stands between & and ;
    ignored,  // comment, CDATA, declaration, processing instruction, document type
    end_of_input,
};

struct XmlEvent {
    XmlEventKind kind;
    std::string_view name;  // the element's qualified name, or the reference
    std::string_view attributes;  // the raw text after the name, for tags
    std::string_view text;  // for text
};

// Why the reader stopped; `invalid_reference` for a character reference that
// names no character, `undecodable` for a name or text that is not UTF-8.
struct XmlError {
    enum class Kind { malformed, invalid_reference, undecodable } kind;
    std::string message;
};

class XmlPullReader {
public:
    explicit XmlPullReader(std::string_view xml)
        : xml_(xml)
    {
    }

    // The next event. Input that ends inside markup ends the input there; the
    // open elements then tell the caller the document was cut short. The names,
    // attributes and text an event hands out are always UTF-8.
    std::expected<XmlEvent, XmlError> next();

    std::size_t open_elements() const { return open_.size(); }

private:
    std::expected<XmlEvent, XmlError> event();
    std::expected<XmlEvent, XmlError> markup();
    std::expected<XmlEvent, XmlError> tag();
    XmlEvent skip_to(std::string_view terminator);
    XmlEvent skip_document_type();
    XmlEvent end_of_input();
    std::expected<void, XmlError> decodable(std::string_view piece) const;

    std::string_view xml_;
    std::size_t at_ = 0;
    std::vector<std::string_view> open_;
};

// The part of a qualified name after its last ':' prefix.
std::string_view local_name(std::string_view qualified);

// The character a reference between & and ; stands for: the five predefined
// entities and numeric references. None for any other entity name; an error
// for a numeric reference that names no character.
std::expected<std::optional<std::string>, XmlError> resolve_reference(std::string_view reference);

// The value of the attribute whose local name is `name`, references resolved
// (unknown entities kept as written); none when absent.
std::optional<std::string> attribute_value(std::string_view attributes, std::string_view name);

// Text of character data with its references resolved, unknown entities kept.
std::expected<std::string, XmlError> decode_text(std::string_view raw);

}  // namespace shell_documents
