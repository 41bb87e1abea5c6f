/*
 * Instantiates the shared collection commands with the categories policy, which supplies what is
 * particular to categories.
 */
#include "categories_store/commands.hpp"

#include "categories_store/categories.hpp"
#include "sync_collection/commands.hpp"

namespace categories_store {

std::vector<command::CommandEntry> commands() { return sync_collection::collection_commands<CategoriesPolicy>(); }

}  // namespace categories_store
