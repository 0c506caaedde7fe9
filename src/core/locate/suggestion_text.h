#pragma once

#include "check/field_hints.h"
#include "locate/error_localiser.h"

#include <optional>
#include <string>

namespace tallwick::locate {

inline constexpr const char* kSuggestionHead = "建议修改：";
inline constexpr const char* kNoRepairLine = "在各指标的取值范围内，没有能使全部逻辑关系成立的修改";
inline constexpr const char* kNotFoundLine = "没有找到能通过全部逻辑关系检查的修改建议";
// After a repair found before the budget ran out, when a smaller one may exist.
inline constexpr const char* kNotSmallestNote = "（未必是最少的修改）";
inline constexpr const char* kMissingNote = "未填，请按原表填写";
inline constexpr const char* kIncompleteHead = "尚未填完：";
inline constexpr const char* kTooManyHead = "错误太多，请先按原表逐页核对：";

// The entry window's tab caption of a page: 1 "表1" ... 4 "表3续" ... 13 "附表2".
std::string PageCaption(int page);

// "z003（专职干部中研究生）": the field and its readable name; the field alone when the
// catalogue has no name for it.
std::string NamedField(int field, const check::FieldHints& hints);

// One answer of a repair with its value now and the value suggested: "z001（…）9 → 1", "d023 0 →
// 20", "x005（…）3 → 0（本级工会层次不填报，应为 0）" for an answer the level does not ask for,
// "x003（…）20 → 2（疑为多输了一个0）" for a slip, "x001（…）未填，请按原表填写" for an answer
// never keyed.
std::string ChangeText(const RepairChange& change, const check::FieldHints& hints);

// Why the change is suggested, when there is more to say than the values: the unasked note, the
// slip, the missing note; empty otherwise.
std::string ChangeNote(const RepairChange& change, const check::FieldHints& hints);

// The line that says what to type, "建议修改：" and the changes separated by "、"; "尚未填完：" and
// the answers to key; the no-repair, not-found and too-many lines; nullopt when there are no
// errors.
std::optional<std::string> SuggestionLine(const Localisation& localisation,
                                          const check::FieldHints& hints);

}  // namespace tallwick::locate
