/*
 * Builds the list of answer fields with their limits from the field catalogue and two code tables,
 * then checks a record's answers against that list. Each constructor loads the level and state
 * code sets before ReadCatalogue runs, so the pointers to them that c904 and c907 keep point at
 * filled sets. When a statement is given, each kept field records its column index and fields that
 * statement lacks are dropped. Check reads each field's value from a row snapshot or by name,
 * skips empty values, and turns each value its field does not admit into a LogicError, in
 * catalogue order.
 */
#include "check/answer_bounds.h"

#include "common/number_text.h"
#include "entry/record_io.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>

namespace tallwick::check {
namespace {

// The largest number the entry window's number boxes take.
constexpr double kLargestAnswer = 99999999999999.0;

// Every ID of the table goes into one set. The table name is pasted into the SQL, and the callers
// here pass only the two literal table names.
std::set<long long> Codes(SQLite::Database& db, const char* table) {
    std::set<long long> codes;
    SQLite::Statement query(db, std::string("SELECT ID FROM ") + table);
    while (query.executeStep()) codes.insert(query.getColumn(0).getInt64());
    return codes;
}

// Column names are compared without regard to case, so "C904" finds "c904"; the result is -1 when
// no column has the name.
int ColumnOf(const SQLite::Statement& row, const std::string& name) {
    for (int i = 0; i < row.getColumnCount(); ++i) {
        const std::string column = row.getColumnName(i);
        if (column.size() == name.size() &&
            std::equal(column.begin(), column.end(), name.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return i;
    }
    return -1;
}

}  // namespace

AnswerBounds::AnswerBounds(SQLite::Database& db, const SQLite::Statement& row)
    : levels_(Codes(db, "CT_LevelCode")), states_(Codes(db, "CT_state")) {
    ReadCatalogue(db, &row);
}

AnswerBounds::AnswerBounds(SQLite::Database& db)
    : levels_(Codes(db, "CT_LevelCode")), states_(Codes(db, "CT_state")) {
    ReadCatalogue(db, nullptr);
}

void AnswerBounds::ReadCatalogue(SQLite::Database& db, const SQLite::Statement* row) {
    // Ordering by sequence, then id, fixes the catalogue order that both Check overloads report
    // errors in.
    SQLite::Statement catalogue(db,
                                "SELECT FieldName, Hint, QueryType, PageID, id FROM DT_FieldList "
                                "ORDER BY sequence, id");
    while (catalogue.executeStep()) {
        Field field;
        field.name = catalogue.getColumn(0).getString();
        field.hint = catalogue.getColumn(1).getString();
        const int type = catalogue.getColumn(2).getInt();
        field.page = catalogue.getColumn(3).getInt();
        const auto id = catalogue.getColumn(4).getInt64();
        // The two code fields take their code set whatever their id, page or type; any other row
        // is kept only past id 6, on a page, and with a two-valued or numeric type.
        if (field.name == "c904" || field.name == "c907") {
            field.codes = field.name == "c904" ? &levels_ : &states_;
            field.codeTable = field.name == "c904" ? "CT_LevelCode" : "CT_state";
        } else if (id > 6 && field.page > 0 && type == entry::kTwoValued) {
            field.high = 2;
        } else if (id > 6 && field.page > 0 &&
                   (type == entry::kInteger || type == entry::kDecimal)) {
            field.high = kLargestAnswer;
        } else {
            continue;
        }
        // Without a row, column stays 0 and only the lookup by name in Check uses the field.
        if (row != nullptr) {
            field.column = ColumnOf(*row, field.name);
            if (field.column < 0) continue;
        }
        fields_.push_back(std::move(field));
    }
}

bool AnswerBounds::Field::Admits(bool numeric, double number) const {
    // A code field admits only a whole number that is in its set, so 3.5 fails on the floor test
    // before the set is asked. A range field admits any number from 0 to high, so with high 2 the
    // answer 3 fails. A non-numeric value fails either way.
    if (codes != nullptr) {
        return numeric && number == std::floor(number) &&
               codes->count(static_cast<long long>(number)) > 0;
    }
    return numeric && number >= 0 && number <= high;
}

LogicError AnswerBounds::Field::Error(const std::string& shown) const {
    // The rule names the code table, the 0, 1 or 2 choice when high is 2, or else the range up to
    // high. The message uses the hint in place of the field name when there is one.
    const std::string rule = codes != nullptr ? name + "应为代码表" + codeTable + "中的代码"
                             : high == 2      ? name + "的取值应为0、1或2"
                                         : name + "的取值应在0～" + NumberText(high) + "之间";
    return {"取值范围：" + rule,
            (hint.empty() ? name : hint) + "的值为" + shown + "，超出了规定的取值范围", page, name};
}

namespace {

std::string ColumnText(sqlite3_stmt* row, int column) {
    // The text is read with its byte count, so bytes after an embedded zero are kept; a null text
    // gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column)))
                : std::string();
}

}  // namespace

std::vector<LogicError> AnswerBounds::Check(const RowSnapshot& row) const {
    std::vector<LogicError> errors;
    for (const Field& field : fields_) {
        const RowSnapshot::Cell& cell = row.At(field.column);
        // A NULL cell is an empty answer and passes. A text cell counts as non-numeric, so it
        // always fails and is shown in quotes.
        if (cell.type == SQLITE_NULL) continue;
        const bool numeric = cell.type == SQLITE_INTEGER || cell.type == SQLITE_FLOAT;
        if (field.Admits(numeric, cell.real)) continue;
        errors.push_back(field.Error(numeric ? NumberText(cell.real)
                                             : "“" + ColumnText(row.Row(), field.column) + "”"));
    }
    return errors;
}

std::vector<LogicError> AnswerBounds::Check(const ValueOf& value) const {
    std::vector<LogicError> errors;
    for (const Field& field : fields_) {
        const std::optional<double> number = value(field.name);
        // Values asked by name are always numbers; a nullopt skips the field.
        if (!number) continue;
        if (!field.Admits(true, *number)) errors.push_back(field.Error(NumberText(*number)));
    }
    return errors;
}

}  // namespace tallwick::check
