#pragma once
// The payload policy of a record declared with the JSON module's forms: its
// declaration writes the stored text and reads it back strictly.
//
//   struct TaskPolicy : local_store::DeclaredRecordPolicy<records::Task> {
//       static constexpr std::string_view collection = "tasks";
//       static std::string_view id(const records::Task& task) { return task.id; }
//       static std::int64_t updated_at(const records::Task& task) { return task.updatedAt; }
//   };
#include "json/read.hpp"
#include "json/readable_text.hpp"
#include "json/write.hpp"

#include <cstddef>
#include <exception>
#include <expected>
#include <string>
#include <string_view>

namespace local_store {

// The deepest envelope a synced record travels in: a change page's object, its
// list of changes and the change. A record that would nest past the reader's
// limit inside it is refused at its save, so that no page carrying it fails.
inline constexpr std::size_t synced_envelope_depth = 3;

// `EnvelopeDepth`: the levels around the record wherever it is read back.
template <class T, std::size_t EnvelopeDepth = 0>
struct DeclaredRecordPolicy {
    using Record = T;

    static std::expected<std::string, std::string> serialize(const T& record)
    {
        // The writer reports text it cannot encode by throwing; keep that inside.
        try {
            return json::write_readable_text(record, EnvelopeDepth);
        } catch (const std::exception& error) {
            return std::unexpected(std::string(error.what()));
        }
    }

    static std::expected<T, std::string> parse(std::string_view text) { return json::read_text<T>(text); }
    // As parse, into a record just made (T{}): a load reads each record in its
    // place in the list. A policy that reads its texts its own way defines
    // both.
    static std::expected<void, std::string> parse_into(std::string_view text, T& record)
    {
        return json::read_text_into(text, record);
    }
};

}  // namespace local_store
