#include "locate/error_localiser.h"

#include "locate/delivered_formulas.h"
#include "locate/hitting_sets.h"
#include "locate/repair_model.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <set>

namespace tallwick::locate {
namespace {

// How many repairs of the least cost are weighed against each other for the one nearest the
// record; beyond that the first ones found stand for the rest.
constexpr std::size_t kTiesWeighed = 64;
// A guard against a rule set no survey has: every delivered record ends within a few dozen.
constexpr int kRoundsAtMost = 5000;
// Room above the values the rules see, for strict comparisons in a row and sums of parts.
constexpr double kBoundHeadroom = 1000;
// How far filling an empty answer takes the record, whatever the value: the box says nothing
// the value could be near to. More than undoing a gross typo (about 1), so that of two repairs
// with as many changes a typo among blanks is undone rather than a blank filled to suit it.
constexpr double kBlankDistance = 1.5;
// How much further than near the record's values a model looks before its contradiction is
// learned: far enough for rules that multiply (z001 >= 3 z002), near enough that the model's
// big-M rows keep the solver exact. Only a proof that nothing helps goes to the whole limits.
constexpr double kWideReach = 1e4;
// Values a slip explains that are each tried with the rest of the repair solved again.
constexpr std::size_t kSlipsSolved = 6;

int LevelOf(const check::RecordValues& record) {
    const check::WideInt level = record.c904;
    if (level < -1) return -1;
    if (level > 1000) return 1000;
    return static_cast<int>(level);
}

class Components {
  public:
    explicit Components(std::size_t count) : parent_(count) {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    int Find(int x) {
        while (parent_[static_cast<std::size_t>(x)] != x) {
            x = parent_[static_cast<std::size_t>(x)] =
                parent_[static_cast<std::size_t>(parent_[static_cast<std::size_t>(x)])];
        }
        return x;
    }
    void Join(int a, int b) { parent_[static_cast<std::size_t>(Find(a))] = Find(b); }

  private:
    std::vector<int> parent_;
};

// What the fixed fields and constants of a formula weigh: the scale its free fields must reach.
double FixedMagnitude(const Formula& formula, const std::vector<FieldState>& fields) {
    if (formula.kind != Formula::Kind::Compare) {
        double sum = 0;
        for (const Formula& part : formula.parts) sum += FixedMagnitude(part, fields);
        return sum;
    }
    double sum = std::fabs(formula.lhs.constant);
    for (const LinearTerm& term : formula.lhs.terms) {
        const FieldState& state = fields[static_cast<std::size_t>(term.field)];
        if (!state.free) sum += std::fabs(term.coefficient * state.value);
    }
    return sum;
}

}  // namespace

LocateRules LocateRules::Delivered() {
    LocateRules rules;
    const auto formulas = DeliveredFormulas();
    rules.formulas.assign(formulas.begin(), formulas.end());
    rules.allHold = [](const check::RecordValues& values) {
        for (const check::CompiledCheck& check : check::CompiledRuleSet::Checks()) {
            if (check.fails(values)) return false;
        }
        return true;
    };
    return rules;
}

LocateRules LocateRules::FromFormulas(std::vector<FormulaRule> formulas) {
    LocateRules rules;
    rules.formulas = std::move(formulas);
    rules.allHold = [formulas = rules.formulas](const check::RecordValues& values) {
        const FieldValues read = [&](int field) { return FieldValue(values, field); };
        return std::all_of(formulas.begin(), formulas.end(),
                           [&](const FormulaRule& rule) { return Evaluate(rule.holds, read); });
    };
    return rules;
}

ErrorLocaliser::ErrorLocaliser(LocateCatalogue catalogue, LocateRules rules)
    : catalogue_(std::move(catalogue)), rules_(std::move(rules)), fieldRules_(kLocateFieldCount) {
    for (std::size_t r = 0; r < rules_.formulas.size(); ++r) {
        std::set<int> fields;
        ForEachField(rules_.formulas[r].holds, [&](int field) { fields.insert(field); });
        ruleFields_.emplace_back(fields.begin(), fields.end());
        for (const int field : fields) {
            fieldRules_[static_cast<std::size_t>(field)].push_back(static_cast<int>(r));
        }
    }
}

check::RecordValues Repaired(check::RecordValues record, const std::vector<RepairChange>& changes) {
    for (const RepairChange& change : changes) SetFieldValue(record, change.field, change.repaired);
    return record;
}

// One record's search for its smallest repair, by implicit hitting sets: the cheapest set of
// answers that meets every conflict known so far is given values by a small model in which only
// those answers are free. Either the model finds values (the set is a smallest repair: no repair
// is cheaper than a set meeting every conflict) or its rules contradict each other, and the
// answers outside the set that those rules name become a new conflict.
class ErrorLocaliser::Search {
  public:
    Search(const ErrorLocaliser& localiser, const check::RecordValues& record,
           const LocateOptions& options)
        : localiser_(localiser),
          record_(record),
          level_(LevelOf(record)),
          budget_(options.budget, options.stopped) {
        const LocateCatalogue& catalogue = localiser.catalogue_;
        fields_.resize(kLocateFieldCount);
        weights_.assign(kLocateFieldCount, 0);
        for (int f = 0; f < kLocateFieldCount; ++f) {
            FieldState& state = fields_[static_cast<std::size_t>(f)];
            const double value = FieldValue(record, f);
            state.value = value;
            if (catalogue.Answered(f, level_)) {
                answered_.set(static_cast<std::size_t>(f));
                weights_[static_cast<std::size_t>(f)] = catalogue.Weight(f);
                state.step = catalogue.Limits(f).whole ? 1 : 0.01;
                if (!catalogue.Limits(f).Admits(value)) forced_.set(static_cast<std::size_t>(f));
            } else if (!IsCoverField(f) && value != 0) {
                // The entry window clears what the level does not ask for; so does the repair.
                cleared_.push_back({f, value, 0, true});
                state.value = 0;
            }
        }
    }

