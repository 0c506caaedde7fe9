/*
 * Gives a stored record its single verdict and writes it to RecordState. JudgeRecord runs the
 * compiled rules, then the answer bounds, through one callback. StoredVerdicts selects the
 * reporting, non-held records of the chosen table pair and judges each one with a callback that
 * drops the errors, giving a map from code to 1 or 2. JudgeStoredStates writes only the states
 * that differ.
 */
#include "check/record_verdict.h"

#include "store/raw_statement.h"

#include <utility>
#include <vector>

namespace tallwick::check {

bool JudgeRecord(const CompiledRuleSet& rules, const AnswerBounds& limits, const RowSnapshot& row,
                 const RecordValues& values,
                 const std::function<void(const LogicError&)>& onError) {
    // The rules report first, so their errors come before any limit error; any limit error makes
    // the record not clean even when every rule held.
    bool clean = rules.CheckRecord(values, onError);
    for (const LogicError& error : limits.Check(row)) {
        onError(error);
        clean = false;
    }
    return clean;
}

std::map<double, int> StoredVerdicts(SQLite::Database& db, const std::string& condition,
                                     const JudgedTables& tables) {
    // The check run's record set, over the tables given, aliased to the names it uses.
    const std::string schema = "\"" + tables.schema + "\".";
    std::string select = "select d.*";
    for (int y = 1; y <= 12; ++y) {
        // The columns y001 to y012 are taken from the second table under their own names, for
        // example y = 10 gives "y0" + "10" = "y010", so the record columns find them by name.
        const std::string name = (y < 10 ? "y00" : "y0") + std::to_string(y);
        select += ",d1." + name + " as " + name;
    }
    select += " from " + schema + tables.data + " d inner join " + schema + tables.data1 +
              " d1 on d.c901=d1.c901 where d.c907<=2 and (d.RecordState is null or "
              "d.RecordState<>0)";
    // The caller's condition goes in parentheses so that an "or" inside it cannot widen the filter
    // on c907 and RecordState.
    if (!condition.empty()) select += " and (" + condition + ")";

    const SQLite::Statement described(db, select);
    const RecordColumns columns(described);
    const AnswerBounds limits(db, described);
    const CompiledRuleSet rules{FieldHints()};
    RawStatement rows(db, select);
    RowSnapshot row;
    std::map<double, int> verdicts;
    while (rows.Step()) {
        row.Load(rows.Handle());
        const RecordValues values = columns.Read(row);
        // A code that appears twice keeps the verdict of its later row.
        verdicts[values.c901] =
            JudgeRecord(rules, limits, row, values, [](const LogicError&) {}) ? 1 : 2;
    }
    return verdicts;
}

std::map<double, int> JudgeStoredStates(SQLite::Database& db, const std::string& condition,
                                        const JudgedTables& tables) {
    const std::map<double, int> verdicts = StoredVerdicts(db, condition, tables);
    // Only the states that change are written.
    SQLite::Statement setState(db,
                               "UPDATE \"" + tables.schema + "\"." + tables.data +
                                   " SET RecordState = ? WHERE c901 = ? AND RecordState IS NOT ?");
    for (const auto& [code, state] : verdicts) {
        setState.bind(1, state);
        setState.bind(2, code);
        setState.bind(3, state);
        setState.exec();
        setState.reset();
    }
    return verdicts;
}

}  // namespace tallwick::check
