// Error localisation: the smallest repairs of hand-made records, the judge of every suggestion,
// records no repair can mend, determinism, and the formulas' agreement with the compiled rules.
#include "locate/error_localiser.h"
#include "check/compiled_rules.h"
#include "locate/delivered_formulas.h"
#include "locate/locate_fields.h"
#include "locate/suggestion_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallwick::locate {
namespace {

using Values = std::vector<std::pair<std::string, double>>;

check::RecordValues Record(const Values& values) {
    check::RecordValues record;
    for (const auto& [name, value] : values) SetFieldValue(record, LocateFieldIndex(name), value);
    return record;
}

// A provincial union (level 1) that breaks no rule.
Values CleanProvince() {
    return {{"c901", 100000000001},
            {"c904", 1},
            {"z001", 40},
            {"z002", 20},
            {"z003", 10},
            {"z004", 20},
            {"z005", 10},
            {"x001", 5},
            {"x002", 1},
            {"x003", 2},
            {"b017", 3},
            {"b018", 2000},
            {"f008", 1},
            {"f009", 5},
            {"f010", 3},
            {"f011", 1},
            {"f012", 2},
            {"d005", 20},
            {"d007", 3},
            {"d012", 10},
            {"d014", 10},
            {"d024", 10},
            {"d023", 40},
            {"d032", 1},
            {"d039", 5},
            {"d045", 45},
            {"d046", 5},
            {"d050", 5}};
}

Values With(Values values, const Values& changes) {
    for (const auto& [name, value] : changes) {
        const auto at = std::find_if(values.begin(), values.end(),
                                     [&](const auto& pair) { return pair.first == name; });
        if (at == values.end()) {
            values.emplace_back(name, value);
        } else {
            at->second = value;
        }
    }
    return values;
}

struct Change {
    std::string field;
    double current = 0;
    double repaired = 0;
    bool unasked = false;

    bool operator==(const Change&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Change& change) {
        return out << change.field << ' ' << change.current << " -> " << change.repaired
                   << (change.unasked ? " (unasked)" : "");
    }
};

std::vector<Change> Named(const Localisation& found) {
    std::vector<Change> named;
    for (const RepairChange& change : found.changes) {
        named.push_back({std::string(LocateFields()[static_cast<std::size_t>(change.field)].name),
                         change.current, change.repaired, change.unasked});
    }
    return named;
}

// A county-level union (level 3, which answers the appendix) as the entry window leaves a form
// barely begun: a few answers typed, everything else empty.
Values MostlyEmptyCounty() {
    return {{"c901", 100000000002}, {"c904", 3}, {"z001", 12}, {"z003", 12}, {"x001", 3}};
}

class Localiser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        test::DeliveredDatabaseCopy copy;
        catalogue_ = new LocateCatalogue(LocateCatalogue::Read(copy.Db()));
    }
    static void TearDownTestSuite() { delete catalogue_; }

    static ErrorLocaliser Delivered() { return {*catalogue_, LocateRules::Delivered()}; }

    static LocateCatalogue* catalogue_;
};

LocateCatalogue* Localiser::catalogue_ = nullptr;

TEST_F(Localiser, TheCleanRecordHasNothingToSuggest) {
    const check::RecordValues record = Record(CleanProvince());
    ASSERT_TRUE(check::CompiledRuleSet(check::FieldHints()).FailingRules(record).empty());
    EXPECT_EQ(Delivered().Locate(record).outcome, Localisation::Outcome::NoErrors);
}

