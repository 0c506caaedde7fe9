#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tallwick {

inline constexpr const char* kDeleteRangeMissing = "请输入删除的范围";

// Every deletion removes a record from both record tables in one transaction, so no record is
// ever left half deleted, and records one 删除 row per removed record in the change history
// within it. Returns the number of dt_data rows removed. A deletion of more than one record makes
// a safety copy first; without one (UserError) nothing is deleted.
int DeleteRecords(SQLite::Database& db, const std::vector<double>& codes);
int DeleteAllRecords(SQLite::Database& db);
// Codes from low to high, both included.
int DeleteRecordRange(SQLite::Database& db, double low, double high);

// How many records a range deletion would remove.
std::int64_t CountRecordRange(SQLite::Database& db, double low, double high);

inline constexpr const char* kDeleteConfirmation = "删除操作将不可恢复，您确认继续么？";

// The question before a range or whole-table deletion: the fixed sentence, then how many of how
// many records go (`what` names them: "编号从…到…的", "全部") and, when a safety copy will be made,
// that 恢复备份 brings them back. A one-digit slip in a range must be seen before it is too late.
std::string DeletionQuestion(const std::string& what, std::int64_t count, std::int64_t total,
                             bool safetyCopy);

}  // namespace tallwick
