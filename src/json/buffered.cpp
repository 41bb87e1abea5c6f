/*
 * Converts between the two in-memory JSON forms and fills either of them from text. A single
 * recursive routine, templated on a builder, does the reading: it picks a branch by the first
 * character of a value, and the builder decides how the result is stored, so syntax and error
 * texts are the same for both targets. Arrays and objects come back to that routine for each
 * element, between the reader's enter and leave. A false return leaves the error in the reader and
 * the target holding whatever was built so far.
 */
#include "json/buffered.hpp"

#include "json/text_reader.hpp"

namespace json {

// Copies the tree recursively. Null, and any type without a case of its own, keeps the default
// kind, which is null.
Buffered Buffered::from_value(const Value& value)
{
    Buffered out;
    switch (value.type()) {
    case Value::value_t::boolean:
        out.kind = Kind::boolean;
        out.boolean = value.get<bool>();
        break;
    case Value::value_t::number_unsigned:
        out.kind = Kind::unsigned_integer;
        out.u = value.get<std::uint64_t>();
        break;
    // The sign decides the kind, not the type the tree happened to use: a signed 5 becomes
    // unsigned_integer with u = 5, while -5 stays signed_integer with i = -5. A number converted
    // here thus has one form only, and signed_integer means negative.
    case Value::value_t::number_integer: {
        auto number = value.get<std::int64_t>();
        if (number >= 0) {
            out.kind = Kind::unsigned_integer;
            out.u = static_cast<std::uint64_t>(number);
        } else {
            out.kind = Kind::signed_integer;
            out.i = number;
        }
        break;
    }
    case Value::value_t::number_float:
        out.kind = Kind::floating;
        out.f = value.get<double>();
        break;
    case Value::value_t::string:
        out.kind = Kind::string;
        out.string = value.get_ref<const std::string&>();
        break;
    case Value::value_t::array:
        out.kind = Kind::array;
        out.items.reserve(value.size());
        for (const auto& item : value)
            out.items.push_back(from_value(item));
        break;
    case Value::value_t::object:
        out.kind = Kind::object;
        out.members.reserve(value.size());
        for (const auto& [key, member] : value.items())
            out.members.emplace_back(key, from_value(member));
        break;
    default:
        break;
    }
    return out;
}

Value Buffered::to_value() const
{
    switch (kind) {
    case Kind::null:
        return nullptr;
    case Kind::boolean:
        return boolean;
    case Kind::unsigned_integer:
        return u;
    case Kind::signed_integer:
        return i;
    case Kind::floating:
        return f;
    case Kind::string:
        return string;
    case Kind::array: {
        Value out = Value::array();
        for (const auto& item : items)
            out.push_back(item.to_value());
        return out;
    }
    case Kind::object: {
        Value out = Value::object();
        // Members are assigned in source order, so for {"a":1,"a":2} the second assignment
        // overwrites the first and the result is {"a":2}.
        for (const auto& [key, member] : members)
            out[key] = member.to_value();
        return out;
    }
    }
    // Reached only if kind holds a value outside the enumeration; the named kinds all return
    // above.
    return nullptr;
}

namespace {

// One routine for both in-memory forms; the Builder policy says how a
// scalar, an array element and an object member are stored.
struct BufferedBuilder {
    using Target = Buffered;
    static void null(Buffered& out) { out.kind = Buffered::Kind::null; }
    static void boolean(Buffered& out, bool value)
    {
        out.kind = Buffered::Kind::boolean;
        out.boolean = value;
    }
    // Sets the kind and its one matching field. The other number fields keep their defaults, so a
    // reader must look at kind first.
    static void number(Buffered& out, const Number& number)
    {
        switch (number.kind) {
        case Number::Kind::unsigned_integer:
            out.kind = Buffered::Kind::unsigned_integer;
            out.u = number.u;
            break;
        case Number::Kind::signed_integer:
            out.kind = Buffered::Kind::signed_integer;
            out.i = number.i;
            break;
        case Number::Kind::floating:
            out.kind = Buffered::Kind::floating;
            out.f = number.f;
            break;
        }
    }
    // The text is copied because the caller's scratch string, which the view may point into, ends
    // with the caller's block.
    static void string(Buffered& out, std::string_view text)
    {
        out.kind = Buffered::Kind::string;
        out.string.assign(text);
    }
    static void array(Buffered& out) { out.kind = Buffered::Kind::array; }
    // The reference holds only until the next append, which may move the vector's elements;
    // read_array_as fills each element before asking for another.
    static Buffered& append(Buffered& out) { return out.items.emplace_back(); }
    static void object(Buffered& out) { out.kind = Buffered::Kind::object; }
    // Appends without searching for the key, which is what keeps repeated keys and their order.
    static Buffered& member(Buffered& out, std::string_view key)
    {
        return out.members.emplace_back(std::string(key), Buffered{}).second;
    }
};

struct ValueBuilder {
    using Target = Value;
    static void null(Value& out) { out = nullptr; }
    static void boolean(Value& out, bool value) { out = value; }
    static void number(Value& out, const Number& number)
    {
        switch (number.kind) {
        case Number::Kind::unsigned_integer:
            out = number.u;
            break;
        case Number::Kind::signed_integer:
            out = number.i;
            break;
        case Number::Kind::floating:
            out = number.f;
            break;
        }
    }
    static void string(Value& out, std::string_view text) { out = std::string(text); }
    static void array(Value& out) { out = Value::array(); }
    // Pushes a null as a placeholder to be filled in place. As with the other builder, the
    // reference is good only until the next append.
    static Value& append(Value& out)
    {
        out.push_back(nullptr);
        return out.back();
    }
    static void object(Value& out) { out = Value::object(); }
    // A repeated key keeps its last value.
    static Value& member(Value& out, std::string_view key)
    {
        // Indexing creates the slot or finds the one an earlier equal key left. Setting it to null
        // drops the earlier value before the new one is read.
        Value& slot = out[std::string(key)];
        slot = nullptr;
        return slot;
    }
};

// Declared ahead because arrays and objects read their contents through it, and it in turn calls
// them.
template <class Builder>
bool read_any_as(TextReader& reader, typename Builder::Target& out);

// Starts after the opening bracket and leaves the closing one to the caller's end_array. The flag
// `first` is handed to the reader on every turn, and the loop itself never changes it.
template <class Builder>
bool read_array_as(TextReader& reader, typename Builder::Target& out)
{
    Builder::array(out);
    bool first = true;
    for (;;) {
        bool more = false;
        if (!reader.next_element(first, more))
            return false;
        if (!more)
            return true;
        if (!read_any_as<Builder>(reader, Builder::append(out)))
            return false;
    }
}

template <class Builder>
bool read_object_as(TextReader& reader, typename Builder::Target& out)
{
    Builder::object(out);
    bool first = true;
    std::string scratch;
    for (;;) {
        std::string_view key;
        bool more = false;
        if (!reader.next_key(first, more, key, scratch))
            return false;
        if (!more)
            return true;
        // The slot is made before the value is read, so the key view, which may rest on scratch,
        // is not needed afterwards. If the value then fails, the member remains with whatever was
        // read.
        auto& slot = Builder::member(out, key);
        if (!reader.expect_colon())
            return false;
        if (!read_any_as<Builder>(reader, slot))
            return false;
    }
}

// The first character is only looked at here, not consumed, so each branch must eat what its own
// reading routine does not expect to see.
template <class Builder>
bool read_any_as(TextReader& reader, typename Builder::Target& out)
{
    int c = reader.skip_blanks();
    switch (c) {
    case TextReader::end_of_text:
        return reader.fail_ahead("EOF while parsing a value");
    case 'n':
    case 't':
    case 'f':
        if (!reader.read_literal(c))
            return false;
        if (c == 'n')
            Builder::null(out);
        else
            Builder::boolean(out, c == 't');
        return true;
    case '"': {
        reader.eat();
        std::string scratch;
        std::string_view text;
        if (!reader.read_string(text, scratch))
            return false;
        Builder::string(out, text);
        return true;
    }
    case '[':
    case '{': {
        // Checked before the bracket is eaten, so that text nested too deeply stops here instead
        // of recursing further. A leave follows once the body has been read.
        if (!reader.enter())
            return false;
        reader.eat();
        if (!(c == '[' ? read_array_as<Builder>(reader, out) : read_object_as<Builder>(reader, out)))
            return false;  // syntax errors are placed where they arose
        const bool closed = c == '[' ? reader.end_array() : reader.end_object();
        reader.leave();
        return closed;
    }
    default: {
        // The sign is eaten here and passed on as a flag: for -12 the reader stands at 12 when
        // read_number starts. Anything that is neither a minus nor a digit cannot begin a value.
        bool negative = c == '-';
        if (!negative && (c < '0' || c > '9'))
            return reader.fail_ahead("expected value");
        if (negative)
            reader.eat();
        Number number;
        if (!reader.read_number(negative, number))
            return false;
        Builder::number(out, number);
        return true;
    }
    }
}

}  // namespace

bool read_any(TextReader& reader, Buffered& out) { return read_any_as<BufferedBuilder>(reader, out); }
bool read_any(TextReader& reader, Value& out) { return read_any_as<ValueBuilder>(reader, out); }

}  // namespace json