TEST_F(Localiser, FindsTheSmallestRepairOfHandMadeFaults) {
    const struct {
        const char* fault;
        Values changes;
        std::vector<Change> repair;
        Values base = CleanProvince();
    } cases[] = {
        // Rules 113 and 121 both point at the one addend that fits both.
        {"one wrong addend", {{"d014", 1}}, {{"d014", 1, 10}}},
        // Rules 108, 113 and 115 agree on the total; their parts would take three changes.
        {"a wrong total", {{"d012", 100}}, {{"d012", 100, 10}}},
        // Rule 57: "no" with follow-up numbers; clearing them would take four changes.
        {"a yes/no answer against its follow-up numbers", {{"f008", 2}}, {{"f008", 2, 1}}},
        {"two independent faults", {{"d014", 1}, {"f008", 2}}, {{"f008", 2, 1}, {"d014", 1, 10}}},
        // Rule 38: the amount in yuan goes a cent above the count rather than the count below it.
        {"a decimal amount below its count", {{"b018", 2.5}}, {{"b018", 2.5, 3.01}}},
        // Outside its codes: the yes/no answer must change whatever the rules say.
        {"an answer outside its codes", {{"l001", 7}, {"l002", 3}}, {{"l001", 7, 1}}},
        // Gross typos: one change brings each back, however far the value went.
        {"z001 at 4e8", {{"z001", 4e8}}, {{"z001", 4e8, 40}}},
        {"z001 at 1e11", {{"z001", 1e11}}, {{"z001", 1e11, 40}}},
        {"z001 at the largest answer", {{"z001", 99999999999999}}, {{"z001", 99999999999999, 40}}},
        {"d012 at 4e8", {{"d012", 4e8}}, {{"d012", 4e8, 10}}},
        {"d012 at 1e11", {{"d012", 1e11}}, {{"d012", 1e11, 10}}},
        {"d012 at the largest answer", {{"d012", 99999999999999}}, {{"d012", 99999999999999, 10}}},
        {"z004 at 4e8", {{"z004", 4e8}}, {{"z004", 4e8, 20}}},
        {"z004 at 1e11", {{"z004", 1e11}}, {{"z004", 1e11, 20}}},
        {"z004 at the largest answer", {{"z004", 99999999999999}}, {{"z004", 99999999999999, 20}}},
        // A county trade union (level 5) does not answer b037-b039: the stray 7 is cleared, as
        // the entry window would clear it, and that is the whole repair of rule 50.
        {"an unasked answer holding a value",
         {{"b037", 7}},
         {{"b037", 7, 0, true}},
         {{"c901", 100000000003},
          {"c904", 5},
          {"z001", 12},
          {"z003", 12},
          {"x001", 3},
          {"x003", 1}}},
    };
    const ErrorLocaliser localiser = Delivered();
    const check::CompiledRuleSet compiled{check::FieldHints()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const check::RecordValues record = Record(With(c.base, c.changes));
        ASSERT_FALSE(compiled.FailingRules(record).empty());
        const Localisation found = localiser.Locate(record);
        ASSERT_EQ(found.outcome, Localisation::Outcome::Suggested);
        EXPECT_EQ(Named(found), c.repair);
        EXPECT_TRUE(compiled.FailingRules(Repaired(record, found.changes)).empty());
    }
}

TEST_F(Localiser, RepairsAMostlyEmptyFormWithTheFewestChangesTheWholeModelFinds) {
    // Every appendix total and average the level asks for is missing: many rules break at
    // once and the repair runs through the chains of totals and their parts.
    const ErrorLocaliser localiser = Delivered();
    const check::CompiledRuleSet compiled{check::FieldHints()};
    for (const Values& values : {MostlyEmptyCounty(), With(MostlyEmptyCounty(), {{"c904", 1}}),
                                 With(MostlyEmptyCounty(), {{"z001", 0}, {"z003", 0}})}) {
        const check::RecordValues record = Record(values);
        ASSERT_GT(compiled.FailingRules(record).size(), 3u);
        const Localisation found = localiser.Locate(record);
        // What the form lacks is named for keying, not given invented values.
        ASSERT_EQ(found.outcome, Localisation::Outcome::Incomplete);
        EXPECT_TRUE(std::all_of(found.changes.begin(), found.changes.end(),
                                [](const RepairChange& change) { return change.missing; }));
        EXPECT_TRUE(compiled.FailingRules(Repaired(record, found.changes)).empty());
        const std::optional<double> least = localiser.SmallestRepairCost(record);
        ASSERT_TRUE(least.has_value());
        EXPECT_EQ(static_cast<double>(found.changes.size()), *least);
    }
}

