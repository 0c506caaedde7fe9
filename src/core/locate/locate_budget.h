#pragma once

// How long one record's localisation may take: a search that runs out answers with what it has
// found so far rather than late or never. A stop asked for from elsewhere (a check run's 停止)
// ends it the same way.

#include <atomic>
#include <chrono>

namespace tallwick::locate {

// The entry window asks while the user waits for the suggestion line.
inline constexpr std::chrono::milliseconds kEntryBudget{200};
// A check run and the command line, per record.
inline constexpr std::chrono::milliseconds kRecordBudget{1000};

class LocateBudget {
  public:
    using Clock = std::chrono::steady_clock;

    explicit LocateBudget(std::chrono::milliseconds limit = kRecordBudget,
                          const std::atomic<bool>* stopped = nullptr)
        : end_(Clock::now() + limit), stopped_(stopped) {}

    bool Spent() const {
        return (stopped_ != nullptr && stopped_->load(std::memory_order_relaxed)) ||
               Clock::now() >= end_;
    }
    // Whole milliseconds left, at least 1 while any time is left, 0 once spent.
    int MillisecondsLeft() const {
        if (Spent()) return 0;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
        return static_cast<int>(std::max<long long>(1, left.count()));
    }

  private:
    Clock::time_point end_;
    const std::atomic<bool>* stopped_;
};

}  // namespace tallwick::locate
