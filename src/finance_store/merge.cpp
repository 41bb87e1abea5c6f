#include "finance_store/merge.hpp"

#include "json/read.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace finance_store {
namespace {

using json::Value;
// A member or list element on one side; nullptr where that side has none.
using Slot = const Value*;

std::optional<Value> merge(Slot base, Slot ours, Slot theirs);

bool same(Slot a, Slot b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

std::optional<Value> copy(Slot slot) { return slot ? std::optional<Value>(*slot) : std::nullopt; }

Slot member(Slot object, const std::string& key)
{
    if (!object || !object->is_object())
        return nullptr;
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// The key field of a list's records; the empty name stands for a list of
// texts, each its own key.
constexpr std::array<std::string_view, 4> key_fields{"", "id", "name", "occurrenceDate"};

std::optional<std::string> element_key(const Value& element, std::string_view field)
{
    if (field.empty())
        return element.is_string() ? std::optional(element.get<std::string>()) : std::nullopt;
    Slot key = member(&element, std::string(field));
    return key && key->is_string() ? std::optional(key->get<std::string>()) : std::nullopt;
}

// The first key field that every element of the given lists has, if any.
std::optional<std::string_view> common_key_field(std::initializer_list<Slot> lists)
{
    for (std::string_view field : key_fields) {
        bool all_keyed = std::ranges::all_of(lists, [&](Slot list) {
            return !list ||
                   std::ranges::all_of(*list, [&](const Value& e) { return element_key(e, field).has_value(); });
        });
        if (all_keyed)
            return field;
    }
    return std::nullopt;
}

struct KeyedList {
    std::vector<std::string> order;
    std::unordered_map<std::string, Slot> by_key;

    Slot find(const std::string& key) const
    {
        auto found = by_key.find(key);
        return found == by_key.end() ? nullptr : found->second;
    }
};

// A repeated key gets its occurrence number, so that the n-th copy on one
// side merges with the n-th copy on the others.
KeyedList index_by_key(Slot list, std::string_view field)
{
    KeyedList keyed;
    if (!list)
        return keyed;
    std::unordered_map<std::string, int> occurrences;
    for (const Value& element : *list) {
        std::string key = *element_key(element, field);
        if (int seen = occurrences[key]++; seen > 0)
            key += '\0' + std::to_string(seen);
        keyed.order.push_back(key);
        keyed.by_key.emplace(std::move(key), &element);
    }
    return keyed;
}

// Their order, with each record only we have placed after the record it
// follows in our list (first when it leads ours).
Value merge_list(Slot base, const Value& ours, const Value& theirs, std::string_view field)
{
    const KeyedList b = index_by_key(base, field), o = index_by_key(&ours, field), t = index_by_key(&theirs, field);
    auto merged_at = [&](const std::string& key) { return merge(b.find(key), o.find(key), t.find(key)); };

    std::vector<std::pair<std::string, Value>> merged;
    for (const auto& key : t.order)
        if (auto value = merged_at(key))
            merged.emplace_back(key, std::move(*value));
    auto position_after = [&](const std::optional<std::string>& key) {
        if (!key)
            return merged.begin();
        auto found = std::ranges::find(merged, *key, &std::pair<std::string, Value>::first);
        return found == merged.end() ? merged.end() : std::next(found);
    };
    std::optional<std::string> previous;
    for (const auto& key : o.order) {
        if (!t.by_key.contains(key)) {
            auto value = merged_at(key);
            if (!value)
                continue;
            merged.insert(position_after(previous), {key, std::move(*value)});
        } else if (std::ranges::find(merged, key, &std::pair<std::string, Value>::first) == merged.end()) {
            continue;
        }
        previous = key;
    }
    Value list = Value::array();
    for (auto& [key, value] : merged)
        list.push_back(std::move(value));
    return list;
}

Value merge_object(Slot base, const Value& ours, const Value& theirs)
{
    Value object = Value::object();
    auto merge_member = [&](const std::string& key) {
        if (object.contains(key))
            return;
        if (auto value = merge(member(base, key), member(&ours, key), member(&theirs, key)))
            object[key] = std::move(*value);
    };
    for (const auto& side : {&ours, &theirs})
        for (const auto& [key, value] : side->items())
            merge_member(key);
    return object;
}

std::optional<Value> merge(Slot base, Slot ours, Slot theirs)
{
    if (same(ours, base))
        return copy(theirs);
    if (same(theirs, base) || same(ours, theirs))
        return copy(ours);
    // Deleted on one side and changed on the other: the change is kept.
    if (!ours || !theirs)
        return copy(ours ? ours : theirs);
    if (ours->is_object() && theirs->is_object())
        return merge_object(base && base->is_object() ? base : nullptr, *ours, *theirs);
    if (ours->is_array() && theirs->is_array()) {
        Slot base_list = base && base->is_array() ? base : nullptr;
        if (auto field = common_key_field({base_list, ours, theirs}))
            return merge_list(base_list, *ours, *theirs, *field);
    }
    return *ours;
}

}  // namespace

records::FinanceData merge_finance(const records::FinanceData& base, const records::FinanceData& ours,
                                   const records::FinanceData& theirs)
{
    const Value b = json::to_value(base), o = json::to_value(ours), t = json::to_value(theirs);
    auto merged = merge(&b, &o, &t);
    if (!merged)
        return ours;
    // Every merged member comes whole from one side's valid record.
    auto document = json::read_value<records::FinanceData>(*merged);
    return document ? std::move(*document) : ours;
}

}  // namespace finance_store