TEST_F(Localiser, EverySuggestionPassesTheCompiledRulesAndTheLimits) {
    // Random faults of every kind on the clean record, at every level.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> field(0, kLocateFieldCount - 1);
    std::uniform_int_distribution<int> value(0, 60);
    std::uniform_int_distribution<int> level(1, 12);
    const ErrorLocaliser localiser = Delivered();
    const check::CompiledRuleSet compiled{check::FieldHints()};
    int suggested = 0;
    for (int i = 0; i < 300; ++i) {
        check::RecordValues record = Record(With(CleanProvince(), {{"c904", level(random)}}));
        for (int f = 0; f < 3; ++f) {
            const int target = field(random);
            if (!IsCoverField(target)) SetFieldValue(record, target, value(random));
        }
        const Localisation found = localiser.Locate(record);
        ASSERT_NE(found.outcome, Localisation::Outcome::NotFound);
        if (found.outcome != Localisation::Outcome::Suggested) continue;
        ++suggested;
        const check::RecordValues repaired = Repaired(record, found.changes);
        EXPECT_TRUE(compiled.FailingRules(repaired).empty());
        for (const RepairChange& change : found.changes) {
            // An answer the level does not ask for is only ever cleared.
            EXPECT_EQ(localiser.Catalogue().Answered(change.field, static_cast<int>(record.c904)),
                      !change.unasked);
            if (change.unasked) {
                EXPECT_EQ(change.repaired, 0);
            }
            EXPECT_TRUE(localiser.Catalogue().Limits(change.field).Admits(change.repaired));
        }
    }
    EXPECT_GT(suggested, 50);
}