    Localisation Run() {
        HittingSets sets(weights_, forced_);
        const FieldValues base = [&](int field) { return Fixed(field); };
        for (std::size_t r = 0; r < localiser_.rules_.formulas.size(); ++r) {
            const std::vector<int>& named = localiser_.ruleFields_[r];
            const bool namesForced = std::any_of(named.begin(), named.end(), [&](int field) {
                return forced_.test(static_cast<std::size_t>(field));
            });
            // A rule naming a forced answer is in every model: that answer is in every set.
            if (namesForced || Evaluate(localiser_.rules_.formulas[r].holds, base)) continue;
            std::vector<int> conflict;
            for (const int field : named) {
                if (answered_.test(static_cast<std::size_t>(field))) conflict.push_back(field);
            }
            // Broken whatever the answers: a proof that no repair exists.
            if (conflict.empty()) return Ended(Localisation::Outcome::NoRepair);
            sets.AddConflict(conflict);
        }

        // First a smallest repair; then the other sets of its cost, for the one nearest the record.
        std::optional<Attempt> best;
        std::set<std::string> tried;
        bool learned = true;
        bool weighed = false;  // a round has weighed the other sets of the best one's cost
        for (int round = 0; round < kRoundsAtMost && (!best || learned || !weighed); ++round) {
            if (budget_.Spent()) break;
            weighed = best.has_value();
            bool complete = true;
            const std::vector<FieldSet> cheapest =
                sets.Cheapest(best ? kTiesWeighed : 1, &budget_, &complete);
            if (cheapest.empty()) {
                if (best || !complete) break;
                return Ended(sets.HasEmptyConflict() ? Localisation::Outcome::NoRepair
                                                     : Localisation::Outcome::NotFound);
            }
            learned = false;
            for (const FieldSet& set : cheapest) {
                if (budget_.Spent()) break;
                if (!tried.insert(set.to_string()).second) continue;
                Outcome outcome = Try(set);
                if (outcome.attempt) {
                    outcome.attempt->smallest = complete;
                    if (!best || Better(*outcome.attempt, *best)) best = outcome.attempt;
                    continue;
                }
                // With a repair in hand, a set whose own rules cannot hold is only not a tie.
                if (outcome.contradiction && outcome.contradiction->answers.empty() && best) {
                    continue;
                }
                if (outcome.contradiction && outcome.contradiction->answers.empty()) {
                    if (Proven(set, outcome.contradiction->rules)) {
                        return Ended(Localisation::Outcome::NoRepair);
                    }
                    if (budget_.Spent()) break;
                    return Ended(Localisation::Outcome::NotFound);
                }
                sets.AddConflict(outcome.contradiction ? outcome.contradiction->answers
                                                       : Outside(set));
                learned = true;
            }
        }
        if (!best) {
            if (budget_.Spent()) return TooMany();
            return Ended(Localisation::Outcome::NotFound);
        }
        // Out of time before the other sets of the least cost were weighed, the repair found is
        // still a smallest one; out of time before the least cost was known, it may not be.
        Localisation result;
        ExplainSlips(*best);
        result.smallest = best->smallest;
        result.changes = std::move(best->changes);
        const bool onlyBlanks =
            !result.changes.empty() &&
            std::all_of(result.changes.begin(), result.changes.end(),
                        [](const RepairChange& change) { return change.missing; });
        result.outcome =
            onlyBlanks ? Localisation::Outcome::Incomplete : Localisation::Outcome::Suggested;
        return result;
    }

