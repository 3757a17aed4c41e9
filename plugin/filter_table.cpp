/*
 * Binds each filter index to a name, a description and the function that runs it, all in one
 * shared order, and gives the filters their common input and result handling. InputText measures
 * the host's text through platform::TextLength. InputApartFrom copies the input into a spare
 * string when it lies inside the result buffer, so a filter can rewrite result while it still
 * reads that input.
 */
#include "plugin/filters.h"

#include <cstdint>
#include <string>

#include "platform/text_length.h"


namespace quornel::plugin {

// Index i of these three arrays describes the same filter; the change sets also go by this index,
// so entries must move together across all three arrays.
const char16_t* const FilterNames[kFilterCount] = {
    u"CP932互換文字変換",
    u"CP932互換文字逆変換",
    u"JISX0208互換文字変換",
    u"JISX0208互換文字逆変換",
    u"JISX0213 ⇒ JISX0208",
    u"JISX0208 ⇒ JISX0213",
    u"NFC正規化",
    u"NFD正規化",
    u"ShiftJIS自動変換",
    u"ShiftJIS指定置換",
};

const char16_t* const FilterDescriptions[kFilterCount] = {
    u"CP932非互換文字をCP932互換文字へ再マッピング",
    u"CP932互換文字をCP932非互換文字へ再マッピング",
    u"JISX0208非互換文字をJISX0208互換文字へ再マッピング",
    u"JISX0208互換文字をJISX0208非互換文字へ再マッピング",
    u"JISX0213常用漢字をJISX0208互換文字へ再マッピング",
    u"新常用漢字のうちJISX0208に存在しない文字を再マッピング",
    u"Unicode文字列をNFCで正規化",
    u"Unicode文字列をNFDで正規化",
    u"ShiftJIS表示不可文字を自動的に表示可能な文字に変換",
    u"ShiftJIS表示不可文字を指定した表示可能な文字に置換",
};

const TFilterFunc FilterFunctions[kFilterCount] = {
    FilterUnicodeToCP932,    FilterCP932ToUnicode, FilterJISX0208ToUnicode,
    FilterUnicodeToJISX0208, FilterJISX0213ToJISX0208, FilterJISX0208ToJISX0213,
    FilterNFC,               FilterNFD,            FilterShiftJISAuto,
    FilterShiftJISReplace,
};

// Returns a constant empty literal for an empty result, so the host is always given a non-null
// pointer.
const char16_t* ResultPointer(const std::u16string& result) {
  return result.empty() ? u"" : result.c_str();
}


std::u16string_view InputText(const TFilterExecInfo* info, bool* plain) {
  // Cleared first, so `plain` reads false when the text is null and no scan runs.
  if (plain != nullptr) *plain = false;
  if (info == nullptr || info->Text == nullptr) return {};
  return std::u16string_view(info->Text, plain != nullptr ? platform::TextLength(info->Text, *plain)
                                                          : platform::TextLength(info->Text));
}

std::u16string_view InputApartFrom(const TFilterExecInfo* info, const std::u16string& result,
                                   std::u16string& spare, bool* plain) {
  // An empty text is returned as it is, since it has nothing to protect.
  const std::u16string_view text = InputText(info, plain);
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  const auto begin = reinterpret_cast<std::uintptr_t>(result.data());
  // The test covers result's whole capacity plus its terminator slot, not just its size. With a
  // capacity of 15 at address B, units B through B+15 count as inside: text at B+3 is copied into
  // spare, and text anywhere else is returned as it is.
  const auto end = reinterpret_cast<std::uintptr_t>(result.data() + result.capacity() + 1);
  if (text.empty() || at < begin || at >= end) return text;
  spare.assign(text);
  return spare;
}

}  // namespace quornel::plugin
