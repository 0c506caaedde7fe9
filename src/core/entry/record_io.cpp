/*
 * Reads and writes one record as a pair of rows, one in dt_data and one in dt_data1, keyed by the
 * code column c901. EntryCatalogue loads DT_FieldList in sequence order and splits it: the last
 * kData1Rows rows go to dt_data1, the rest to dt_data, and the first row to both. WriteRecordRows
 * asks the FieldSource for each catalogue field and converts each value by the row's types. It
 * adds RecordState and c900 to the dt_data list, then updates or inserts each table; WriteRecord
 * runs this inside a transaction. ReadRecord fills two maps keyed by lower-case column name, and
 * StoredRecord::ValueOf looks values up in them.
 */
#include "entry/record_io.h"

#include "common/ascii.h"
#include "common/number_text.h"

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace tallwick::entry {
namespace {

// Column names are identifiers and cannot be bound; the catalogue's names are checked instead.
std::string QuotedColumn(const std::string& name) {
    // Only ASCII letters, digits and underscore pass, and an empty name is refused, so the
    // double-quoted result cannot close its quotes early.
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '_';
    });
    if (!plain) throw std::invalid_argument("field name not usable as a column: " + name);
    return '"' + name + '"';
}

RowValues ReadRow(SQLite::Database& db, const char* table, double code) {
    // The table name is joined in unquoted; every caller in this file passes a fixed table name.
    SQLite::Statement query(db, std::string("SELECT * FROM ") + table + " WHERE c901=?");
    query.bind(1, code);
    RowValues row;
    // When no row has the code, the map stays empty, and ReadRecord reads that as not found.
    if (!query.executeStep()) return row;
    for (int i = 0; i < query.getColumnCount(); ++i) {
        const SQLite::Column column = query.getColumn(i);
        // Blob and NULL columns both stay monostate.
        FieldValue value;
        if (column.isInteger())
            value = column.getInt64();
        else if (column.isFloat())
            value = column.getDouble();
        else if (column.isText())
            value = column.getString();
        // Keys are lower-cased so that ValueOf can match catalogue names whatever their case.
        row[AsciiLower(query.getColumnName(i))] = value;
    }
    return row;
}

std::string TrimBlanksOf(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    // For example, "  ab \n" gives first=2 and last=3, so substr(2, 2) returns "ab".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

struct Assignment {
    std::string column;
    FieldValue value;
};

// The column, not the entry box, decides whether decimals are kept: a box that takes only whole
// numbers may stand for a floating-point column (y001), whose stored or taken 12.5 stays 12.5.
bool WholeNumberColumn(const CatalogueRow& row) {
    // Only a fieldType of "double", in any case, keeps decimals; "Long", "Boolean-coded" and
    // "Text(60)" all count as whole-number columns.
    return AsciiLower(row.fieldType) != "double";
}

FieldValue Converted(const CatalogueRow& row, const FieldValue& value) {
    if (row.queryType == kText) return TrimBlanksOf(AsText(value));
    const double number = AsNumber(value);
    // Any query type other than kText comes through here. A kInteger field with fieldType "Long"
    // turns 12.5 into 13 by llround, and the text "3.7" into 4; with "Double" the value stays
    // 12.5.
    if (row.queryType == kDecimal || !WholeNumberColumn(row)) return number;
    return static_cast<std::int64_t>(std::llround(number));
}

void Bind(SQLite::Statement& statement, int index, const FieldValue& value) {
    // A monostate value binds SQL NULL, so a control that yields an empty value clears the column.
    if (const auto* i = std::get_if<std::int64_t>(&value))
        statement.bind(index, *i);
    else if (const auto* d = std::get_if<double>(&value))
        statement.bind(index, *d);
    else if (const auto* s = std::get_if<std::string>(&value))
        statement.bind(index, *s);
    else
        statement.bind(index);
}

// UPDATE of the row with `key`; when there is none, INSERT.
void WriteRow(SQLite::Database& db, const char* table, const std::vector<Assignment>& values,
              std::optional<double> key) {
    if (key) {
        std::string sql = std::string("UPDATE ") + table + " SET ";
        for (std::size_t i = 0; i < values.size(); ++i) {
            sql += (i ? ", " : "") + QuotedColumn(values[i].column) + "=?";
        }
        SQLite::Statement update(db, sql + " WHERE c901=?");
        for (std::size_t i = 0; i < values.size(); ++i) {
            Bind(update, static_cast<int>(i + 1), values[i].value);
        }
        update.bind(static_cast<int>(values.size() + 1), *key);
        // exec returns the number of changed rows. Zero means no row has the key, so control falls
        // through to INSERT, which is how a missing dt_data1 partner is created.
        if (update.exec() > 0) return;
    }
    // The key is not added here, so an inserted row carries a code only if the assignments include
    // c901.
    std::string columns, marks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        columns += (i ? ", " : "") + QuotedColumn(values[i].column);
        marks += i ? ", ?" : "?";
    }
    SQLite::Statement insert(
        db, std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")");
    for (std::size_t i = 0; i < values.size(); ++i) {
        Bind(insert, static_cast<int>(i + 1), values[i].value);
    }
    insert.exec();
}