  private:
    struct Attempt {
        std::vector<RepairChange> changes;  // in questionnaire order
        double distance = 0;
        double cost = 0;
        bool smallest = true;
        FieldSet set;
    };

    // A cheaper repair first (one cut short by the budget may cost more), then the nearer one.
    static bool Better(const Attempt& a, const Attempt& b) {
        if (a.cost < b.cost - 1e-9) return true;
        if (a.cost > b.cost + 1e-9) return false;
        return a.distance < b.distance;
    }
    struct Contradiction {
        std::vector<int> rules;    // a smallest set of rules that cannot hold together
        std::vector<int> answers;  // those rules' answers outside the set: a repair changes one
    };
    struct Outcome {
        std::optional<Attempt> attempt;
        std::optional<Contradiction> contradiction;  // nullopt when the model gave no verdict
    };

    double Fixed(int field) const { return fields_[static_cast<std::size_t>(field)].value; }

    double NearestAdmitted(int field) const {
        const AnswerLimits& limits = localiser_.catalogue_.Limits(field);
        const double value = FieldValue(record_, field);
        if (!std::isfinite(value) || value < 0) return 0;
        const double within = std::min(value, limits.upper);
        return limits.whole ? std::min(std::round(within), limits.upper)
                            : std::round(within * 100) / 100;
    }

    // The rules that name a field of the set, in rule order.
    std::vector<int> RulesOf(const FieldSet& set) const {
        std::set<int> rules;
        for (std::size_t f = set._Find_first(); f < set.size(); f = set._Find_next(f)) {
            const auto& named = localiser_.fieldRules_[f];
            rules.insert(named.begin(), named.end());
        }
        return {rules.begin(), rules.end()};
    }

    // How far the free answers of a model may go.
    enum class Reach {
        Near,         // about what the rules' fixed sides weigh: small models, quick and exact
        Wide,         // ten thousand times that: values far beyond the record's own scale
        WholeLimits,  // the answers' limits: what a proof that nothing helps must cover
    };

