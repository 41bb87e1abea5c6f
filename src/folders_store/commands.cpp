#include "folders_store/commands.hpp"

#include "folders_store/folders.hpp"
#include "sync_collection/commands.hpp"

namespace folders_store {

std::vector<command::CommandEntry> commands()
{
    return sync_collection::collection_commands<FoldersPolicy, FolderItemsPolicy, FolderLinksPolicy, FolderDatesPolicy,
                                                FolderExpensesPolicy>();
}

}  // namespace folders_store
