#pragma once
// What the generic store operations need to know about a record type. Each
// record type has one policy, declared where the record is declared:
//
//   struct TaskPolicy {
//       using Record = Task;
//       static constexpr std::string_view collection = "tasks";
//       static std::string_view id(const Task& task) { return task.id; }
//       static std::int64_t updated_at(const Task& task) { return task.updatedAt; }
//       static std::expected<std::string, std::string> serialize(const Task& task);   // compact JSON text
//       static std::expected<Task, std::string> parse(std::string_view json_text);    // strict reader
//   };
//
// Records declared with the JSON module's forms get serialize and parse from
// DeclaredRecordPolicy (declared_record_policy.hpp), and parse_into, which
// reads as parse does into a record just made, so that a load fills its list
// in place. put_object, get_object
// and load_collection need only the payload half (Record, serialize, parse);
// collection, id and updated_at serve callers that save records under their
// own ids and compare them with tombstones.
#include <concepts>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace local_store {

template <class P>
concept PayloadPolicy = requires(const typename P::Record& record, std::string_view text)
{
    {
        P::serialize(record)
        } -> std::same_as<std::expected<std::string, std::string>>;
    {
        P::parse(text)
        } -> std::same_as<std::expected<typename P::Record, std::string>>;
};

// A policy that can read a text into a record just made (Record{}) as its
// parse would read it; on failure the record is left part read.
template <class P>
concept ParsesInPlace = PayloadPolicy<P> && requires(std::string_view text, typename P::Record& record)
{
    {
        P::parse_into(text, record)
        } -> std::same_as<std::expected<void, std::string>>;
};

template <class P>
concept CollectionPolicy = PayloadPolicy<P> && requires(const typename P::Record& record)
{
    {
        P::collection
        } -> std::convertible_to<std::string_view>;
    {
        P::id(record)
        } -> std::convertible_to<std::string_view>;
    {
        P::updated_at(record)
        } -> std::convertible_to<std::int64_t>;
};

}  // namespace local_store
