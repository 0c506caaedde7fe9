// Error localisation on generated records as people type them (unasked answers empty, about one
// in ten with wrong values, and the hard shapes: forms barely begun, gross typos, many wrong
// values at once): one record at a time over the first 10,000 records with errors (median, p99
// and worst CPU time as counters, and on every 25th record the cost of the repair held against
// the independent model over every answer), and a check run over 100,000 records with and without
// the suggestions, in the same run.
//
// And by groups of the hard cases: clean records with 1 to 32 answers made wrong, and records
// whose every answer is random or at its limit, each record localised in a child process under a
// hard cap, so that a search without a budget shows as capped instead of never ending.
#include "check/check_run.h"
#include "check/compiled_rules.h"
#include "check/field_hints.h"
#include "locate/error_localiser.h"
#include "locate/locate_worker.h"
#include "record_generator.h"
#include "store/connection.h"

#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace {
namespace fs = std::filesystem;
using namespace tallwick;

constexpr std::int64_t kRecords = 100'000;
constexpr std::size_t kLocalised = 10'000;
// Enough generated records that 10,000 of them are checked and have errors.
constexpr std::int64_t kRecordsForTenThousandErrors = 115'000;
// Every n-th record is also repaired by the independent model, which is slow on hard records.
constexpr std::size_t kReferenceEvery = 25;

const fs::path& Folder(std::int64_t records = kRecords) {
    return bench::GeneratedFolderOnce("locate", records);
}

// The checked records that break some rule, in stored order.
std::vector<check::RecordValues> RecordsWithErrors(SQLite::Database& db) {
    SQLite::Statement rows(db, std::string(check::kCheckSelectHead) + " where c907<=2");
    const check::RecordColumns columns(rows);
    const check::CompiledRuleSet rules{check::FieldHints()};
    std::vector<check::RecordValues> records;
    while (rows.executeStep()) {
        check::RecordValues values = columns.Read(rows);
        if (!rules.FailingRules(values).empty()) records.push_back(values);
    }
    return records;
}

// The time this thread has run: on a shared machine, wall time also counts other programs' turns.
double ThreadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

void BM_LocateOneRecord(benchmark::State& state) {
    auto connection = DatabaseConnection::Open(Folder(kRecordsForTenThousandErrors));
    std::vector<check::RecordValues> records = RecordsWithErrors(connection.Db());
    if (records.size() > kLocalised) records.resize(kLocalised);
    const locate::ErrorLocaliser localiser(locate::LocateCatalogue::Read(connection.Db()),
                                           locate::LocateRules::Delivered());
    std::vector<double> all, suggested, cpu, suggestedCpu;
    std::size_t noRepair = 0, notFound = 0, compared = 0, larger = 0, smaller = 0, unknown = 0;
    std::size_t changes = 0, mostChanges = 0;
    for (auto _ : state) {
        all.clear();
        suggested.clear();
        cpu.clear();
        suggestedCpu.clear();
        noRepair = notFound = compared = larger = smaller = unknown = changes = mostChanges = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const check::RecordValues& record = records[i];
            const auto start = std::chrono::steady_clock::now();
            const double startCpu = ThreadMilliseconds();
            const locate::Localisation found = localiser.Locate(record);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            const double cpuMs = ThreadMilliseconds() - startCpu;
            all.push_back(ms);
            cpu.push_back(cpuMs);
            if (found.outcome == locate::Localisation::Outcome::Suggested) {
                suggested.push_back(ms);
                suggestedCpu.push_back(cpuMs);
                changes += found.changes.size();
                mostChanges = std::max(mostChanges, found.changes.size());
            }
            if (i % kReferenceEvery == 0) {
                state.PauseTiming();
                const std::optional<double> least = localiser.SmallestRepairCost(record);
                if (!least) {
                    ++unknown;
                } else {
                    ++compared;
                    const double cost = found.outcome == locate::Localisation::Outcome::Suggested
                                            ? static_cast<double>(found.changes.size())
                                            : -1;
                    if (cost > *least) ++larger;
                    if (cost >= 0 && cost < *least) ++smaller;
                }
                state.ResumeTiming();
            }
            if (found.outcome == locate::Localisation::Outcome::NoRepair) ++noRepair;
            if (found.outcome == locate::Localisation::Outcome::NotFound) ++notFound;
        }
    }
    state.counters["records"] = static_cast<double>(records.size());
    state.counters["median_ms"] = Percentile(all, 0.5);
    state.counters["worst_ms"] = Percentile(all, 1.0);
    state.counters["suggested"] = static_cast<double>(suggested.size());
    state.counters["sugg_median_ms"] = Percentile(suggested, 0.5);
    state.counters["sugg_p99_ms"] = Percentile(suggested, 0.99);
    state.counters["sugg_worst_ms"] = Percentile(suggested, 1.0);
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_worst_ms"] = Percentile(cpu, 1.0);
    state.counters["sugg_cpu_median_ms"] = Percentile(suggestedCpu, 0.5);
    state.counters["sugg_cpu_p99_ms"] = Percentile(suggestedCpu, 0.99);
    state.counters["sugg_cpu_worst_ms"] = Percentile(suggestedCpu, 1.0);
    state.counters["cpu_p99_ms"] = Percentile(cpu, 0.99);
    state.counters["no_repair"] = static_cast<double>(noRepair);
    state.counters["not_found"] = static_cast<double>(notFound);
    state.counters["changes_mean"] =
        suggested.empty() ? 0
                          : static_cast<double>(changes) / static_cast<double>(suggested.size());
    state.counters["changes_most"] = static_cast<double>(mostChanges);
    // Held against the independent model: more changes than it needs, fewer (it erred), and
    // records it could not solve within its budget.
    state.counters["ref_compared"] = static_cast<double>(compared);
    state.counters["ref_more_changes"] = static_cast<double>(larger);
    state.counters["ref_fewer_changes"] = static_cast<double>(smaller);
    state.counters["ref_unsolved"] = static_cast<double>(unknown);
}

