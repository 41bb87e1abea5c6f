#pragma once
// The rows of companies, their members, teams and check-in entries, and the
// seat a signed-in user holds in a company: what every company endpoint
// reads first, so that a non-member finds nothing and a member's rights are
// the role of that seat.
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/companies/attendance.hpp"
#include "server/store/database.hpp"
#include "json/value.hpp"

namespace server_companies {

extern const std::span<const std::string_view> company_tables;

struct Company {
    std::string id;
    std::string name;
    std::string timezone;
    Settings settings;
};

struct Member {
    std::string id;
    std::string company_id;
    std::optional<std::string> user_id;
    std::string email;
    std::string email_folded;
    std::optional<std::string> display_name;
    std::optional<std::string> job_title;
    std::string role;  // owner, manager or member
    std::string status;  // invited, active, suspended, left or removed
    std::optional<std::string> team_id;
};

// A user's active membership of a company, with the company.
struct Seat {
    Company company;
    Member me;
    bool manages() const { return me.role == "owner" || me.role == "manager"; }
    bool owns() const { return me.role == "owner"; }
};

using server_store::Connection;

std::expected<std::optional<Company>, std::string> load_company(Connection& connection, const std::string& id);
// None unless the user is an active member (a suspended member keeps no rights either).
std::expected<std::optional<Seat>, std::string> seat_of(Connection& connection, const std::string& company_id,
                                                        const std::string& user_id);
std::expected<std::vector<Member>, std::string> members_where(Connection& connection, std::string_view where,
                                                              const server_store::Params& params);
std::expected<std::optional<Member>, std::string> load_member(Connection& connection, const std::string& company_id,
                                                              const std::string& member_id);
std::expected<void, std::string> save_member(Connection& connection, const Member& member, std::int64_t now);
// The user ids of the company's active members: who hears of its changes.
std::expected<std::vector<std::string>, std::string> audience(Connection& connection, const std::string& company_id);
std::expected<void, std::string> delete_company(Connection& connection, const std::string& company_id);

json::Value company_view(const Company& company, const std::string& role);
json::Value member_view(const Member& member);
std::string member_name(const Member& member);

}  // namespace server_companies
