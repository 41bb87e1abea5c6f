/*
 * Keeps a task category as a plain value and declares its JSON keys next to its members. The
 * mandatory flag and the two reminder settings are declared with fallbacks, while identity, look
 * and timestamps must be present.
 */
#pragma once
// Task categories.
#include <cstdint>
#include <string>

#include "json/form.hpp"

namespace records {

struct Category {
    std::string id{};
    std::string name{};
    std::string color{};
    std::string icon{};
    bool mandatory = false;
    std::int64_t escalateEveryMinutes = 30;
    std::string style = "nudge";
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Category&) const = default;

    // The initial values of required members only give a fresh object a defined state; they do not
    // stand in for missing keys.
    static constexpr auto json_form = json::record<Category>(
        "Category", json::required("id", &Category::id), json::required("name", &Category::name),
        json::required("color", &Category::color), json::required("icon", &Category::icon),
        json::defaulted("mandatory", &Category::mandatory),
        json::defaulted("escalateEveryMinutes", &Category::escalateEveryMinutes),
        json::defaulted("style", &Category::style), json::required("createdAt", &Category::createdAt),
        json::required("updatedAt", &Category::updatedAt));
};

}  // namespace records
