/*
 * Holds what localisation needs to know about each answer: its limits, what changing it costs, and
 * which record levels ask for it. The constructor sets defaults: weight 1, the code limits, and
 * decimals wherever the field table marks a field real. FromRows lays the entry catalogue rows
 * over those defaults, and Read adds the listed level codes from the database.
 */
#include "locate/locate_catalogue.h"

#include "entry/level_rule.h"
#include "entry/record_io.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

namespace tallwick::locate {
namespace {

// Coded answers whose codes go beyond the yes/no pair: 0 stands for no answer.
constexpr std::pair<std::string_view, double> kCodeLimits[] = {
    {"z010", 3},  // 女职工委员会主任任职情况, codes 1 to 3
    {"b044", 4},  // 创建活动领导小组组长, codes 1 to 4
    {"b045", 4},  // 创建活动办公室所在单位, codes 1 to 4
};

// What changing an answer costs a repair. Every answer costs the same for now; a field that
// users find harder to get wrong would cost more.
constexpr std::array<std::pair<std::string_view, double>, 0> kChangeWeights{};

}  // namespace

// For example, 1.5 fails for a whole field that is not stored with decimals.
bool AnswerLimits::Admits(double value) const {
    if (!std::isfinite(value) || value < 0 || value > upper) return false;
    return !whole || storedDecimals || value == std::floor(value);
}

LocateCatalogue::LocateCatalogue() {
    weights_.fill(1.0);
    // The weight table is empty, so every answer keeps weight 1.
    for (const auto& [name, weight] : kChangeWeights) weights_[LocateFieldIndex(name)] = weight;
    for (const auto& [name, upper] : kCodeLimits) limits_[LocateFieldIndex(name)].upper = upper;
    for (int f = 0; f < kLocateFieldCount; ++f) {
        limits_[static_cast<std::size_t>(f)].storedDecimals =
            LocateFields()[static_cast<std::size_t>(f)].real;
    }
}

LocateCatalogue LocateCatalogue::FromRows(const std::vector<entry::CatalogueRow>& rows) {
    LocateCatalogue catalogue;
    for (const entry::CatalogueRow& row : rows) {
        const int field = LocateFieldIndex(row.fieldName);
        // Unknown names and cover fields are skipped. A later row for the same field overwrites
        // its level rule.
        if (field < 0 || IsCoverField(field)) continue;
        AnswerLimits& limits = catalogue.limits_[static_cast<std::size_t>(field)];
        if (row.queryType == entry::kDecimal) limits.whole = false;
        // A two-valued row sets the upper limit to 2, even over a code limit set by the
        // constructor.
        if (row.queryType == entry::kTwoValued) limits.upper = 2;
        catalogue.levelRules_[static_cast<std::size_t>(field)] = row.rule;
    }
    return catalogue;
}

LocateCatalogue LocateCatalogue::Read(SQLite::Database& db) {
    LocateCatalogue catalogue = FromRows(entry::EntryCatalogue::Read(db).Rows());
    // Ascending order is needed by the binary search in LevelListed.
    SQLite::Statement codes(db, "SELECT ID FROM CT_LevelCode ORDER BY ID");
    while (codes.executeStep()) catalogue.levels_.push_back(codes.getColumn(0).getDouble());
    return catalogue;
}

bool LocateCatalogue::LevelListed(double level) const {
    // With no listed levels, as after FromRows alone, every level counts as listed.
    return levels_.empty() || std::binary_search(levels_.begin(), levels_.end(), level);
}

double LocateCatalogue::NearestLevel(double level) const {
    if (levels_.empty()) return level;
    // Ties go to the first, lower level: with levels 1 and 3, level 2 gives 1.
    return *std::min_element(levels_.begin(), levels_.end(), [&](double a, double b) {
        return std::fabs(a - level) < std::fabs(b - level);
    });
}

bool LocateCatalogue::Answered(int field, int level) const {
    if (IsCoverField(field)) return false;
    const std::string& rule = levelRules_[static_cast<std::size_t>(field)];
    // An empty level rule means every level asks for the answer.
    return rule.empty() || entry::EvaluateLevelRule(level, rule);
}

}  // namespace tallwick::locate
