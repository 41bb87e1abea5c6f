/*
 * Defines the two queue entries, each just the id of a record. They have the same shape but are
 * distinct types, so a queue of pushes cannot be passed where a queue of deletes is expected.
 */
#pragma once
// Entries of the legacy per-collection push and delete queues.
#include <string>

#include "json/form.hpp"

namespace records {

struct PendingPush {
    std::string id{};

    bool operator==(const PendingPush&) const = default;

    static constexpr auto json_form = json::record<PendingPush>("PendingPush", json::required("id", &PendingPush::id));
};

struct PendingDelete {
    std::string id{};

    bool operator==(const PendingDelete&) const = default;

    static constexpr auto json_form =
        json::record<PendingDelete>("PendingDelete", json::required("id", &PendingDelete::id));
};

}  // namespace records