std::vector<Assignment> Collect(const std::vector<const CatalogueRow*>& rows,
                                const FieldSource& values) {
    std::vector<Assignment> out;
    for (const CatalogueRow* row : rows) {
        // Fields without a control are left out: an UPDATE keeps their stored values, and an
        // INSERT leaves them to the column defaults.
        if (const auto value = values(row->fieldName)) {
            out.push_back({row->fieldName, Converted(*row, *value)});
        }
    }
    return out;
}

}  // namespace

EntryCatalogue::EntryCatalogue(std::vector<CatalogueRow> rows) : rows_(std::move(rows)) {}

EntryCatalogue EntryCatalogue::Read(SQLite::Database& db) {
    SQLite::Statement query(
        db,
        "SELECT id, FieldName, QueryType, Rule, FieldType FROM DT_FieldList ORDER BY sequence, id");
    std::vector<CatalogueRow> rows;
    while (query.executeStep()) {
        rows.push_back({query.getColumn(0).getInt64(), query.getColumn(1).getString(),
                        query.getColumn(2).getInt(), query.getColumn(3).getString(),
                        query.getColumn(4).getString()});
    }
    return EntryCatalogue(std::move(rows));
}

bool EntryCatalogue::BelongsToData1(std::size_t index) const {
    // With 20 rows, indices 7 to 19 belong to dt_data1; with 13 rows or fewer none do.
    return rows_.size() > kData1Rows && index >= rows_.size() - kData1Rows;
}

std::vector<const CatalogueRow*> EntryCatalogue::DataRows() const {
    std::vector<const CatalogueRow*> rows;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (!BelongsToData1(i)) rows.push_back(&rows_[i]);
    }
    return rows;
}

std::vector<const CatalogueRow*> EntryCatalogue::Data1Rows() const {
    std::vector<const CatalogueRow*> rows;
    if (rows_.empty()) return rows;
    // The first catalogue row goes to both tables. With 13 rows or fewer, it is the only one in
    // dt_data1.
    rows.push_back(&rows_.front());
    for (std::size_t i = 1; i < rows_.size(); ++i) {
        if (BelongsToData1(i)) rows.push_back(&rows_[i]);
    }
    return rows;
}

double AsNumber(const FieldValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    // strtod reads a leading number and gives 0 when there is none, so "12abc" becomes 12 and
    // "abc" becomes 0.
    if (const auto* s = std::get_if<std::string>(&value)) return std::strtod(s->c_str(), nullptr);
    return 0;
}

std::string AsText(const FieldValue& value) {
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return CodeText(*d);
    return {};
}

FieldValue StoredRecord::ValueOf(const EntryCatalogue& catalogue, std::size_t index) const {
    const RowValues& row = catalogue.BelongsToData1(index) ? data1 : data;
    // index must be below Rows().size(), because Rows()[index] is not checked.
    const auto it = row.find(AsciiLower(catalogue.Rows()[index].fieldName));
    return it == row.end() ? FieldValue{} : it->second;
}

StoredRecord ReadRecord(SQLite::Database& db, double code) {
    StoredRecord record;
    record.data = ReadRow(db, "dt_data", code);
    record.data1 = ReadRow(db, "dt_data1", code);
    // found depends on dt_data alone, so a record whose dt_data1 row is missing is still found,
    // with data1 empty.
    record.found = !record.data.empty();
    return record;
}

double ProposeNewCode(SQLite::Database& db) {
    // MAX over an empty table is NULL, and NULL+1 stays NULL, hence the 0 fallback.
    SQLite::Statement query(db, "SELECT MAX(c901)+1 AS NSI FROM dt_data");
    query.executeStep();
    return query.getColumn(0).isNull() ? 0.0 : query.getColumn(0).getDouble();
}

std::string CodeText(double code) {
    return NumberText(code);
}

bool CodeIsStored(SQLite::Database& db, double code) {
    SQLite::Statement query(db, "SELECT count(*) FROM dt_data WHERE c901=?");
    query.bind(1, code);
    query.executeStep();
    return query.getColumn(0).getInt64() > 0;
}

double WriteRecord(SQLite::Database& db, const EntryCatalogue& catalogue, const FieldSource& values,
                   const RecordWrite& write) {
    // If WriteRecordRows throws, commit is never reached and the transaction's destructor rolls
    // back both tables.
    SQLite::Transaction transaction(db);
    const double code = WriteRecordRows(db, catalogue, values, write);
    transaction.commit();
    return code;
}

double WriteRecordRows(SQLite::Database& db, const EntryCatalogue& catalogue,
                       const FieldSource& values, const RecordWrite& write) {
    std::vector<Assignment> data = Collect(catalogue.DataRows(), values);
    // These two columns are written to dt_data only, after the catalogue fields.
    data.push_back({"RecordState", static_cast<std::int64_t>(write.recordState)});
    data.push_back({"c900", write.processorStamp});
    const std::vector<Assignment> data1 = Collect(catalogue.Data1Rows(), values);

    WriteRow(db, "dt_data", data, write.existingCode);
    WriteRow(db, "dt_data1", data1, write.existingCode);

    // The code returned is the c901 value written when a control supplied one; otherwise it is the
    // existing key, or 0 for a new record with no code.
    const auto code = std::find_if(data.begin(), data.end(), [](const Assignment& a) {
        return AsciiLower(a.column) == "c901";
    });
    return code == data.end() ? write.existingCode.value_or(0) : AsNumber(code->value);
}

}  // namespace tallwick::entry
