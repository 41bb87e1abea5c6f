/*
 * Checks which local records are chosen for import when compared with the remote ones by id and
 * stamp. Policy tells the selection how to read a Record and which tie rule applies; selected_ids
 * runs it and reduces the result to ids in order.
 */
#include <gtest/gtest.h>

#include "backend_workspace/import_selection.hpp"

namespace {

using backend_workspace::TieRule;

struct Record {
    std::string id;
    std::int64_t updated_at = 0;
    bool shared = false;
    std::size_t messages = 0;
};

// The alias names ::Record in full because inside the struct the plain name would refer to itself.
template <TieRule Rule>
struct Policy {
    using Record = ::Record;
    static constexpr TieRule tie = Rule;
    static std::string_view id(const Record& record) { return record.id; }
    static std::int64_t updated_at(const Record& record) { return record.updated_at; }
    static bool may_import(const Record& record) { return !record.shared; }
    static std::size_t message_count(const Record& record) { return record.messages; }
};

template <class P>
std::vector<std::string> selected_ids(std::vector<Record> local, const std::vector<Record>& remote)
{
    std::vector<std::string> ids;
    for (auto& [id, record] : backend_workspace::select_records_to_import<P>(std::move(local), remote)) {
        EXPECT_EQ(id, record.id);
        ids.push_back(id);
    }
    return ids;
}

using Keeps = Policy<TieRule::equal_keeps>;
using Drops = Policy<TieRule::equal_drops>;
using Messages = Policy<TieRule::messages_break_tie>;

TEST(ImportSelection, TieRulesDecideEqualStamps)
{
    std::vector<Record> local{{"same", 10}, {"newer", 11}, {"older", 9}, {"unknown", 1}, {"Same", 1}};
    std::vector<Record> remote{{"same", 10}, {"newer", 10}, {"older", 10}};
    // "older" loses with 9 against 10; "same" ties at 10 and stays. "Same" differs in case, so it
    // has no remote match.
    EXPECT_EQ(selected_ids<Keeps>(local, remote), (std::vector<std::string>{"same", "newer", "unknown", "Same"}));
    EXPECT_EQ(selected_ids<Drops>(local, remote), (std::vector<std::string>{"newer", "unknown", "Same"}));
}

TEST(ImportSelection, ConversationsBreakTiesOnMessages)
{
    std::vector<Record> local{{"a", 5, false, 3}, {"b", 5, false, 3}, {"c", 6, false, 1}, {"d", 4, false, 9}};
    std::vector<Record> remote{{"a", 5, false, 3}, {"b", 5, false, 4}, {"c", 5, false, 9}, {"d", 5, false, 0}};
    // "a" ties on 3 messages and stays; "b" loses 3 to 4. Messages count only for equal stamps, so
    // "c" wins with 6 over 5 and "d" loses.
    EXPECT_EQ(selected_ids<Messages>(local, remote), (std::vector<std::string>{"a", "c"}));
}

TEST(ImportSelection, OwnTestFirstThenTheFirstRemoteCopyOnly)
{
    std::vector<Record> local{{"shared", 100, true}, {"dup", 5}, {"neg", -5}};
    std::vector<Record> remote{{"dup", 4}, {"dup", 50}, {"neg", 0}};
    // "shared" is dropped although no remote copy exists. "dup" beats the first copy, 4, and the
    // later 50 is ignored.
    EXPECT_EQ(selected_ids<Keeps>(local, remote), (std::vector<std::string>{"dup"}));
    EXPECT_TRUE(selected_ids<Keeps>({}, remote).empty());
    EXPECT_EQ(selected_ids<Drops>({{"x", 1}}, {}), (std::vector<std::string>{"x"}));
}

}  // namespace
