/*
 * Runs localisation on threads of its own beside the check run. Submit queues a copy of the record
 * with a promise and returns the promise's shared future at once. Each Work thread takes jobs from
 * the front of the queue, solves each one under the per-record budget and the shared stop flag,
 * and sets the suggestion line. The destructor empties the queue, answers those jobs with no line,
 * raises the stop flag and joins every thread.
 */
#include "locate/locate_worker.h"

#include "locate/suggestion_text.h"

#include <algorithm>

namespace tallwick::locate {

LocateWorker::LocateWorker(ErrorLocaliser localiser, check::FieldHints hints,
                           std::chrono::milliseconds budget, unsigned threads)
    : localiser_(std::move(localiser)), hints_(std::move(hints)), budget_(budget) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

LocateWorker::~LocateWorker() {
    std::deque<Job> abandoned;
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
        abandoned.swap(jobs_);
    }
    stopped_ = true;
    for (Job& job : abandoned) job.line.set_value(std::nullopt);
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

check::UnitNote LocateWorker::Submit(const check::RecordValues& record) {
    Job job{record, {}};
    check::UnitNote note = job.line.get_future().share();
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return note;
}

void LocateWorker::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            // The wait wakes on closing or on a job. It returns only when the queue is empty, and
            // the destructor has already emptied it, so no thread takes a new job once closing is
            // set.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        try {
            LocateOptions options;
            options.budget = budget_;
            options.stopped = &stopped_;
            job.line.set_value(SuggestionLine(localiser_.Locate(job.record, options), hints_));
        } catch (...) {
            // A record the solver cannot take gets no line; the run goes on.
            job.line.set_value(std::nullopt);
        }
    }
}

}  // namespace tallwick::locate
