/*
 * Builds, for one typed whole number, the values that a single keying slip would explain and the
 * note shown with each. SlipValues works on the number's decimal digits and tries the slips in a
 * fixed order: trailing zeros, doubled digits, swapped neighbours, a dropped zero, then a dropped
 * digit. Its add helper keeps only the first slip that yields a given value, so earlier slips name
 * shared values.
 */
#include "locate/keying_slips.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tallwick::locate {
namespace {

// Beyond this a double no longer holds every whole number of its digits.
constexpr double kLargestWhole = 1e15;

// Whole, non-negative and below 10^15, so the value converts to long long and back to digits
// exactly.
bool Admissible(double value) {
    return value >= 0 && value < kLargestWhole && value == std::floor(value);
}

// std::stod throws on an empty string, so no digits parse as 0, which add then rejects.
double Parsed(const std::string& digits) {
    return digits.empty() ? 0 : std::stod(digits);
}

}  // namespace

std::string_view SlipNote(KeyingSlip slip) {
    switch (slip) {
        case KeyingSlip::ExtraZero:
            return "疑为多输了一个0";
        case KeyingSlip::TwoExtraZeros:
            return "疑为多输了两个0";
        case KeyingSlip::DroppedZero:
            return "疑为少输了一个0";
        case KeyingSlip::DoubledDigit:
            return "疑为一个数字多输了一次";
        case KeyingSlip::DroppedDigit:
            return "疑为漏输了一个数字";
        case KeyingSlip::SwappedDigits:
            return "疑为相邻两个数字输颠倒了";
        case KeyingSlip::None:
            break;
    }
    return {};
}

std::vector<SlipValue> SlipValues(double typed) {
    std::vector<SlipValue> values;
    if (!Admissible(typed) || typed == 0) return values;
    const auto add = [&](double value, KeyingSlip slip) {
        // A slip changes digits; it never leaves the box empty.
        if (!Admissible(value) || value == typed || value == 0) return;
        const bool seen = std::any_of(values.begin(), values.end(),
                                      [&](const SlipValue& known) { return known.value == value; });
        if (!seen) values.push_back({value, slip});
    };
    // For typed 100, ExtraZero gives 10 and TwoExtraZeros gives 1. Removing a doubled 0 gives 10
    // again, which is dropped as already seen.
    const std::string digits = std::to_string(static_cast<long long>(typed));
    if (digits.ends_with("0")) add(typed / 10, KeyingSlip::ExtraZero);
    if (digits.ends_with("00")) add(typed / 100, KeyingSlip::TwoExtraZeros);
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        if (digits[i] == digits[i + 1])
            add(Parsed(digits.substr(0, i) + digits.substr(i + 1)), KeyingSlip::DoubledDigit);
    }
    for (std::size_t i = 0; i + 1 < digits.size(); ++i) {
        // Swapping equal digits changes nothing, and a swap that would put a zero first is
        // skipped.
        if (digits[i] == digits[i + 1] || (i == 0 && digits[i + 1] == '0')) continue;
        std::string swapped = digits;
        std::swap(swapped[i], swapped[i + 1]);
        add(Parsed(swapped), KeyingSlip::SwappedDigits);
    }
    add(typed * 10, KeyingSlip::DroppedZero);
    for (std::size_t at = 0; at <= digits.size(); ++at) {
        // A digit inserted in front starts at 1, so no candidate gains a leading zero.
        for (char digit = at == 0 ? '1' : '0'; digit <= '9'; ++digit) {
            add(Parsed(digits.substr(0, at) + digit + digits.substr(at)), KeyingSlip::DroppedDigit);
        }
    }
    return values;
}

}  // namespace tallwick::locate