TEST_F(Localiser, SaysSoWhenNoRepairWithinTheLimitsExists) {
    // Each rule can hold, but not all of them within the answers' limits; the independent
    // model over every answer agrees that nothing repairs the record.
    const Linear z001 = Linear::Field("z001"), z002 = Linear::Field("z002");
    const Linear z009 = Linear::Field("z009"), z015 = Linear::Field("z015");
    const Linear x005 = Linear::Field("x005");
    const struct {
        const char* why;
        std::vector<FormulaRule> rules;
    } cases[] = {
        {"contradicting rules", {{1, z002 <= z001}, {2, z002 > z001 + Linear::Constant(1)}}},
        {"two yes/no codes cannot add up to 5",
         {{1, z009 + z015 >= Linear::Constant(5) || z001 < Linear::Constant(0)}}},
        // x005 is not asked of a level 5 union, so it stays empty whatever else changes.
        {"a rule that needs an answer the level does not ask for",
         {{1, x005 > Linear::Constant(0) || z001 > Linear::Constant(5)},
          {2, z001 <= Linear::Constant(4)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ErrorLocaliser artificial(*catalogue_, LocateRules::FromFormulas(c.rules));
        const check::RecordValues record = Record({{"c904", 5}, {"z001", 3}});
        const Localisation none = artificial.Locate(record);
        EXPECT_EQ(none.outcome, Localisation::Outcome::NoRepair);
        EXPECT_TRUE(none.changes.empty());
        EXPECT_FALSE(artificial.SmallestRepairCost(record).has_value());
    }
}

// The answers a repair names as never keyed, and those it gives values.
struct Verdict {
    Localisation::Outcome outcome;
    std::vector<std::string> missing;
    std::vector<Change> valued;
};

Verdict VerdictOf(const Localisation& found) {
    Verdict verdict{found.outcome, {}, {}};
    for (const Change& change : Named(found)) {
        const auto at =
            std::find_if(found.changes.begin(), found.changes.end(), [&](const auto& c) {
                return LocateFields()[static_cast<std::size_t>(c.field)].name == change.field;
            });
        if (at->missing) {
            verdict.missing.push_back(change.field);
        } else {
            verdict.valued.push_back(change);
        }
    }
    return verdict;
}

TEST_F(Localiser, AnAnswerNeverKeyedIsNamedForKeyingNotGivenAValue) {
    const Values halfKeyedAppendix = {{"d012", 0}, {"d014", 0}, {"d024", 0},
                                      {"d023", 0}, {"d045", 0}, {"d046", 0}};
    const struct {
        const char* form;
        Values changes;
        Localisation::Outcome outcome;
        std::vector<std::string> missing;
        std::vector<Change> valued;
    } cases[] = {
        // A page begun and left: what it lacks is keyed from the paper form.
        {"a half-keyed page",
         halfKeyedAppendix,
         Localisation::Outcome::Incomplete,
         {"d012", "d014", "d023", "d024", "d045", "d046"},
         {}},
        // The total is missing, not its typed parts wrong: they are not erased to suit it.
        {"a blank total with keyed parts",
         {{"d012", 0}},
         Localisation::Outcome::Incomplete,
         {"d012"},
         {}},
        // The typo is undone; the blanks around it are named.
        {"a typo among blanks",
         With(halfKeyedAppendix, {{"z004", 200}}),
         Localisation::Outcome::Suggested,
         {"d012", "d014", "d023", "d024", "d045", "d046"},
         {{"z004", 200, 20}}},
    };
    const ErrorLocaliser localiser = Delivered();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const Localisation found = localiser.Locate(Record(With(CleanProvince(), c.changes)));
        const Verdict verdict = VerdictOf(found);
        EXPECT_EQ(verdict.outcome, c.outcome);
        EXPECT_EQ(verdict.missing, c.missing);
        EXPECT_EQ(verdict.valued, c.valued);
    }
}

TEST_F(Localiser, ASlipOfTheHandIsUndoneToTheValueOnThePaperForm) {
    // z003..z006 add up to z001; x003 is at most x001; d014 is a part of the total d012.
    const Values sums = With(CleanProvince(), {{"z001", 141}, {"z003", 111}});
    const struct {
        const char* slip;
        Values base;
        Values typed;
        Change repair;
        KeyingSlip kind;
    } cases[] = {
        {"a zero too many",
         CleanProvince(),
         {{"x003", 20}},
         {"x003", 20, 2},
         KeyingSlip::ExtraZero},
        {"a zero too few",
         CleanProvince(),
         {{"d014", 1}},
         {"d014", 1, 10},
         KeyingSlip::DroppedZero},
        {"a digit typed twice",
         CleanProvince(),
         {{"z003", 110}},
         {"z003", 110, 10},
         KeyingSlip::DoubledDigit},
        {"two digits swapped",
         sums,
         {{"z001", 114}},
         {"z001", 114, 141},
         KeyingSlip::SwappedDigits},
        {"a digit dropped", sums, {{"z001", 14}}, {"z001", 14, 141}, KeyingSlip::DroppedDigit},
    };
    const ErrorLocaliser localiser = Delivered();
    const check::CompiledRuleSet compiled{check::FieldHints()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slip);
        ASSERT_TRUE(compiled.FailingRules(Record(c.base)).empty());
        const check::RecordValues record = Record(With(c.base, c.typed));
        const Localisation found = localiser.Locate(record);
        ASSERT_EQ(found.outcome, Localisation::Outcome::Suggested);
        EXPECT_EQ(Named(found), std::vector<Change>{c.repair});
        ASSERT_EQ(found.changes.size(), 1u);
        EXPECT_EQ(found.changes[0].slip, c.kind);
        EXPECT_TRUE(found.smallest);
    }
}

TEST_F(Localiser, AnAnswerOutsideItsLimitsOrLevelCodeIsNeverClean) {
    const ErrorLocaliser localiser = Delivered();
    const struct {
        const char* what;
        Values changes;
        Change repair;
    } cases[] = {
        {"a yes/no answer at 39", {{"l001", 39}}, {"l001", 39, 2}},
        {"a level code outside the level table", {{"c904", 77}}, {"c904", 77, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const check::RecordValues record = Record(With(CleanProvince(), c.changes));
        EXPECT_FALSE(localiser.Clean(record));
        const Localisation found = localiser.Locate(record);
        ASSERT_EQ(found.outcome, Localisation::Outcome::Suggested);
        EXPECT_EQ(Named(found), std::vector<Change>{c.repair});
    }
    EXPECT_TRUE(localiser.Clean(Record(CleanProvince())));
}

TEST_F(Localiser, ARepairBeyondTheRecordsOwnScaleIsFound) {
    // Nothing in the record is near 30,000, yet that is what the rules ask for.
    const Linear z001 = Linear::Field("z001"), z002 = Linear::Field("z002");
    const ErrorLocaliser artificial(
        *catalogue_, LocateRules::FromFormulas(
                         {{1, z001 >= z002 + z002 + z002}, {2, z002 >= Linear::Constant(10000)}}));
    const Localisation found = artificial.Locate(Record({{"c904", 1}, {"z001", 5}}));
    ASSERT_EQ(found.outcome, Localisation::Outcome::Suggested);
    EXPECT_EQ(Named(found), (std::vector<Change>{{"z001", 5, 30000}, {"z002", 0, 10000}}));
}

TEST_F(Localiser, EveryRecordGetsAnAnswerWithinItsBudget) {
    std::mt19937 random(11);
    const auto atLimits = [&](int level) {
        check::RecordValues record = Record({{"c901", 100000000009}, {"c904", level}});
        for (int f = 0; f < kLocateFieldCount; ++f) {
            if (!IsCoverField(f)) SetFieldValue(record, f, catalogue_->Limits(f).upper);
        }
        return record;
    };
    const auto keyedAtRandom = [&](int level) {
        check::RecordValues record = Record({{"c901", 100000000009}, {"c904", level}});
        std::uniform_int_distribution<int> digits(0, 6);
        for (int f = 0; f < kLocateFieldCount; ++f) {
            if (IsCoverField(f)) continue;
            const double value = std::floor(std::pow(10.0, digits(random)) *
                                            std::uniform_real_distribution<double>(0, 1)(random));
            SetFieldValue(record, f, std::min(value, catalogue_->Limits(f).upper));
        }
        return record;
    };
    const ErrorLocaliser localiser = Delivered();
    const check::FieldHints hints;
    for (const int level : {1, 2, 3, 10}) {
        for (const auto& [shape, record] :
             {std::pair{"every answer at its limit", atLimits(level)},
              std::pair{"every answer keyed at random", keyedAtRandom(level)}}) {
            SCOPED_TRACE(std::string(shape) + " at level " + std::to_string(level));
            LocateOptions options;
            options.budget = std::chrono::milliseconds(200);
            const auto start = std::chrono::steady_clock::now();
            const Localisation found = localiser.Locate(record, options);
            const auto took = std::chrono::steady_clock::now() - start;
            // The budget and what a last solve takes to notice it; a loaded machine adds to it.
            EXPECT_LT(took, std::chrono::milliseconds(1500));
            EXPECT_NE(found.outcome, Localisation::Outcome::NoErrors);
            const std::optional<std::string> line = SuggestionLine(found, hints);
            ASSERT_TRUE(line.has_value());
            if (found.outcome == Localisation::Outcome::TooMany) {
                EXPECT_FALSE(found.pages.empty());
            }
            if (found.outcome == Localisation::Outcome::Suggested) {
                EXPECT_TRUE(localiser.Clean(Repaired(record, found.changes)));
            }
        }
    }
}

TEST_F(Localiser, AStopEndsTheSearchAtOnce) {
    check::RecordValues record = Record({{"c901", 100000000009}, {"c904", 1}});
    for (int f = 0; f < kLocateFieldCount; ++f) {
        if (!IsCoverField(f)) SetFieldValue(record, f, catalogue_->Limits(f).upper);
    }
    std::atomic<bool> stopped{true};
    LocateOptions options;
    options.budget = std::chrono::minutes(10);
    options.stopped = &stopped;
    const auto start = std::chrono::steady_clock::now();
    const Localisation found = Delivered().Locate(record, options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(found.outcome, Localisation::Outcome::TooMany);
}

TEST_F(Localiser, TheSameRecordAlwaysGetsTheSameSuggestion) {
    // Ties: any of four addends could take the missing 18; the answer must not wander.
    Values values = With(CleanProvince(), {{"z004", 2}});
    const ErrorLocaliser localiser = Delivered();
    const Localisation first = localiser.Locate(Record(values));
    ASSERT_EQ(first.outcome, Localisation::Outcome::Suggested);
    ASSERT_EQ(first.changes.size(), 1u);
    std::mt19937 random(3);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(values.begin(), values.end(), random);
        EXPECT_EQ(localiser.Locate(Record(values)).changes, first.changes);
        EXPECT_EQ(Delivered().Locate(Record(values)).changes, first.changes);
    }
}

TEST(DeliveredFormulas, AgreeWithTheCompiledRulesOnRandomRecords) {
    // Small values make ties, zeros and equalities likely; amounts get halves.
    std::mt19937 random(2018);
    std::uniform_int_distribution<int> small(0, 4);
    std::uniform_int_distribution<int> level(0, 13);
    std::bernoulli_distribution half(0.2);
    const auto formulas = DeliveredFormulas();
    ASSERT_EQ(formulas.size(), static_cast<std::size_t>(check::CompiledRuleSet::kRuleCount));
    const auto checks = check::CompiledRuleSet::Checks();
    for (int i = 0; i < 20000; ++i) {
        check::RecordValues record;
        for (int f = 0; f < kLocateFieldCount; ++f) {
            const LocateField& field = LocateFields()[static_cast<std::size_t>(f)];
            double value = small(random);
            if (field.real && half(random)) value += 0.5;
            SetFieldValue(record, f, field.name == "c904" ? level(random) : value);
        }
        const FieldValues read = [&](int f) { return FieldValue(record, f); };
        for (std::size_t r = 0; r < formulas.size(); ++r) {
            ASSERT_EQ(formulas[r].number, checks[r].number);
            ASSERT_EQ(Evaluate(formulas[r].holds, read), !checks[r].fails(record))
                << "rule " << checks[r].number << " on record " << i;
        }
    }
}

}  // namespace
}  // namespace tallwick::locate
