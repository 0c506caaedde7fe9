#pragma once

// The one verdict on a stored record: the logic rules, then the answers' limits and code lists.
// A check run, an import and a re-submission judge every record through it, so that a record's
// state never depends on the path it came by (nor on the state a package carried).

#include "check/answer_bounds.h"
#include "check/compiled_rules.h"
#include "check/logic_error.h"
#include "check/row_snapshot.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tallwick::check {

// Hands each error of the row to onError, the rules' first; true when there is none.
bool JudgeRecord(const CompiledRuleSet& rules, const AnswerBounds& limits, const RowSnapshot& row,
                 const RecordValues& values, const std::function<void(const LogicError&)>& onError);

// Sets RecordState to 1 or 2 by the verdict for the reporting records (c907 <= 2) of `tables`
// ("dt_data" and "dt_data1", or the staging pair of an import) that `condition` selects (an SQL
// condition over the first table as "d", such as "d.rowid > 10"), leaving held records (state 0)
// as they are, as a check run judges them. Runs inside
// the caller's transaction. Returns the verdict of each record judged, by code.
struct JudgedTables {
    std::string schema = "main";  // an attached file's schema for a file being imported
    std::string data = "dt_data";
    std::string data1 = "dt_data1";
};
std::map<double, int> JudgeStoredStates(SQLite::Database& db, const std::string& condition,
                                        const JudgedTables& tables = {});

// The same verdicts without writing them: the state (1 or 2) each such record would get, by code.
std::map<double, int> StoredVerdicts(SQLite::Database& db, const std::string& condition,
                                     const JudgedTables& tables = {});

}  // namespace tallwick::check
