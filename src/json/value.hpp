#pragma once
// The program's JSON value: null, boolean, number, string, array or object.
// Objects keep each key once and iterate in ascending byte order of the keys;
// integers are held exactly as signed or unsigned 64-bit, other numbers as doubles.
#include <nlohmann/json.hpp>

namespace json {
using Value = nlohmann::json;
}
