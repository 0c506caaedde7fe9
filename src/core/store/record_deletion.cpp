/*
 * Removes records from both dt_data and dt_data1 in one of three ways: by a list of codes, by a
 * code range, or all at once. It also counts a range and words the confirmation shown before a
 * range or whole-table deletion. Each deletion follows the same order: a safety copy when more
 * than one record may go (always for the whole table), then a transaction holding the history rows
 * and the deletes, then the commit. Returned counts come from dt_data only.
 */
#include "store/record_deletion.h"

#include "history/history_rows.h"
#include "history/history_table.h"
#include "store/safety_copy.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

namespace tallwick {

int DeleteRecords(SQLite::Database& db, const std::vector<double>& codes) {
    // The threshold counts codes as given, so two codes of which only one exists still make a
    // copy. The copy is made before the transaction touches any row.
    if (codes.size() > 1) MakeSafetyCopy(db, safety_operation::kDelete);
    SQLite::Transaction transaction(db);
    // One prepared statement per table rather than an "in (...)" list: a selection may hold more
    // codes than a statement may have parameters.
    SQLite::Statement main(db, "delete from dt_data where c901=?");
    SQLite::Statement second(db, "delete from dt_data1 where c901=?");
    std::vector<double> removedCodes;
    for (const double code : codes) {
        main.bind(1, code);
        // Only codes that had a dt_data row enter the history and the count. A code found only in
        // dt_data1 is still deleted there. A repeated code removes nothing the second time and so
        // is recorded once.
        if (main.exec() > 0) removedCodes.push_back(code);
        // Reset lets the same prepared statement be bound and run again for the next code.
        main.reset();
        second.bind(1, code);
        second.exec();
        second.reset();
    }
    // The history rows are written inside the transaction, so they and the deletes stand or fall
    // together.
    history::AppendWholeRecordRows(db, history::kDelete, removedCodes);
    transaction.commit();
    return static_cast<int>(removedCodes.size());
}

int DeleteAllRecords(SQLite::Database& db) {
    MakeSafetyCopy(db, safety_operation::kDelete);
    SQLite::Transaction transaction(db);
    // The codes are read from dt_data, so this must run before the delete below empties it.
    history::AppendWholeRecordRows(db, history::kDelete, "select c901 from dt_data");
    const int removed = db.exec("delete from dt_data");
    db.exec("delete from dt_data1");
    transaction.commit();
    return removed;
}

std::int64_t CountRecordRange(SQLite::Database& db, double low, double high) {
    SQLite::Statement count(db, "select count(*) from dt_data where c901>=? and c901<=?");
    count.bind(1, low);
    count.bind(2, high);
    count.executeStep();
    return count.getColumn(0).getInt64();
}

std::string DeletionQuestion(const std::string& what, std::int64_t count, std::int64_t total,
                             bool safetyCopy) {
    // Example: what "全部", count 12, total 40 gives "…将删除全部12条数据（数据库中共有40条）。".
    std::string question = std::string(kDeleteConfirmation) + "\n将删除" + what +
                           std::to_string(count) + "条数据（数据库中共有" + std::to_string(total) +
                           "条）。";
    if (safetyCopy) question += "删除前会自动保存一份安全副本，误删后可用“恢复备份”找回。";
    return question;
}

int DeleteRecordRange(SQLite::Database& db, double low, double high) {
    const std::int64_t inRange = CountRecordRange(db, low, high);
    if (inRange > 1) MakeSafetyCopy(db, safety_operation::kDelete);
    SQLite::Transaction transaction(db);
    // The same range is read for the history before its rows go; ?1 and ?2 reuse low and high.
    history::AppendWholeRecordRows(
        db, history::kDelete, "select c901 from dt_data where c901>=?1 and c901<=?2", {low, high});
    SQLite::Statement main(db, "delete from dt_data where c901>=? and c901<=?");
    SQLite::Statement second(db, "delete from dt_data1 where c901>=? and c901<=?");
    for (auto* statement : {&main, &second}) {
        statement->bind(1, low);
        statement->bind(2, high);
    }
    const int removed = main.exec();
    second.exec();
    transaction.commit();
    return removed;
}

}  // namespace tallwick