// Baseline: the compiled rules alone on the same records.
void BM_CheckOneRecord(benchmark::State& state) {
    auto connection = DatabaseConnection::Open(Folder(kRecordsForTenThousandErrors));
    std::vector<check::RecordValues> records = RecordsWithErrors(connection.Db());
    if (records.size() > kLocalised) records.resize(kLocalised);
    const check::CompiledRuleSet rules{check::FieldHints()};
    for (auto _ : state) {
        std::size_t failing = 0;
        for (const auto& record : records) failing += rules.FailingRules(record).size();
        benchmark::DoNotOptimize(failing);
    }
    state.counters["records"] = static_cast<double>(records.size());
}

// state.range(0): 0 without localisation, else the number of localising threads.
void BM_CheckRun(benchmark::State& state) {
    auto connection = DatabaseConnection::Open(Folder());
    const check::FieldHints hints = check::FieldHints::Load(connection.Db());
    const check::CompiledRuleSet rules(hints);
    check::CheckReport report(check::CheckReportPath(fs::temp_directory_path(), "bench-locate"));
    for (auto _ : state) {
        state.PauseTiming();
        connection.Db().exec("UPDATE dt_data SET RecordState = c901 % 3");
        state.ResumeTiming();
        std::optional<locate::LocateWorker> localiser;
        if (state.range(0) > 0) {
            localiser.emplace(locate::ErrorLocaliser(locate::LocateCatalogue::Read(connection.Db()),
                                                     locate::LocateRules::Delivered()),
#if __has_include("locate/locate_budget.h")
                              hints, locate::kRecordBudget, static_cast<unsigned>(state.range(0)));
#else
                              hints, static_cast<unsigned>(state.range(0)));
#endif
        }
        benchmark::DoNotOptimize(
            check::CheckDataset(connection.Db(), check::CheckScope::All(), rules, report, {}, true,
                                localiser ? localiser->Notes() : check::UnitNotes{}));
    }
}

// The checked records that break no rule and keep every answer within its limits.
std::vector<check::RecordValues> CleanRecords(SQLite::Database& db,
                                              const locate::ErrorLocaliser& localiser,
                                              std::size_t count) {
    SQLite::Statement rows(db, std::string(check::kCheckSelectHead) + " where c907<=2");
    const check::RecordColumns columns(rows);
    std::vector<check::RecordValues> records;
    while (records.size() < count && rows.executeStep()) {
        const check::RecordValues values = columns.Read(rows);
#if __has_include("locate/locate_budget.h")
        if (localiser.Clean(values)) records.push_back(values);
#else
        if (localiser.Locate(values).outcome == locate::Localisation::Outcome::NoErrors)
            records.push_back(values);
#endif
    }
    return records;
}

