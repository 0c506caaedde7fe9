/*
 * Turns a localisation into the single line of text shown for a record, or into no line at all.
 * The outcome chooses a fixed head or a fixed whole line. Field names carry their hint in brackets
 * when one is known. Each suggested change shows its current and repaired values, followed by a
 * note for a missing answer, an unasked answer or a keying slip.
 */
#include "locate/suggestion_text.h"

#include "common/number_text.h"
#include "locate/locate_fields.h"

#include <array>

namespace tallwick::locate {

std::string PageCaption(int page) {
    static constexpr std::array<const char*, 14> kCaptions = {
        "封面", "表1", "表2", "表3",      "表3续", "表4",     "表5",
        "表6",  "表7", "表8", "表9&表10", "附表1", "附表1续", "附表2"};
    // A page outside the 14 captions is shown as its number.
    return page >= 0 && page < static_cast<int>(kCaptions.size())
               ? kCaptions[static_cast<std::size_t>(page)]
               : std::to_string(page);
}

std::string NamedField(int field, const check::FieldHints& hints) {
    const std::string name(LocateFields()[static_cast<std::size_t>(field)].name);
    const auto hint = hints.Find(name);
    return hint ? name + "（" + *hint + "）" : name;
}

// The note goes by precedence: a missing answer first, then an unasked one, then a keying slip. A
// change with none of these has an empty note.
std::string ChangeNote(const RepairChange& change, const check::FieldHints& hints) {
    if (change.missing) return NamedField(change.field, hints) + kMissingNote;
    if (change.unasked) return kUnaskedNote;
    if (change.slip != KeyingSlip::None) return std::string(SlipNote(change.slip));
    return {};
}

std::string ChangeText(const RepairChange& change, const check::FieldHints& hints) {
    // A missing answer has no values to show, so only its note stands for it.
    if (change.missing) return ChangeNote(change, hints);
    std::string text = NamedField(change.field, hints);
    // A readable name closes with its bracket; a bare field name needs a space before the value.
    if (!text.ends_with("）")) text += ' ';
    text += NumberText(change.current) + " → " + NumberText(change.repaired);
    const std::string note = ChangeNote(change, hints);
    if (!note.empty()) text += "（" + note + "）";
    return text;
}

std::optional<std::string> SuggestionLine(const Localisation& localisation,
                                          const check::FieldHints& hints) {
    // NoErrors gives no line. TooMany lists page captions and Incomplete lists field names, each
    // joined by 、, and Incomplete closes with the missing note.
    switch (localisation.outcome) {
        case Localisation::Outcome::NoErrors:
            return std::nullopt;
        case Localisation::Outcome::NoRepair:
            return std::string(kNoRepairLine);
        case Localisation::Outcome::NotFound:
            return std::string(kNotFoundLine);
        case Localisation::Outcome::TooMany: {
            std::string line = kTooManyHead;
            for (std::size_t i = 0; i < localisation.pages.size(); ++i) {
                if (i > 0) line += "、";
                line += PageCaption(localisation.pages[i]);
            }
            return line;
        }
        case Localisation::Outcome::Incomplete: {
            std::string line = kIncompleteHead;
            for (std::size_t i = 0; i < localisation.changes.size(); ++i) {
                if (i > 0) line += "、";
                line += NamedField(localisation.changes[i].field, hints);
            }
            return line + kMissingNote;
        }
        case Localisation::Outcome::Suggested:
            break;
    }
    // A suggestion with no changes gives no line, the same as NoErrors.
    if (localisation.changes.empty()) return std::nullopt;
    std::string line = kSuggestionHead;
    for (std::size_t i = 0; i < localisation.changes.size(); ++i) {
        if (i > 0) line += "、";
        line += ChangeText(localisation.changes[i], hints);
    }
    if (!localisation.smallest) line += kNotSmallestNote;
    return line;
}

}  // namespace tallwick::locate
