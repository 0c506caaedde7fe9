// One verdict on a record whatever the path: a check run, an import's judgement on arrival, the
// localiser (and so the suggestion line), each over the same records with a rule error, an
// answer outside its limits, a code outside its code list, both kinds, or none.
#include "check/record_verdict.h"
#include "check/check_report.h"
#include "check/check_run.h"
#include "check/compiled_rules.h"
#include "locate/error_localiser.h"
#include "locate/stored_record.h"
#include "locate/suggestion_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace tallwick {
namespace {

struct VerdictCase {
    const char* record;
    const char* columns;  // set on a clean county-level union (level 4)
    bool clean;
};

const VerdictCase kCases[] = {
    {"no error", "", true},
    {"a rule error only", ", z002 = 5", false},
    {"a yes/no answer outside its limits only", ", s020 = 39", false},
    {"a level outside its code list only", ", c904 = 77", false},
    {"a rule error and a limit error", ", z002 = 5, s020 = 39", false},
};

class RecordVerdictTest : public ::testing::Test {
  protected:
    // The records, each with state 1 as a package might claim, codes 100000000001 up.
    void AddRecords() {
        double code = 100000000001;
        for (const VerdictCase& c : kCases) {
            const std::string key = std::to_string(static_cast<long long>(code));
            copy.Db().exec(
                "INSERT INTO dt_data (c901, c902, c904, c907, RecordState, z001, z003) "
                "VALUES (" +
                key + ", '单位', 4, 1, 1, 1, 1)");
            copy.Db().exec("INSERT INTO dt_data1 (c901) VALUES (" + key + ")");
            if (*c.columns) {
                copy.Db().exec("UPDATE dt_data SET " + std::string(c.columns + 2) +
                               " WHERE c901 = " + key);
            }
            code += 1;
        }
    }

    int StateOf(double code) {
        SQLite::Statement query(copy.Db(), "SELECT RecordState FROM dt_data WHERE c901 = ?");
        query.bind(1, code);
        query.executeStep();
        return query.getColumn(0).getInt();
    }

    void ResetStates() { copy.Db().exec("UPDATE dt_data SET RecordState = 1"); }

    test::DeliveredDatabaseCopy copy{test::WithoutLimitGuards{}};
    test::TempFolder temp;
};

TEST_F(RecordVerdictTest, EveryPathGivesTheSameVerdict) {
    AddRecords();
    const check::FieldHints hints = check::FieldHints::Load(copy.Db());
    const check::CompiledRuleSet rules(hints);

    check::CheckReport report(temp.Path() / "check.txt");
    check::CheckDataset(copy.Db(), check::CheckScope::All(), rules, report, {});
    std::vector<int> checkRun;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        checkRun.push_back(StateOf(100000000001.0 + static_cast<double>(i)));
    }

    ResetStates();
    check::JudgeStoredStates(copy.Db(), "");
    const locate::ErrorLocaliser localiser(locate::LocateCatalogue::Read(copy.Db()),
                                           locate::LocateRules::Delivered());
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const VerdictCase& c = kCases[i];
        SCOPED_TRACE(c.record);
        const double code = 100000000001.0 + static_cast<double>(i);
        const int expected = c.clean ? 1 : 2;
        EXPECT_EQ(checkRun[i], expected) << "check run";
        EXPECT_EQ(StateOf(code), expected) << "judged on arrival";
        const auto stored = locate::ReadStoredValues(copy.Db(), code);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(localiser.Clean(stored->values), c.clean) << "localiser";
        const locate::Localisation found = localiser.Locate(stored->values);
        EXPECT_EQ(found.outcome == locate::Localisation::Outcome::NoErrors, c.clean);
        EXPECT_EQ(locate::SuggestionLine(found, hints).has_value(), !c.clean) << "suggestion line";
    }
}

}  // namespace
}  // namespace tallwick
