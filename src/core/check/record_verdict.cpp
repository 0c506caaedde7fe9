#include "check/record_verdict.h"

#include "store/raw_statement.h"

#include <utility>
#include <vector>

namespace tallwick::check {

bool JudgeRecord(const CompiledRuleSet& rules, const AnswerBounds& limits, const RowSnapshot& row,
                 const RecordValues& values,
                 const std::function<void(const LogicError&)>& onError) {
    bool clean = rules.CheckRecord(values, onError);
    for (const LogicError& error : limits.Check(row)) {
        onError(error);
        clean = false;
    }
    return clean;
}

std::uint64_t JudgeStoredStates(SQLite::Database& db, const std::string& condition,
                                const JudgedTables& tables) {
    // The check run's record set, over the tables given, aliased to the names it uses.
    std::string select = "select d.*";
    for (int y = 1; y <= 12; ++y)
        select += ",d1.y0" + std::string(y < 10 ? "0" : "") + std::to_string(y) + " as y0" +
                  std::string(y < 10 ? "0" : "") + std::to_string(y);
    select +=
        " from main." + tables.data + " d inner join main." + tables.data1 +
        " d1 on d.c901=d1.c901 where d.c907<=2 and (d.RecordState is null or d.RecordState<>0)";
    if (!condition.empty()) select += " and (" + condition + ")";

    const SQLite::Statement described(db, select);
    const RecordColumns columns(described);
    const AnswerBounds limits(db, described);
    const CompiledRuleSet rules{FieldHints()};
    const int stateColumn = described.getColumnIndex("RecordState");
    RawStatement rows(db, select);
    RowSnapshot row;
    std::vector<std::pair<double, int>> changed;
    std::uint64_t judged = 0;
    while (rows.Step()) {
        row.Load(rows.Handle());
        const RecordValues values = columns.Read(row);
        const bool clean = JudgeRecord(rules, limits, row, values, [](const LogicError&) {});
        const int state = clean ? 1 : 2;
        const RowSnapshot::Cell& stored = row.At(stateColumn);
        if (stored.type == SQLITE_NULL || stored.integer != state) {
            changed.emplace_back(values.c901, state);
        }
        ++judged;
    }
    rows.Reset();
    SQLite::Statement setState(
        db, "UPDATE main." + tables.data + " SET RecordState = ? WHERE c901 = ?");
    for (const auto& [code, state] : changed) {
        setState.bind(1, state);
        setState.bind(2, code);
        setState.exec();
        setState.reset();
    }
    return judged;
}

}  // namespace tallwick::check
