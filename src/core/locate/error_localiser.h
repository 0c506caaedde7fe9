#pragma once

// Which answers of a record with logic errors are probably wrong: the fewest answers whose
// change lets every rule hold (the Fellegi-Holt principle), found with a mixed-integer program,
// and values for them: first the values a keying slip explains, else the nearest that let every
// rule hold. An answer never keyed (empty, stored as 0) that a repair needs is named without a
// value: the paper form has it. A suggestion is given only when the compiled rules and the
// answers' limits pass the repaired record, and every search ends within its budget.

#include "check/compiled_rules.h"
#include "locate/keying_slips.h"
#include "locate/locate_budget.h"
#include "locate/locate_catalogue.h"
#include "locate/repair_model.h"
#include "locate/rule_formula.h"

#include <functional>
#include <optional>
#include <vector>

namespace tallwick::locate {

// The rules a repair must satisfy: as formulas for the model, and the judge of a repaired record.
struct LocateRules {
    std::vector<FormulaRule> formulas;
    std::function<bool(const check::RecordValues&)> allHold;

    // The 139 delivered rules, judged by the compiled rules.
    static LocateRules Delivered();
    // Any rules, judged by their own formulas.
    static LocateRules FromFormulas(std::vector<FormulaRule> formulas);
};

// Why a repair clears an answer: the record's level does not ask for it.
inline constexpr const char* kUnaskedNote = "本级工会层次不填报，应为 0";

struct RepairChange {
    int field = 0;  // LocateFieldIndex
    double current = 0;
    double repaired = 0;
    // The record's level does not ask for the answer: the repair clears it (repaired is 0).
    bool unasked = false;
    // Never keyed: the answer is to be typed from the paper form; repaired is only a value with
    // which the rules hold, never shown as a suggestion.
    bool missing = false;
    // The slip of the hand that explains the typed value, when the repaired value undoes one.
    KeyingSlip slip = KeyingSlip::None;

    bool operator==(const RepairChange&) const = default;
};

struct Localisation {
    enum class Outcome {
        NoErrors,    // every rule holds and every answer is within its limits
        Suggested,   // changes holds a repair, checked by the judge
        Incomplete,  // the only changes are answers never keyed: the form is not finished
        NoRepair,    // no values within the answers' limits let every rule hold
        NotFound,    // the solver gave no answer that passed the judge
        TooMany,     // the budget ran out before any repair was found: see pages
    };
    Outcome outcome = Outcome::NoErrors;
    std::vector<RepairChange> changes;  // in questionnaire order
    // Suggested or Incomplete: false when the budget ran out first, so that a smaller repair
    // may exist.
    bool smallest = true;
    // TooMany: the entry pages (1 表1 ... 13 附表2) that hold the broken rules' answers.
    std::vector<int> pages;
};

struct LocateOptions {
    std::chrono::milliseconds budget = kRecordBudget;
    const std::atomic<bool>* stopped = nullptr;  // set from elsewhere: end as if out of time
};

class ErrorLocaliser {
  public:
    ErrorLocaliser(LocateCatalogue catalogue, LocateRules rules);

    // The record's cover fields stay as they are; answers that its level (c904) does not ask
    // for are cleared, as the entry window clears them; every other answer may change.
    Localisation Locate(const check::RecordValues& record, const LocateOptions& options = {}) const;

    // Whether every rule holds and every answer the level asks for is within its limits.
    bool Clean(const check::RecordValues& record) const;

    // The weight of a smallest repair from one model over every answer at once: slow on hard
    // records and unsound with gross values, but built apart from Locate's search, so that tests
    // and benchmarks can hold Locate's repairs against it. nullopt when that model has no answer.
    std::optional<double> SmallestRepairCost(const check::RecordValues& record) const;

    const LocateCatalogue& Catalogue() const { return catalogue_; }
    const LocateRules& Rules() const { return rules_; }

  private:
    class Search;

    LocateCatalogue catalogue_;
    LocateRules rules_;
    std::vector<std::vector<int>> ruleFields_;  // per formula: the fields it names, once each
    std::vector<std::vector<int>> fieldRules_;  // per field: the formulas that name it
};

// The record with every change applied.
check::RecordValues Repaired(check::RecordValues record, const std::vector<RepairChange>& changes);

}  // namespace tallwick::locate
