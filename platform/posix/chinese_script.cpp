// LCMAP_SIMPLIFIED_CHINESE and LCMAP_TRADITIONAL_CHINESE, on ICU's Hant-Hans
// and Hans-Hant transliterators (說國 ↔ 说国). Where a simplified character
// stands for several traditional ones, ICU's rules choose by the characters
// around it (头发 → 頭髮, 发展 → 發展); text they do not cover passes through.
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/posix/locale_mapping.h"

namespace quornel::platform::posix {
namespace {

// Building a transliterator compiles its rules, thousands of them; each
// thread keeps the two it has built, since one instance must not be used by
// two threads at once.
icu::Transliterator* Transliterator(bool toSimplified) {
  thread_local std::unique_ptr<icu::Transliterator> cache[2];
  std::unique_ptr<icu::Transliterator>& slot = cache[toSimplified ? 0 : 1];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(icu::Transliterator::createInstance(toSimplified ? "Hant-Hans" : "Hans-Hant",
                                                   UTRANS_FORWARD, status));
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

}  // namespace

bool MapChineseScript(std::u16string& text, bool toSimplified) {
  icu::Transliterator* transliterator = Transliterator(toSimplified);
  if (transliterator == nullptr) return false;
  icu::UnicodeString buffer(text.data(), static_cast<std::int32_t>(text.size()));
  transliterator->transliterate(buffer);
  if (buffer.isBogus()) return false;  // out of memory
  text.assign(buffer.getBuffer(), static_cast<std::size_t>(buffer.length()));
  return true;
}

}  // namespace quornel::platform::posix