    // The model's fields: the set free, each bounded by what its rules' fixed side weighs, never
    // by its own value (a gross typo would stretch every big-M of the model); the rest fixed.
    std::vector<FieldState> ModelFields(const FieldSet& set, const std::vector<int>& rules,
                                        Reach reach) const {
        std::vector<FieldState> fields = fields_;
        for (std::size_t f = set._Find_first(); f < set.size(); f = set._Find_next(f)) {
            fields[f].free = true;
            fields[f].bound = localiser_.catalogue_.Limits(static_cast<int>(f)).upper;
        }
        if (reach == Reach::WholeLimits) return fields;
        Components components(kLocateFieldCount);
        std::vector<double> magnitude(kLocateFieldCount, 0);
        for (const int r : rules) {
            int first = -1;
            for (const int field : localiser_.ruleFields_[static_cast<std::size_t>(r)]) {
                if (!set.test(static_cast<std::size_t>(field))) continue;
                if (first < 0) {
                    first = field;
                } else {
                    components.Join(first, field);
                }
            }
            if (first >= 0) {
                magnitude[static_cast<std::size_t>(first)] += FixedMagnitude(
                    localiser_.rules_.formulas[static_cast<std::size_t>(r)].holds, fields);
            }
        }
        std::vector<double> total(kLocateFieldCount, 0);
        std::vector<int> members(kLocateFieldCount, 0);
        for (std::size_t f = set._Find_first(); f < set.size(); f = set._Find_next(f)) {
            const auto root = static_cast<std::size_t>(components.Find(static_cast<int>(f)));
            total[root] += magnitude[f];
            ++members[root];
        }
        for (std::size_t f = set._Find_first(); f < set.size(); f = set._Find_next(f)) {
            const auto root = static_cast<std::size_t>(components.Find(static_cast<int>(f)));
            const double near = (reach == Reach::Wide ? kWideReach : 1) *
                                (2 * total[root] + kBoundHeadroom * (members[root] + 1));
            fields[f].bound =
                std::min(localiser_.catalogue_.Limits(static_cast<int>(f)).upper, near);
        }
        return fields;
    }

    RepairResult Solve(const FieldSet& set, const std::vector<int>& rules, RepairGoal goal,
                       Reach reach, bool presolve = true) const {
        const std::vector<FieldState> fields = ModelFields(set, rules, reach);
        std::vector<const Formula*> formulas;
        for (const int r : rules) {
            formulas.push_back(&localiser_.rules_.formulas[static_cast<std::size_t>(r)].holds);
        }
        return SolveRepair(fields, formulas, goal, presolve, &budget_);
    }

    Outcome Try(const FieldSet& set) const {
        Outcome outcome;
        const std::vector<int> rules = RulesOf(set);
        RepairResult solved = Solve(set, rules, RepairGoal::Closest, Reach::Near);
        if (solved.status == RepairResult::Status::Infeasible) {
            // The bounds near the record's values are a convenience of the model, not a limit
            // of the answers: a repair may lie far beyond them.
            solved = Solve(set, rules, RepairGoal::Closest, Reach::Wide);
            if (solved.status == RepairResult::Status::Infeasible) {
                outcome.contradiction = Contradict(set, rules);
                return outcome;
            }
        }
        if (solved.status != RepairResult::Status::Repaired) return outcome;
        std::optional<Attempt> attempt = AttemptOf(set, solved.values);
        if (attempt) outcome.attempt = std::move(attempt);
        return outcome;
    }

    // The repair that gives the set's answers `values`, when the judge passes it.
    std::optional<Attempt> AttemptOf(const FieldSet& set,
                                     const std::vector<std::pair<int, double>>& values) const {
        Attempt attempt;
        attempt.set = set;
        attempt.changes = cleared_;
        FieldSet valued;
        const auto change = [&](int field, double value) {
            const auto f = static_cast<std::size_t>(field);
            valued.set(f);
            const double current = FieldValue(record_, field);
            if (value == current) return;
            RepairChange made{field, current, value};
            made.missing = current == 0 && !forced_.test(f);
            attempt.changes.push_back(made);
            attempt.distance += made.missing ? kBlankDistance : RelativeDistance(current, value);
            attempt.cost += weights_[f];
        };
        for (const auto& [field, value] : values) change(field, value);
        // A forced answer that no rule names still has to come within its limits.
        const FieldSet unnamed = forced_ & ~valued;
        for (std::size_t f = unnamed._Find_first(); f < unnamed.size(); f = unnamed._Find_next(f)) {
            change(static_cast<int>(f), NearestAdmitted(static_cast<int>(f)));
        }
        std::sort(attempt.changes.begin(), attempt.changes.end(),
                  [](const RepairChange& a, const RepairChange& b) { return a.field < b.field; });
        if (!Judged(attempt.changes)) return std::nullopt;
        return attempt;
    }

