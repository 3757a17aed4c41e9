#include "engine/codec/text_codec.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/codec/text_convert.h"
#include "engine/codec/utf16_units.h"
#include "platform/code_page_stream.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"

namespace quornel::engine {

namespace pf = quornel::platform;
using detail::HasSurrogate;
using platform::IsHighSurrogate;
using platform::IsLowSurrogate;

// A byte-table encoder counts its BMP substitutes itself, on the way;
// others only say whether they ever used the default character, and
// best-fit look-alikes (U+301C as 0x8160 in 932) are not counted by them at
// all, so each character is tried once on its own: what does not come back
// as itself is a substitute. A text holds few distinct characters, so the
// answers are kept. Surrogates are always counted here, a pair as one
// character.
void Encoder::CountSubstitutes(std::u16string_view text, bool last) {
  const bool bmpCounted = page_->CountsSubstitutes();
  if (bmpCounted) {
    pageSubstitutes_ = page_->Substitutes();
    if (countHigh_ == 0 && !HasSurrogate(text)) return;
  }
  std::u16string joined;
  if (countHigh_ != 0) {
    joined.push_back(countHigh_);
    joined.append(text);
    text = joined;
    countHigh_ = 0;
  }
  if (!last && !text.empty() && IsHighSurrogate(text.back())) {
    countHigh_ = text.back();
    text.remove_suffix(1);
  }
  if (bmpKnown_ == nullptr) {
    bmpKnown_ = std::make_unique<std::array<std::int8_t, 0x10000>>();
    bmpKnown_->fill(-1);
    asciiAsItself_ = true;
    for (char16_t u = 0; u < 0x80; ++u) {
      (*bmpKnown_)[u] = WrittenAsItself(std::u16string_view(&u, 1)) ? 1 : 0;
      asciiAsItself_ = asciiAsItself_ && (*bmpKnown_)[u] == 1;
    }
  }
  // Locals in the loop: the answers are bytes, which may alias anything,
  // so members would be read again after every store.
  std::int8_t* const known = bmpKnown_->data();
  const bool asciiAsItself = asciiAsItself_;
  const char16_t* const units = text.data();
  const std::size_t n = text.size();
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of ASCII, 16 or 4 units at a time, where the code page writes
    // all of ASCII as itself (as nearly every one does).
    if (asciiAsItself) {
#if defined(__SSE2__)
      const __m128i top = _mm_set1_epi16(static_cast<short>(0xFF80));
      while (i + 16 <= n) {
        const auto* at = reinterpret_cast<const __m128i*>(units + i);
        const __m128i wide = _mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(wide, top), _mm_setzero_si128())) !=
            0xFFFF) {
          break;
        }
        i += 16;
      }
#endif
      std::uint64_t four;
      while (i + 4 <= n && (std::memcpy(&four, units + i, 8), (four & 0xFF80FF80FF80FF80ull) == 0)) {
        i += 4;
      }
      if (i >= n) break;
    }
    const char16_t u = units[i];
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
      const char32_t c = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      auto [at, inserted] = supplementaryKnown_.try_emplace(c, false);
      if (inserted) at->second = WrittenAsItself(text.substr(i, 2));
      if (!at->second) ++count;
      ++i;
      continue;
    }
    if (bmpCounted && (u & 0xF800) != 0xD800) continue;
    std::int8_t answer = known[u];
    if (answer < 0) answer = known[u] = WrittenAsItself(text.substr(i, 1)) ? 1 : 0;
    count += answer == 0;
  }
  substitutes_ += count;
}

bool Encoder::WrittenAsItself(std::u16string_view character) {
  return engine::WrittenAsItself(codePage_, character);
}

}  // namespace quornel::engine
