#pragma once

// The values a keying slip explains: what the paper form probably says when the typed value is
// wrong by a slip of the hand, most likely first (after the deductive correction of typing
// errors that statistical offices apply in batch).

#include <string_view>
#include <vector>

namespace tallwick::locate {

enum class KeyingSlip {
    None,
    ExtraZero,      // 20 for 2
    TwoExtraZeros,  // 700 for 7
    DroppedZero,    // 5 for 50
    DoubledDigit,   // 3477 for 347, 11 for 1
    DroppedDigit,   // 37 for 347
    SwappedDigits,  // 114 for 141
};

struct SlipValue {
    double value = 0;
    KeyingSlip slip = KeyingSlip::None;

    bool operator==(const SlipValue&) const = default;
};

// What the slip means, as a note after the suggested value: "疑为多输了一个0".
std::string_view SlipNote(KeyingSlip slip);

// The values a slip of `typed` explains, each once, most likely first; none for values that are
// not whole positive numbers below 10^15.
std::vector<SlipValue> SlipValues(double typed);

}  // namespace tallwick::locate
