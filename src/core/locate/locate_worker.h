#pragma once

// Localisation beside a check run: records go into a queue and threads of their own turn each
// into the line "建议修改：…", so the run reads and checks while the solver works. Each record
// has its budget; a worker that goes away gives up the records still queued and ends the
// searches under way at once, so that a stopped run stops.

#include "check/check_run.h"
#include "check/field_hints.h"
#include "locate/error_localiser.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tallwick::locate {

class LocateWorker {
  public:
    // threads 0: one per processor core.
    LocateWorker(ErrorLocaliser localiser, check::FieldHints hints,
                 std::chrono::milliseconds budget = kRecordBudget, unsigned threads = 0);
    // Gives up the records not yet done: their notes come without a line.
    ~LocateWorker();
    LocateWorker(const LocateWorker&) = delete;
    LocateWorker& operator=(const LocateWorker&) = delete;

    check::UnitNote Submit(const check::RecordValues& record);

    // For CheckDataset.
    check::UnitNotes Notes() {
        return [this](const check::RecordValues& record) { return Submit(record); };
    }

  private:
    struct Job {
        check::RecordValues record;
        std::promise<std::optional<std::string>> line;
    };

    void Work();

    const ErrorLocaliser localiser_;
    const check::FieldHints hints_;
    const std::chrono::milliseconds budget_;
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace tallwick::locate
