#pragma once
// JSON text already written. A reply that leaves the process as text anyway
// (a list of thousands of records, say) is written straight from its typed
// values and carried as it is, instead of being built as a json::Value tree
// only to be written out again.
//
//   json::Text reply{json::write_text(records)};
#include <string>

namespace json {

struct Text {
    std::string text;  // one complete JSON value
};

}  // namespace json