    // Each typed answer the repair changes takes, where one lets every rule hold, the value a
    // keying slip explains instead of the nearest: 2 for a typed 20, not the rule's bound 8.
    void ExplainSlips(Attempt& best) const {
        for (std::size_t i = 0; i < best.changes.size(); ++i) {
            if (budget_.Spent()) return;
            const RepairChange change = best.changes[i];
            if (change.unasked || change.missing) continue;
            const AnswerLimits& limits = localiser_.catalogue_.Limits(change.field);
            std::size_t solved = 0;
            for (const SlipValue& slip : SlipValues(change.current)) {
                if (budget_.Spent()) return;
                if (!limits.Admits(slip.value)) continue;
                if (slip.value == change.repaired) {
                    best.changes[i].slip = slip.slip;
                    break;
                }
                // The slip's value with the rest of the repair as it is.
                std::vector<RepairChange> trial = best.changes;
                trial[i].repaired = slip.value;
                if (Judged(trial)) {
                    trial[i].slip = slip.slip;
                    best.changes = std::move(trial);
                    break;
                }
                // Or with the rest of the repair's answers given values anew around it.
                if (best.set.count() < 2 || slip.slip == KeyingSlip::DroppedDigit ||
                    ++solved > kSlipsSolved) {
                    continue;
                }
                if (std::optional<Attempt> around = AroundSlip(best, change.field, slip)) {
                    best.changes = std::move(around->changes);
                    break;
                }
            }
        }
    }

    // The set's other answers solved with `field` held at the slip's value.
    std::optional<Attempt> AroundSlip(const Attempt& best, int field, const SlipValue& slip) const {
        FieldSet others = best.set;
        others.reset(static_cast<std::size_t>(field));
        Search held(*this);
        held.fields_[static_cast<std::size_t>(field)].value = slip.value;
        const RepairResult solved =
            held.Solve(others, held.RulesOf(best.set), RepairGoal::Closest, Reach::Near);
        if (solved.status != RepairResult::Status::Repaired) return std::nullopt;
        std::vector<std::pair<int, double>> values = solved.values;
        values.emplace_back(field, slip.value);
        std::optional<Attempt> attempt = AttemptOf(best.set, values);
        if (!attempt) return std::nullopt;
        for (RepairChange& change : attempt->changes) {
            if (change.field == field) change.slip = slip.slip;
        }
        // Changes of earlier answers keep the slips they were given.
        for (RepairChange& change : attempt->changes) {
            for (const RepairChange& before : best.changes) {
                if (before.field == change.field && before.repaired == change.repaired &&
                    change.field != field) {
                    change.slip = before.slip;
                }
            }
        }
        return attempt;
    }

    bool Judged(const std::vector<RepairChange>& changes) const {
        for (const RepairChange& change : changes) {
            if (change.unasked) continue;
            if (!localiser_.catalogue_.Answered(change.field, level_) ||
                !localiser_.catalogue_.Limits(change.field).Admits(change.repaired)) {
                return false;
            }
        }
        // Every forced answer must have been given a value within its limits.
        for (std::size_t f = forced_._Find_first(); f < forced_.size(); f = forced_._Find_next(f)) {
            const bool changed = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
                return c.field == static_cast<int>(f);
            });
            if (!changed) return false;
        }
        return localiser_.rules_.allHold(Repaired(record_, changes));
    }

