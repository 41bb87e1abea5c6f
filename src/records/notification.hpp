/*
 * Defines one in-app notification and the optional reference to what caused it, together with
 * their JSON keys. The notification owns its texts, so it can be shown without looking up the
 * source. The source is a kind and an id, which the reader resolves when it wants to go there.
 */
#pragma once
// In-app notifications.
#include <cstdint>
#include <optional>
#include <string>

#include "json/form.hpp"

namespace records {

// Both keys are required, so a source is either complete or absent; there is no half-filled
// reference.
struct NotificationSource {
    std::string kind{};
    std::string id{};

    bool operator==(const NotificationSource&) const = default;

    static constexpr auto json_form =
        json::record<NotificationSource>("NotificationSource", json::required("kind", &NotificationSource::kind),
                                         json::required("id", &NotificationSource::id));
};

struct Notification {
    std::string id{};
    // Separate from `source->kind`: this one classifies the notification itself and is present
    // even when there is no source.
    std::string kind{};
    std::string title{};
    std::string body{};
    std::optional<NotificationSource> source{};
    // Starts false and is declared defaulted, so a record without the key counts as unread.
    bool read = false;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Notification&) const = default;

    static constexpr auto json_form = json::record<Notification>(
        "Notification", json::required("id", &Notification::id), json::required("kind", &Notification::kind),
        json::required("title", &Notification::title), json::defaulted("body", &Notification::body),
        json::optional("source", &Notification::source), json::defaulted("read", &Notification::read),
        json::required("createdAt", &Notification::createdAt), json::required("updatedAt", &Notification::updatedAt));
};

}  // namespace records