// A value the form could hold but the paper did not say: a slip by ten, a few more or fewer, or
// a number from nowhere; another code for a coded answer.
double WrongValue(double value, const locate::AnswerLimits& limits, std::mt19937& random) {
    if (limits.upper <= 4) {
        std::uniform_int_distribution<int> code(0, static_cast<int>(limits.upper));
        double wrong = value;
        while (wrong == value) wrong = code(random);
        return wrong;
    }
    double wrong = value;
    while (wrong == value) {
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
            case 0:
                wrong = value * 10;
                break;
            case 1:
                wrong = std::max(0.0, value + std::uniform_int_distribution<int>(-20, 20)(random));
                break;
            default:
                wrong = std::uniform_int_distribution<int>(0, 999)(random);
        }
    }
    return std::min(wrong, limits.upper);
}

struct GroupRecord {
    check::RecordValues record;
    std::map<int, double> planted;  // field: the value before it was made wrong
};

std::vector<GroupRecord> Group(const std::string& shape,
                               const std::vector<check::RecordValues>& clean,
                               const locate::LocateCatalogue& catalogue, std::size_t count) {
    std::vector<GroupRecord> group;
    std::mt19937 random(2018);
    for (std::size_t i = 0; i < count && i < clean.size(); ++i) {
        GroupRecord made{clean[i], {}};
        const int level = static_cast<int>(made.record.c904);
        std::vector<int> asked;
        for (int f = 0; f < locate::kLocateFieldCount; ++f) {
            if (catalogue.Answered(f, level)) asked.push_back(f);
        }
        if (shape == "random" || shape == "at limits") {
            for (const int f : asked) {
                const locate::AnswerLimits& limits = catalogue.Limits(f);
                const double value =
                    shape == "at limits"
                        ? limits.upper
                        : std::min(limits.upper,
                                   std::floor(std::pow(10.0, std::uniform_real_distribution<double>(
                                                                 0, 6)(random))));
                locate::SetFieldValue(made.record, f, value);
            }
        } else {
            std::shuffle(asked.begin(), asked.end(), random);
            const auto wrong = static_cast<std::size_t>(std::stoi(shape));
            for (std::size_t w = 0; w < wrong && w < asked.size(); ++w) {
                const int f = asked[w];
                const double value = locate::FieldValue(made.record, f);
                made.planted[f] = value;
                locate::SetFieldValue(made.record, f,
                                      WrongValue(value, catalogue.Limits(f), random));
            }
        }
        group.push_back(made);
    }
    return group;
}

struct Measured {
    double cpuMs = 0;
    int outcome = -1;  // -1: capped
    int changes = 0;
    bool smallest = true;
    bool restored = false;  // every change is a planted answer brought back to its value
};

// The localisation in a child process, given `capSeconds` before it is killed.
Measured InChild(const locate::ErrorLocaliser& localiser, const GroupRecord& made,
                 double capSeconds) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        timespec start{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
#if __has_include("locate/locate_budget.h")
        const locate::Localisation found = localiser.Locate(made.record, {});
#else
        const locate::Localisation found = localiser.Locate(made.record);
#endif
        timespec end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        Measured measured;
        measured.cpuMs = static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
                         static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6;
        measured.outcome = static_cast<int>(found.outcome);
        measured.changes = static_cast<int>(found.changes.size());
#if __has_include("locate/locate_budget.h")
        measured.smallest = found.smallest;
#endif
        measured.restored = !made.planted.empty();
        for (const locate::RepairChange& change : found.changes) {
            const auto at = made.planted.find(change.field);
            bool right = at != made.planted.end() && at->second == change.repaired;
#if __has_include("locate/locate_budget.h")
            // Named for keying from the paper form, which holds the value.
            if (change.missing) right = at != made.planted.end() && at->second != 0;
#endif
            if (!right) measured.restored = false;
        }
        if (found.changes.size() != made.planted.size()) measured.restored = false;
        const ssize_t written = write(pipeEnds[1], &measured, sizeof measured);
        _exit(written == sizeof measured ? 0 : 1);
    }
    close(pipeEnds[1]);
    Measured measured;
    measured.cpuMs = capSeconds * 1e3;
    pollfd ready{pipeEnds[0], POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(capSeconds * 1000)) > 0 &&
        read(pipeEnds[0], &measured, sizeof measured) != sizeof measured) {
        measured = Measured{};
        measured.cpuMs = capSeconds * 1e3;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(pipeEnds[0]);
    return measured;
}