    // A smallest subset of the rules that cannot hold with only the set free, found by leaving
    // out rules; the answers outside the set that it names are the conflict.
    //
    // The rules are left out in models near the record's values, which are small and quick; the
    // rules kept are a conflict only if they contradict each other as far as the wide reach
    // too, else every rule given stands (they were found contradicting that far).
    Contradiction Contradict(const FieldSet& set, const std::vector<int>& given) const {
        std::vector<int> rules = given;
        // Rules linked through free answers fail together; take one part that fails alone.
        Components components(localiser_.rules_.formulas.size());
        for (std::size_t a = 0; a < rules.size(); ++a) {
            for (std::size_t b = a + 1; b < rules.size(); ++b) {
                const auto& first = localiser_.ruleFields_[static_cast<std::size_t>(rules[a])];
                const auto& second = localiser_.ruleFields_[static_cast<std::size_t>(rules[b])];
                const bool shared = std::any_of(first.begin(), first.end(), [&](int field) {
                    return set.test(static_cast<std::size_t>(field)) &&
                           std::binary_search(second.begin(), second.end(), field);
                });
                if (shared) components.Join(rules[a], rules[b]);
            }
        }
        std::set<int> roots;
        for (const int r : rules) roots.insert(components.Find(r));
        if (roots.size() > 1) {
            for (const int root : roots) {
                std::vector<int> part;
                for (const int r : rules) {
                    if (components.Find(r) == root) part.push_back(r);
                }
                if (Solve(set, part, RepairGoal::AnyValues, Reach::Near).status ==
                    RepairResult::Status::Infeasible) {
                    rules = std::move(part);
                    break;
                }
            }
        }
        // Leave out runs of rules, from the last rules back and halving their length down to
        // single rules: most rules of a large part have nothing to do with the contradiction.
        // Every rule the last pass keeps is needed: without it, the rules left could all hold.
        // Out of time, the rules kept so far still contradict each other: a weaker conflict.
        for (std::size_t run = std::max<std::size_t>(1, rules.size() / 2); run > 0; run /= 2) {
            for (std::size_t end = rules.size(); end > 0 && !budget_.Spent();) {
                const std::size_t begin = end > run ? end - run : 0;
                std::vector<int> without = rules;
                without.erase(without.begin() + static_cast<std::ptrdiff_t>(begin),
                              without.begin() + static_cast<std::ptrdiff_t>(end));
                if (Solve(set, without, RepairGoal::AnyValues, Reach::Near).status ==
                    RepairResult::Status::Infeasible) {
                    rules = std::move(without);
                }
                end = begin;
            }
        }
        if (rules.size() < given.size() &&
            Solve(set, rules, RepairGoal::AnyValues, Reach::Wide).status !=
                RepairResult::Status::Infeasible) {
            rules = given;
        }
        std::set<int> conflict;
        for (const int r : rules) {
            for (const int field : localiser_.ruleFields_[static_cast<std::size_t>(r)]) {
                const auto f = static_cast<std::size_t>(field);
                if (answered_.test(f) && !set.test(f)) conflict.insert(field);
            }
        }
        return {std::move(rules), std::vector<int>(conflict.begin(), conflict.end())};
    }

    // Every answer outside the set: a model that gave no verdict still rules out the set itself.
    std::vector<int> Outside(const FieldSet& set) const {
        std::vector<int> fields;
        for (int f = 0; f < kLocateFieldCount; ++f) {
            const auto index = static_cast<std::size_t>(f);
            if (answered_.test(index) && !set.test(index)) fields.push_back(f);
        }
        return fields;
    }

    // A contradiction among rules whose every answer is free, confirmed by a second solve.
    bool Proven(const FieldSet& set, const std::vector<int>& rules) const {
        return Solve(set, rules, RepairGoal::AnyValues, Reach::WholeLimits, false).status ==
               RepairResult::Status::Infeasible;
    }

    static Localisation Ended(Localisation::Outcome outcome) {
        Localisation result;
        result.outcome = outcome;
        return result;
    }

