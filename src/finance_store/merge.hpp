#pragma once
// Three-way merge of finance documents: what changed on each side since a
// common base is kept, so that two devices (or a page and the store) editing
// different parts of the document both keep their edit.
//
// Lists merge by record key (`id`; `name` for budgets, which have none; the
// text itself for lists of names), records and settings field by field. A
// record deleted on one side and changed on the other is kept with the
// change. Only the same field changed to different values on both sides is a
// true conflict, and `ours` wins it: it holds the edit being saved.
#include "records/finance.hpp"

namespace finance_store {

records::FinanceData merge_finance(const records::FinanceData& base, const records::FinanceData& ours,
                                   const records::FinanceData& theirs);

}  // namespace finance_store