// state.range(0): answers made wrong in clean records; -1 every answer random; -2 every answer
// at its limit. $TALLWICK_LOCATE_CAP: seconds before a record counts as capped (30).
void BM_LocateGroup(benchmark::State& state) {
    const std::string shape = state.range(0) == -1   ? "random"
                              : state.range(0) == -2 ? "at limits"
                                                     : std::to_string(state.range(0));
    const char* capText = std::getenv("TALLWICK_LOCATE_CAP");
    const double cap = capText ? std::atof(capText) : 30;
    constexpr std::size_t kPerGroup = 20;
    auto connection = DatabaseConnection::Open(Folder());
    const locate::ErrorLocaliser localiser(locate::LocateCatalogue::Read(connection.Db()),
                                           locate::LocateRules::Delivered());
    const std::vector<GroupRecord> group =
        Group(shape, CleanRecords(connection.Db(), localiser, kPerGroup), localiser.Catalogue(),
              kPerGroup);
    std::vector<double> cpu;
    std::size_t capped = 0, notSmallest = 0, restored = 0, noAnswer = 0, atMostPlanted = 0;
    std::size_t tooMany = 0;
    for (auto _ : state) {
        for (const GroupRecord& made : group) {
            const Measured measured = InChild(localiser, made, cap);
            cpu.push_back(measured.cpuMs);
            if (measured.outcome < 0) ++capped;
            if (!measured.smallest) ++notSmallest;
            if (measured.restored) ++restored;
#if __has_include("locate/locate_budget.h")
            if (measured.outcome == static_cast<int>(locate::Localisation::Outcome::TooMany))
                ++tooMany;
#endif
            // Nothing for the user: no errors found or no line at all (the solver gave up).
            if (measured.outcome == static_cast<int>(locate::Localisation::Outcome::NoErrors) ||
                measured.outcome == static_cast<int>(locate::Localisation::Outcome::NotFound)) {
                ++noAnswer;
            }
            if (measured.outcome >= 0 && measured.changes <= static_cast<int>(made.planted.size()))
                ++atMostPlanted;
        }
    }
    state.SetLabel(shape);
    state.counters["records"] = static_cast<double>(group.size());
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_worst_ms"] = Percentile(cpu, 1.0);
    state.counters["capped"] = static_cast<double>(capped);
    state.counters["too_many"] = static_cast<double>(tooMany);
    state.counters["not_smallest"] = static_cast<double>(notSmallest);
    state.counters["no_answer"] = static_cast<double>(noAnswer);
    state.counters["restored"] = static_cast<double>(restored);
    state.counters["changes_le_planted"] = static_cast<double>(atMostPlanted);
}

BENCHMARK(BM_LocateGroup)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Arg(32)
    ->Arg(-1)
    ->Arg(-2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A county's season as typed: `check --all --locate` over 310 generated records, in the CPU
// time of the whole process (the run and both localising threads).
void BM_CheckRunAsTyped(benchmark::State& state) {
    auto connection = DatabaseConnection::Open(bench::GeneratedFolderOnce("locate-typed", 310));
    const check::FieldHints hints = check::FieldHints::Load(connection.Db());
    const check::CompiledRuleSet rules(hints);
    check::CheckReport report(check::CheckReportPath(fs::temp_directory_path(), "bench-typed"));
    std::vector<double> cpu;
    for (auto _ : state) {
        timespec start{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        {
            locate::LocateWorker localiser(
                locate::ErrorLocaliser(locate::LocateCatalogue::Read(connection.Db()),
                                       locate::LocateRules::Delivered()),
#if __has_include("locate/locate_budget.h")
                hints, locate::kRecordBudget, 2);
#else
                hints, 2);
#endif
            benchmark::DoNotOptimize(check::CheckDataset(connection.Db(), check::CheckScope::All(),
                                                         rules, report, {}, true,
                                                         localiser.Notes()));
        }
        timespec end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        cpu.push_back(static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9);
    }
    state.counters["cpu_median_s"] = Percentile(cpu, 0.5);
    state.counters["cpu_worst_s"] = Percentile(cpu, 1.0);
}

BENCHMARK(BM_CheckRunAsTyped)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_CheckOneRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LocateOneRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CheckRun)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