    // Out of time without a repair: the pages to go through against the paper form, those of the
    // answers that broken rules name and of the answers outside their limits.
    Localisation TooMany() const {
        Localisation result = Ended(Localisation::Outcome::TooMany);
        std::set<int> pages;
        const FieldValues read = [&](int field) { return Fixed(field); };
        for (std::size_t r = 0; r < localiser_.rules_.formulas.size(); ++r) {
            if (Evaluate(localiser_.rules_.formulas[r].holds, read)) continue;
            for (const int field : localiser_.ruleFields_[r]) {
                if (!IsCoverField(field)) pages.insert(EntryPageOf(field));
            }
        }
        for (std::size_t f = forced_._Find_first(); f < forced_.size(); f = forced_._Find_next(f)) {
            pages.insert(EntryPageOf(static_cast<int>(f)));
        }
        result.pages.assign(pages.begin(), pages.end());
        return result;
    }

    const ErrorLocaliser& localiser_;
    const check::RecordValues& record_;
    const int level_;
    const LocateBudget budget_;
    std::vector<FieldState> fields_;  // the record as the repair starts from it
    std::vector<double> weights_;
    FieldSet answered_;
    FieldSet forced_;  // answers outside their limits: every repair changes them
    std::vector<RepairChange> cleared_;
};

bool ErrorLocaliser::Clean(const check::RecordValues& record) const {
    if (!catalogue_.LevelListed(static_cast<double>(record.c904))) return false;
    // Asked or not: a check run holds every stored answer to its limits.
    for (int f = 0; f < kLocateFieldCount; ++f) {
        if (!IsCoverField(f) && !catalogue_.Limits(f).Admits(FieldValue(record, f))) return false;
    }
    return rules_.allHold(record);
}

Localisation ErrorLocaliser::Locate(const check::RecordValues& record,
                                    const LocateOptions& options) const {
    if (Clean(record)) return {};
    // The level decides which answers are asked and which rules apply: a code outside the level
    // table comes first, and the answers are judged once it is right.
    const auto level = static_cast<double>(record.c904);
    if (!catalogue_.LevelListed(level)) {
        Localisation result;
        result.outcome = Localisation::Outcome::Suggested;
        result.changes.push_back({LocateFieldIndex("c904"), level, catalogue_.NearestLevel(level)});
        return result;
    }
    return Search(*this, record, options).Run();
}

std::optional<double> ErrorLocaliser::SmallestRepairCost(const check::RecordValues& record) const {
    if (rules_.allHold(record)) return 0.0;
    const int level = LevelOf(record);
    std::vector<FieldState> fields(kLocateFieldCount);
    double cost = 0;
    double magnitude = 0;
    for (int f = 0; f < kLocateFieldCount; ++f) {
        FieldState& state = fields[static_cast<std::size_t>(f)];
        state.value = FieldValue(record, f);
        if (catalogue_.Answered(f, level)) {
            state.free = true;
            state.weight = catalogue_.Weight(f);
            state.step = catalogue_.Limits(f).whole ? 1 : 0.01;
            state.mayKeep = catalogue_.Limits(f).Admits(state.value);
            if (!state.mayKeep) cost += state.weight;
        } else if (!IsCoverField(f) && state.value != 0) {
            cost += 1;
            state.value = 0;
        }
        if (state.free && state.mayKeep) magnitude += std::fabs(state.value);
    }
    for (int f = 0; f < kLocateFieldCount; ++f) {
        FieldState& state = fields[static_cast<std::size_t>(f)];
        if (state.free) {
            state.bound = std::min(catalogue_.Limits(f).upper, 2 * magnitude + kBoundHeadroom);
        }
    }
    std::vector<const Formula*> formulas;
    for (const FormulaRule& rule : rules_.formulas) formulas.push_back(&rule.holds);
    const RepairResult solved = SolveRepair(fields, formulas, RepairGoal::FewestChanges);
    if (solved.status != RepairResult::Status::Repaired) return std::nullopt;
    return cost + solved.cost;
}

}  // namespace tallwick::locate
