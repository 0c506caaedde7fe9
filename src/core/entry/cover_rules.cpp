/*
 * Checks the cover fields of a record. The UTF-8 helpers count characters by skipping continuation
 * bytes. The exit-message functions judge one field after cutting it to its largest length.
 * ValidateCover judges the whole cover in a fixed order: code, duplicate code, name, region,
 * level, state, filler, telephone. It returns the first failure with the field to focus, and
 * passes by any of c903 to c907 listed in keptAsStored.
 */
#include "entry/cover_rules.h"

#include <cstdlib>

namespace tallwick::entry {
namespace {

constexpr const char* kCodeMissing = "必须输入工会统计编码";
constexpr const char* kNameMissing = "必须输入本级工会名称";
constexpr const char* kFillerMissing = "必须输入填表人";
constexpr const char* kFillerNotChinese = "填表人必须为汉字";
constexpr const char* kTelephoneMissing = "必须输入联系电话";
constexpr const char* kTelephoneInvalid = "联系电话必须是真实有效的7位、8位(可加区号)或11位!";

bool IsContinuationByte(char c) {
    // Continuation bytes have 10 as their top two bits, so each character is counted once, at its
    // lead byte.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    // For example "工会" is 6 bytes and counts as 2 characters.
    for (const char c : text) count += IsContinuationByte(c) ? 0 : 1;
    return count;
}

std::string Utf8Left(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The loop stops at the lead byte of character count + 1, so Utf8Left("工会名", 2) returns
        // the first 6 bytes; shorter text comes back whole.
        if (!IsContinuationByte(text[i]) && seen++ == count) return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string TrimBlanks(std::string_view text) {
    // Only space, tab, CR and LF are trimmed; text made only of these gives an empty string.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool HasLatinOrDigit(std::string_view text) {
    for (const char c : text) {
        // Only ASCII letters and digits count; bytes of multibyte UTF-8 characters never fall in
        // these ranges.
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return true;
        }
    }
    return false;
}

bool TelephoneLengthValid(std::string_view telephone) {
    const std::size_t length = Utf8Length(telephone);
    // With a hyphen, "010-12345678" is 12 characters and passes.
    if (telephone.find('-') != std::string_view::npos) return length >= 11 && length <= 13;
    return length == 7 || length == 8 || length == 11 || length == 12;
}

std::optional<std::string> CodeExitMessage(std::string_view code) {
    if (code.empty()) return kCodeMissing;
    // Characters are counted, not digits.
    if (Utf8Length(code) != 12) return "工会统计编码必须为12位";
    return std::nullopt;
}

std::optional<std::string> UnionNameExitMessage(std::string_view name) {
    // Only the first 60 characters are judged, so a name that is blank there fails even if text
    // follows.
    if (TrimBlanks(Utf8Left(name, kUnionNameMaxLength)).empty()) return kNameMissing;
    return std::nullopt;
}

std::optional<std::string> FillerExitMessage(std::string_view filler) {
    const std::string trimmed = TrimBlanks(Utf8Left(filler, kFillerMaxLength));
    if (trimmed.empty()) return kFillerMissing;
    if (HasLatinOrDigit(trimmed)) return kFillerNotChinese;
    return std::nullopt;
}

std::optional<std::string> TelephoneExitMessage(std::string_view telephone) {
    const std::string cut = Utf8Left(telephone, kTelephoneMaxLength);
    if (TrimBlanks(cut).empty()) return kTelephoneMissing;
    if (!TelephoneLengthValid(cut)) return kTelephoneInvalid;
    return std::nullopt;
}

std::optional<CoverFailure> ValidateCover(const CoverFields& cover, double loadedCode, bool adding,
                                          const CoverLookup& lookup) {
    if (cover.code.empty()) return CoverFailure{"c901", kCodeMissing};
    // strtod reads only the leading number. Together with the 12-character test, a code passes
    // only if its value is at least kLowestUnionCode, so "100000000000" itself passes.
    const double code = std::strtod(cover.code.c_str(), nullptr);
    if (Utf8Length(cover.code) != 12 || code < kLowestUnionCode) {
        return CoverFailure{"c901", "本级工会编码必须大于100000000000且必须为12位!"};
    }
    // A code equal to loadedCode is never a duplicate; a record not yet written has loadedCode 0.
    if (code != loadedCode && lookup.CodeIsStored(code)) {
        const std::string verb =
            adding ? "在增加数据时，填写的本级工会编码为" : "在修改数据时，将本级工会编码改为";
        return CoverFailure{"c901", verb + cover.code + "，该编码的数据已经存在，请改用其它编码。",
                            true};
    }
    if (TrimBlanks(cover.unionName).empty()) return CoverFailure{"c902", kNameMissing};
    const auto judged = [&](std::string_view field) { return !cover.keptAsStored.contains(field); };
    if (judged("c903") && lookup.RegionName(cover.region).empty()) {
        return CoverFailure{"c903", kBadRegionMessage};
    }
    if (judged("c904") && lookup.LevelName(cover.level).empty()) {
        return CoverFailure{"c904", kBadLevelMessage};
    }
    if (judged("c907") && lookup.StateName(cover.state).empty()) {
        return CoverFailure{
            "c907", "输入的基层以上工会本年度的填报状态代码不合法，请重新输入或通过列表选择"};
    }
    if (judged("c905")) {
        const std::string filler = TrimBlanks(cover.filler);
        if (filler.empty()) return CoverFailure{"c905", kFillerMissing};
        if (HasLatinOrDigit(filler)) return CoverFailure{"c905", kFillerNotChinese};
    }
    if (judged("c906")) {
        if (TrimBlanks(cover.telephone).empty()) return CoverFailure{"c906", kTelephoneMissing};
        // The length is measured on the untrimmed text, so leading or trailing blanks count toward
        // it.
        if (!TelephoneLengthValid(cover.telephone)) return CoverFailure{"c906", kTelephoneInvalid};
    }
    return std::nullopt;
}

}  // namespace tallwick::entry
