#include "engine/pipeline/pass_through.h"

#include <algorithm>
#include <cstring>

#include "engine/check/code_point_probes.h"
#include "engine/filters/filter_text.h"
#include "engine/filters/plugin_host.h"
#include "engine/pipeline/chunker.h"
#include "platform/simd_level.h"
#include "platform/unicode_properties.h"

#include "platform/common/x86_intrinsics.h"

namespace quornel::engine {
namespace {

constexpr int kNfc = 6;
// A hit this few bytes after a stretch ends joins it.
constexpr std::size_t kJoinHits = 256;
// After this many stretches in one call, or once a quarter of at least
// this many bytes went the long way, the rest of it goes the long way whole.
constexpr std::size_t kDenseStretches = 32;
constexpr std::size_t kDenseAfter = 8192;

// ---- UTF-8 -------------------------------------------------------------------

enum class Sequence { kWhole, kBad, kShort };

// The character at p[0..n): its code point and length when the bytes are a
// well-formed one other than U+0000; kShort when they end inside one that
// may still be well-formed; kBad otherwise.
inline Sequence DecodeAt(const unsigned char* p, std::size_t n, char32_t& c, std::size_t& length) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    c = b;
    length = 1;
    return b == 0 ? Sequence::kBad : Sequence::kWhole;
  }
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    c = b & 0x0F;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;  // no surrogates
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    c = b & 0x07;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return Sequence::kBad;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k >= n) return Sequence::kShort;
    const unsigned char t = p[k];
    if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF)) return Sequence::kBad;
    c = (c << 6) | (t & 0x3F);
  }
  return Sequence::kWhole;
}

// Whether a byte of eight in `word` is zero or has its high bit set.
bool NotPlainAscii(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  return ((word | ((word - kOnes) & ~word)) & kHighs) != 0;
}

// Past the plain ASCII (no U+0000) from `i`, eight bytes at a time.
std::size_t SkipPlainAscii(const unsigned char* p, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t word;
    std::memcpy(&word, p + i, 8);
    if (NotPlainAscii(word)) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80 && p[i] != 0) ++i;
  return i;
}


#if defined(QUORNEL_X86_WIDE_PATHS)
// 32 bytes at a time, while 34 are there (each byte is looked at with the two
// after it): plain ASCII, and three-byte characters of leads E3-E9 that are
// no hit, pass; the place of anything else comes back, a character's first
// byte, for the loop a character at a time (a hit, U+0000, another lead, a
// byte that is no UTF-8). Needs a screen without ASCII hits.
__attribute__((target("avx2,bmi,popcnt"))) std::size_t ScreenBlocksAvx2(const unsigned char* p, std::size_t i,
                                                                          std::size_t n,
                                                                          const ChangeScreen& screen) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i e3 = _mm256_set1_epi8(static_cast<char>(0xE3));
  const __m256i six = _mm256_set1_epi8(6);
  const __m256i top2 = _mm256_set1_epi8(static_cast<char>(0xC0));
  const bool exact = screen.HotExact();
  const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i eLeads = _mm256_set1_epi8(static_cast<char>(0xE0));
  const __m256i edLead = _mm256_set1_epi8(static_cast<char>(0xED));
  const __m256i lastEdSecond = _mm256_set1_epi8(static_cast<char>(0x9F));
  alignas(16) std::int8_t hitlessBytes[16];
  for (std::size_t k = 0; k < 16; ++k) hitlessBytes[k] = screen.HitlessLeads()[k] ? 1 : 0;
  const __m256i hitlessTable =
      _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(hitlessBytes)));
  // The hits' bytes, broadcast once (ChangeScreen::HotGroups).
  const std::vector<ChangeScreen::HotGroup>& groups = screen.HotGroups();
  const std::vector<ChangeScreen::ThirdRange>& thirds = screen.HotThirds();
  __m256i firsts[ChangeScreen::kMostHotTriples];
  __m256i seconds[ChangeScreen::kMostHotTriples];
  __m256i thirdFirsts[ChangeScreen::kMostHotTriples];
  __m256i thirdSpans[ChangeScreen::kMostHotTriples];
  for (std::size_t g = 0; g < groups.size(); ++g) {
    firsts[g] = _mm256_set1_epi8(static_cast<char>(groups[g].first));
    seconds[g] = _mm256_set1_epi8(static_cast<char>(groups[g].second));
  }
  for (std::size_t r = 0; r < thirds.size(); ++r) {
    thirdFirsts[r] = _mm256_set1_epi8(static_cast<char>(thirds[r].first));
    thirdSpans[r] = _mm256_set1_epi8(static_cast<char>(thirds[r].span));
  }
  std::uint32_t carried = 0;  // bytes of this block that the last one's characters took
  while (i + 34 <= n) {
    // A mapped file's pages are not in the cache yet: ask for them ahead.
    _mm_prefetch(reinterpret_cast<const char*>(p + i) + 2048, _MM_HINT_T0);
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const auto high = static_cast<std::uint32_t>(_mm256_movemask_epi8(v0));
    const auto nul = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v0, zero)));
    if ((high | nul | carried) == 0) {
      i += 32;
      continue;
    }
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2));
    const __m256i fromE3 = _mm256_sub_epi8(v0, e3);
    // Leads of three-byte characters that need no exact look: E3-E9 when
    // their few hits are compared below, and any lead E1-EF (but ED) none
    // of whose characters is a hit (Hangul, for most filters).
    const __m256i isE = _mm256_cmpeq_epi8(_mm256_and_si256(v0, highNibble), eLeads);
    // ED goes on with 80-9F only (no surrogates): another second byte
    // leaves the lead for the loop a character at a time.
    const __m256i badEd = _mm256_andnot_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(v1, lastEdSecond), v1),
                                              _mm256_cmpeq_epi8(v0, edLead));
    const __m256i hitless = _mm256_andnot_si256(
        badEd, _mm256_and_si256(isE, _mm256_shuffle_epi8(hitlessTable, _mm256_and_si256(v0, lowNibble))));
    const __m256i inE3E9 = _mm256_cmpeq_epi8(_mm256_min_epu8(fromE3, six), fromE3);
    const auto hot = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(exact ? inE3E9 : zero, _mm256_cmpgt_epi8(hitless, zero))));
    // Continuation bytes, 80-BF, are the signed bytes below -64 (C0).
    const auto second = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(top2, v1)));
    const auto third = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(top2, v2)));
    const std::uint32_t leads = hot & second & third;
    const std::uint64_t covered = std::uint64_t{leads} | std::uint64_t{leads} << 1 | std::uint64_t{leads} << 2 |
                                  carried;
    std::uint32_t hits = 0;
    if (exact) {
      // Hits that share their first two bytes are compared as a group: the
      // pair once, then any of their third bytes.
      __m256i any = _mm256_setzero_si256();
      for (std::size_t g = 0; g < groups.size(); ++g) {
        const __m256i pair = _mm256_and_si256(_mm256_cmpeq_epi8(v0, firsts[g]), _mm256_cmpeq_epi8(v1, seconds[g]));
        __m256i third = _mm256_setzero_si256();
        for (std::size_t r = groups[g].rangesBegin; r < groups[g].rangesEnd; ++r) {
          const __m256i from = _mm256_sub_epi8(v2, thirdFirsts[r]);
          third = _mm256_or_si256(third, _mm256_cmpeq_epi8(_mm256_min_epu8(from, thirdSpans[r]), from));
        }
        any = _mm256_or_si256(any, _mm256_and_si256(pair, third));
      }
      hits = static_cast<std::uint32_t>(_mm256_movemask_epi8(any));
    }
    const std::uint32_t stop = (high & ~static_cast<std::uint32_t>(covered)) | hits | nul;
    if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctz(stop));
    carried = static_cast<std::uint32_t>(covered >> 32);
    i += 32;
  }
  return i + static_cast<std::size_t>(__builtin_popcount(carried));
}

// The same 64 bytes at a time, while 66 are there, with the bytes' tests
// in mask registers, and finer: a three-byte character passes when no
// character of its 64 (those of its lead and second byte) is a hit, so
// that Hangul, and the full-width forms under NFC, pass in the blocks too.
__attribute__((target("avx512f,avx512bw,avx512vbmi,bmi,bmi2,popcnt"))) std::size_t ScreenBlocksAvx512(
    const unsigned char* p, std::size_t i, std::size_t n, const ChangeScreen& screen) {
  const __m512i e3 = _mm512_set1_epi8(static_cast<char>(0xE3));
  const __m512i six = _mm512_set1_epi8(6);
  const __m512i top2 = _mm512_set1_epi8(static_cast<char>(0xC0));
  const __m512i highNibble = _mm512_set1_epi8(static_cast<char>(0xF0));
  const __m512i eLeads = _mm512_set1_epi8(static_cast<char>(0xE0));
  const bool exact = screen.HotExact();
  // Whether the 64 code points of a lead and its second byte hold no hit:
  // a byte of the 128 picked by the lead and the second byte's top three
  // bits, and in it the bit its low three pick.
  const __m512i pairsLow = _mm512_loadu_si512(screen.HitlessPairs().data());
  const __m512i pairsHigh = _mm512_loadu_si512(screen.HitlessPairs().data() + 64);
  alignas(64) std::uint8_t bitBytes[64];
  for (std::size_t k = 0; k < 64; ++k) bitBytes[k] = static_cast<std::uint8_t>(1u << (k & 7));
  const __m512i bitOf = _mm512_load_si512(bitBytes);
  const __m512i seven = _mm512_set1_epi8(7);
  const __m512i leadRows = _mm512_set1_epi8(0x78);
  const std::vector<ChangeScreen::HotGroup>& groups = screen.HotGroups();
  const std::vector<ChangeScreen::ThirdRange>& thirds = screen.HotThirds();
  __m512i firsts[ChangeScreen::kMostHotTriples];
  __m512i seconds[ChangeScreen::kMostHotTriples];
  __m512i thirdFirsts[ChangeScreen::kMostHotTriples];
  __m512i thirdSpans[ChangeScreen::kMostHotTriples];
  for (std::size_t g = 0; g < groups.size(); ++g) {
    firsts[g] = _mm512_set1_epi8(static_cast<char>(groups[g].first));
    seconds[g] = _mm512_set1_epi8(static_cast<char>(groups[g].second));
  }
  for (std::size_t r = 0; r < thirds.size(); ++r) {
    thirdFirsts[r] = _mm512_set1_epi8(static_cast<char>(thirds[r].first));
    thirdSpans[r] = _mm512_set1_epi8(static_cast<char>(thirds[r].span));
  }
  std::uint64_t carried = 0;
  while (i + 66 <= n) {
    // A mapped file's pages are not in the cache yet: ask for them ahead.
    _mm_prefetch(reinterpret_cast<const char*>(p + i) + 2048, _MM_HINT_T0);
    const __m512i v0 = _mm512_loadu_si512(p + i);
    const std::uint64_t high = _mm512_movepi8_mask(v0);
    const std::uint64_t nul = _mm512_testn_epi8_mask(v0, v0);
    const __m512i v1 = _mm512_loadu_si512(p + i + 1);
    const __m512i v2 = _mm512_loadu_si512(p + i + 2);
    const std::uint64_t isE = _mm512_cmpeq_epi8_mask(_mm512_and_si512(v0, highNibble), eLeads);
    const __m512i row = _mm512_or_si512(_mm512_and_si512(_mm512_slli_epi16(v0, 3), leadRows),
                                        _mm512_and_si512(_mm512_srli_epi16(v1, 3), seven));
    const __m512i pair = _mm512_permutex2var_epi8(pairsLow, row, pairsHigh);
    const __m512i bit = _mm512_shuffle_epi8(bitOf, _mm512_and_si512(v1, seven));
    const std::uint64_t hitless = isE & _mm512_test_epi8_mask(pair, bit);
    const std::uint64_t inE3E9 = _mm512_cmple_epu8_mask(_mm512_sub_epi8(v0, e3), six);
    const std::uint64_t hot = (exact ? inE3E9 : 0) | hitless;
    // Continuation bytes, 80-BF, are the signed bytes below -64 (C0).
    const std::uint64_t second = _mm512_cmplt_epi8_mask(v1, top2);
    const std::uint64_t third = _mm512_cmplt_epi8_mask(v2, top2);
    const std::uint64_t leads = hot & second & third;
    const std::uint64_t covered = leads | leads << 1 | leads << 2 | carried;
    std::uint64_t hits = 0;
    if (exact) {
      for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::uint64_t pair = _mm512_cmpeq_epi8_mask(v0, firsts[g]) & _mm512_cmpeq_epi8_mask(v1, seconds[g]);
        for (std::size_t r = groups[g].rangesBegin; r < groups[g].rangesEnd; ++r) {
          hits |= pair & _mm512_cmple_epu8_mask(_mm512_sub_epi8(v2, thirdFirsts[r]), thirdSpans[r]);
        }
      }
    }
    const std::uint64_t stop = (high & ~covered) | hits | nul;
    if (stop != 0) return i + static_cast<std::size_t>(__builtin_ctzll(stop));
    carried = leads >> 62 | leads >> 63;
    i += 64;
  }
  return i + static_cast<std::size_t>(__builtin_popcountll(carried));
}
#endif

}  // namespace

// ---- The screen --------------------------------------------------------------

ChangeScreen::ChangeScreen()
    : bits_(kCodePointCount / 64, 0), filled_(kCodePointCount >> kBlockShift, true) {}

ChangeScreen::ChangeScreen(const std::vector<std::pair<char32_t, char32_t>>& ranges) : ChangeScreen() {
  for (const auto& [first, last] : ranges) {
    for (char32_t c = first; c <= last && c < kCodePointCount; ++c) Set(c);
  }
  Summarize();
}

void ChangeScreen::Summarize() {
  asciiHits_ = bits_[0] != 0 || bits_[1] != 0;
  for (unsigned lead = 1; lead < 16; ++lead) {
    hitlessLeads_[lead] = true;
    for (std::size_t w = lead << 6; w < (lead + 1) << 6 && hitlessLeads_[lead]; ++w) {
      hitlessLeads_[lead] = bits_[w] == 0;
    }
  }
  hitlessBlocks_.fill(0);
  for (std::size_t block = 0; block < 1024; ++block) {
    const bool surrogates = block >= (0xD800 >> 6) && block <= (0xDFFF >> 6);
    if (!surrogates && bits_[block] == 0) {
      hitlessBlocks_[block >> 4] |= static_cast<std::uint16_t>(1u << (block & 15));
    }
  }
  // Beyond the BMP only where the bits are all there (a screen that fills
  // its planes lazily has them for none yet).
  hitlessHighs_.fill(0);
  for (std::size_t high = 0; high < 1024; ++high) {
    const std::size_t first = 0x10000 + (high << 10);
    if (!filled_[first >> kBlockShift]) continue;
    bool none = true;
    for (std::size_t w = first >> 6; w < (first + 1024) >> 6 && none; ++w) none = bits_[w] == 0;
    if (none) hitlessHighs_[high >> 4] |= static_cast<std::uint16_t>(1u << (high & 15));
  }
  hitlessPairs_.fill(0);
  for (unsigned lead = 0; lead < 16; ++lead) {
    for (unsigned second = 0; second < 64; ++second) {
      const bool utf8 = !(lead == 0 && second < 0x20) && !(lead == 0x0D && second >= 0x20);
      if (utf8 && bits_[lead << 6 | second] == 0) {
        hitlessPairs_[lead << 3 | second >> 3] |= static_cast<std::uint8_t>(1u << (second & 7));
      }
    }
  }
  hotTriples_.clear();
  hotGroups_.clear();
  hotThirds_.clear();
  hotExact_ = true;
  for (char32_t c = 0x3000; c <= 0x9FFF; ++c) {
    if (!HitsBmp(c)) continue;
    if (hotTriples_.size() == kMostHotTriples) {
      hotExact_ = false;
      hotTriples_.clear();
      return;
    }
    hotTriples_.push_back({{static_cast<unsigned char>(0xE0 | (c >> 12)),
                            static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F)),
                            static_cast<unsigned char>(0x80 | (c & 0x3F))}});
  }
  // Hits in order of code point share their first two bytes in runs, and
  // their third bytes in ranges (U+302A-U+302F is one).
  for (std::size_t t = 0; t < hotTriples_.size(); ++t) {
    const Triple& hit = hotTriples_[t];
    if (hotGroups_.empty() || hotGroups_.back().first != hit.b[0] || hotGroups_.back().second != hit.b[1]) {
      hotGroups_.push_back({hit.b[0], hit.b[1], hotThirds_.size(), hotThirds_.size()});
    }
    if (hotGroups_.back().rangesEnd > hotGroups_.back().rangesBegin &&
        hotThirds_.back().first + hotThirds_.back().span + 1 == hit.b[2]) {
      ++hotThirds_.back().span;
    } else {
      hotThirds_.push_back({hit.b[2], 0});
      ++hotGroups_.back().rangesEnd;
    }
  }
}

ChangeScreen ChangeScreen::ForNormalization(int filter) {
  const platform::NormalForm form = filter == kNfc ? platform::NormalForm::kC : platform::NormalForm::kD;
  // All planes at once from the platform's ranges where it has them.
  if (const auto ranges = platform::ChangeableRanges(form)) return ChangeScreen(*ranges);
  ChangeScreen screen;
  screen.lazy_ = [form](char32_t c) { return !platform::QuickCheckYes(form, c) || platform::IsMark(c); };
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (screen.lazy_(c)) screen.Set(c);
  }
  std::fill(screen.filled_.begin() + (0x10000 >> kBlockShift), screen.filled_.end(), false);
  screen.Summarize();
  return screen;
}

bool ChangeScreen::Fill(char32_t c) const {
  const char32_t first = c >> kBlockShift << kBlockShift;
  for (char32_t k = first; k < first + (char32_t{1} << kBlockShift); ++k) {
    if (lazy_(k)) bits_[k >> 6] |= std::uint64_t{1} << (k & 63);
  }
  filled_[c >> kBlockShift] = true;
  return ((bits_[c >> 6] >> (c & 63)) & 1) != 0;
}

std::optional<ChangeScreen> ChangeScreen::Probe(PluginHost& plugin, int filter, std::string& error) {
  // A character alone tells nothing of what NFC and NFD do to it beside
  // others (U+3099 alone stays, after か it composes).
  if (filter == kNfc || filter == kNfc + 1) return std::nullopt;
  const AskedCodePoints asked = EveryAskableCodePoint();
  std::u16string out;
  if (!FilterText(plugin, filter, asked.separated, out, error)) return std::nullopt;
  ChangeScreen screen;
  PieceWalk<char16_t> walk(out);
  for (const char32_t c : asked.points) {
    std::u16string_view piece;
    if (!walk.Next(piece)) return std::nullopt;  // lines joined or dropped
    if (!IsItself(piece, c)) screen.Set(c);
  }
  if (!walk.AtEnd()) return std::nullopt;
  screen.Summarize();
  return screen;
}

namespace {

// Takes the character at bytes[i] when the screen lets it pass (advancing
// `i`); false with `why` when it stops there.
template <bool kBmpOnly>
bool StepOver(const unsigned char* bytes, std::size_t& i, std::size_t n, const ChangeScreen& screen,
              ScreenStop& why) {
  char32_t c = 0;
  std::size_t length = 0;
  switch (DecodeAt(bytes + i, n - i, c, length)) {
    case Sequence::kBad:
      why = ScreenStop::kBad;
      return false;
    case Sequence::kShort:
      why = ScreenStop::kShort;
      return false;
    case Sequence::kWhole:
      break;
  }
  if (kBmpOnly ? c >= 0x10000 || screen.HitsBmp(c) : screen.Hits(c)) {
    why = ScreenStop::kHit;
    return false;
  }
  i += length;
  return true;
}

template <bool kBmpOnly>
std::size_t Screen(const unsigned char* bytes, std::size_t from, std::size_t n, const ChangeScreen& screen,
                   ScreenStop& why) {
  const bool ascii = !screen.HitsAscii();
#if defined(QUORNEL_X86_WIDE_PATHS)
  const bool blocks = ascii && platform::UsesSimd(platform::SimdLevel::kAvx2);
  const bool wide = platform::UsesSimd(platform::SimdLevel::kAvx512);
  const std::size_t blockNeeds = wide ? 66 : 34;
#else
  [[maybe_unused]] const bool blocks = false;
#endif
  std::size_t i = from;
  while (i < n) {
#if defined(QUORNEL_X86_WIDE_PATHS)
    if (blocks && i + blockNeeds <= n) {
      i = wide ? ScreenBlocksAvx512(bytes, i, n, screen) : ScreenBlocksAvx2(bytes, i, n, screen);
      if (i >= n) break;
      if (i + blockNeeds <= n) {
        // One character the blocks stopped at, then the blocks again.
        if (!StepOver<kBmpOnly>(bytes, i, n, screen, why)) return i;
        continue;
      }
    }
#endif
    if (ascii) {
      i = SkipPlainAscii(bytes, i, n);
      if (i >= n) break;
    }
    // Three-byte characters of the BMP outside the surrogates' lead (kana,
    // kanji, full-width forms: nearly all of Japanese text) in a loop of
    // their own, checked and looked up inline.
    while (i + 3 <= n) {
      const unsigned char b0 = bytes[i];
      const unsigned char b1 = bytes[i + 1];
      const unsigned char b2 = bytes[i + 2];
      if (b0 < 0xE1 || b0 > 0xEF || b0 == 0xED || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) break;
      const char32_t c = (char32_t{b0 & 0x0Fu} << 12) | (char32_t{b1 & 0x3Fu} << 6) | (b2 & 0x3Fu);
      if (screen.HitsBmp(c)) {
        why = ScreenStop::kHit;
        return i;
      }
      i += 3;
    }
    if (i >= n || (ascii && bytes[i] < 0x80 && bytes[i] != 0)) continue;
    if (!StepOver<kBmpOnly>(bytes, i, n, screen, why)) return i;
  }
  why = ScreenStop::kEnd;
  return n;
}

}  // namespace

std::size_t ScreenUtf8(const unsigned char* bytes, std::size_t from, std::size_t n, const ChangeScreen& screen,
                       ScreenStop& why) {
  return Screen<false>(bytes, from, n, screen, why);
}

std::size_t ScreenUtf8Bmp(const unsigned char* bytes, std::size_t from, std::size_t n,
                          const ChangeScreen& screen, ScreenStop& why) {
  return Screen<true>(bytes, from, n, screen, why);
}

void ScreenAhead(const unsigned char* bytes, std::size_t n, const ChangeScreen& screen, std::size_t most,
                 std::vector<KnownClean>& clean) {
  clean.clear();
  std::size_t i = 0;
  while (i < n && i < 4 && (bytes[i] & 0xC0) == 0x80) ++i;
  if (i == 4) return;  // no UTF-8
  while (i < n && clean.size() < most) {
    ScreenStop why = ScreenStop::kEnd;
    const std::size_t stop = ScreenUtf8Bmp(bytes, i, n, screen, why);
    if (stop > i) clean.push_back({i, stop});
    if (why != ScreenStop::kHit) return;
    // Past the character it stopped at, which is whole and well formed.
    i = stop + 1;
    while (i < n && (bytes[i] & 0xC0) == 0x80) ++i;
  }
}

// ---- UTF-16 -------------------------------------------------------------------

namespace {

template <bool kBigEndian>
char16_t UnitAt(const unsigned char* p) {
  return static_cast<char16_t>(kBigEndian ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

// The character at p[0..n): as DecodeAt for UTF-8 (a lone surrogate, or a
// U+0000, is bad; an odd byte at the end, or a high surrogate whose partner
// is not there yet, short).
template <bool kBigEndian>
Sequence DecodeUtf16At(const unsigned char* p, std::size_t n, char32_t& c, std::size_t& length) {
  if (n < 2) return Sequence::kShort;
  const char16_t u = UnitAt<kBigEndian>(p);
  if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return Sequence::kBad;
  if (u < 0xD800 || u > 0xDBFF) {
    c = u;
    length = 2;
    return Sequence::kWhole;
  }
  if (n < 4) return Sequence::kShort;
  const char16_t low = UnitAt<kBigEndian>(p + 2);
  if (low < 0xDC00 || low > 0xDFFF) return Sequence::kBad;
  c = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (low - 0xDC00);
  length = 4;
  return Sequence::kWhole;
}

#if defined(QUORNEL_X86_WIDE_PATHS)
// A bit per lane: the bit of a table of 1,024 (64 words of 16 bits, in two
// registers) for each unit, picked by its top six bits (the word) and the
// next four (the bit).
__attribute__((target("avx512f,avx512bw"), always_inline)) inline std::uint32_t LookUpBits(__m512i units,
                                                                                           __m512i low,
                                                                                           __m512i high) {
  const __m512i word = _mm512_permutex2var_epi16(low, _mm512_srli_epi16(units, 10), high);
  const __m512i shift = _mm512_and_si512(_mm512_srli_epi16(units, 6), _mm512_set1_epi16(15));
  const __m512i bit = _mm512_and_si512(_mm512_srlv_epi16(word, shift), _mm512_set1_epi16(1));
  return _mm512_test_epi16_mask(bit, bit);
}

// 32 units at a time, while 64 bytes are there: a unit passes when none of
// the 64 code points of its block (u >> 6) is a hit (a bit per block, a
// surrogate's never), or, where the screen's few hits among the kana and
// kanji are compared exactly, when it lies there and is none of them; a
// surrogate pair passes when none of the 1,024 code points its high half
// begins is a hit. The place of the first other unit, or of a U+0000, comes
// back.
template <bool kBigEndian>
__attribute__((target("avx512f,avx512bw,bmi,popcnt"))) std::size_t ScreenUtf16BlocksAvx512(
    const unsigned char* p, std::size_t i, std::size_t n, const ChangeScreen& screen) {
  const __m512i blocksLow = _mm512_loadu_si512(screen.HitlessBlocks().data());
  const __m512i blocksHigh = _mm512_loadu_si512(screen.HitlessBlocks().data() + 32);
  const __m512i highsLow = _mm512_loadu_si512(screen.HitlessHighs().data());
  const __m512i highsHigh = _mm512_loadu_si512(screen.HitlessHighs().data() + 32);
  const __m512i kanaFirst = _mm512_set1_epi16(0x3000);
  const __m512i kanaSpan = _mm512_set1_epi16(0x9FFF - 0x3000);
  const __m512i highFirst = _mm512_set1_epi16(static_cast<short>(0xD800));
  const __m512i lowFirst = _mm512_set1_epi16(static_cast<short>(0xDC00));
  const __m512i halfSpan = _mm512_set1_epi16(0x3FF);
  const bool exact = screen.HotExact();
  __m512i hot[ChangeScreen::kMostHotTriples];
  std::size_t hots = 0;
  for (const ChangeScreen::Triple& t : screen.HotTriples()) {
    const int c = (t.b[0] & 0x0F) << 12 | (t.b[1] & 0x3F) << 6 | (t.b[2] & 0x3F);
    hot[hots++] = _mm512_set1_epi16(static_cast<short>(c));
  }
  // Each unit's two bytes swapped, for big-endian text.
  alignas(64) std::uint8_t swapBytes[64];
  for (std::size_t k = 0; k < 64; ++k) swapBytes[k] = static_cast<std::uint8_t>(k ^ 1) & 15;
  const __m512i swap = _mm512_load_si512(swapBytes);
  std::uint32_t carriedLow = 0;  // lane 0 is the low half of a pair that passed
  while (i + 64 <= n) {
    __m512i v = _mm512_loadu_si512(p + i);
    if constexpr (kBigEndian) v = _mm512_shuffle_epi8(v, swap);
    std::uint32_t pass = LookUpBits(v, blocksLow, blocksHigh);
    if (exact) {
      std::uint32_t hits = 0;
      for (std::size_t k = 0; k < hots; ++k) hits |= _mm512_cmpeq_epi16_mask(v, hot[k]);
      pass |= _mm512_cmple_epu16_mask(_mm512_sub_epi16(v, kanaFirst), kanaSpan) & ~hits;
    }
    const std::uint32_t highs = _mm512_cmple_epu16_mask(_mm512_sub_epi16(v, highFirst), halfSpan);
    const std::uint32_t lows = _mm512_cmple_epu16_mask(_mm512_sub_epi16(v, lowFirst), halfSpan);
    if ((highs | lows) != 0) {
      // A high half's partner: the next lane's unit, for the last lane the
      // next unit after these (when it is there); its 1,024 code points
      // looked up by its low ten bits shifted to where the table wants a
      // unit's top ten.
      std::uint32_t partners = lows >> 1;
      if (i + 66 <= n) {
        const char16_t next = UnitAt<kBigEndian>(p + i + 64);
        partners |= static_cast<std::uint32_t>(next >= 0xDC00 && next <= 0xDFFF) << 31;
      }
      const std::uint32_t paired = highs & partners & LookUpBits(_mm512_slli_epi16(v, 6), highsLow, highsHigh);
      pass |= paired | (paired << 1) | carriedLow;
      carriedLow = paired >> 31;  // the low half that opens the next 32
    } else {
      carriedLow = 0;
    }
    const std::uint32_t stop = ~pass | _mm512_testn_epi16_mask(v, v);
    if (stop != 0) return i + 2 * static_cast<std::size_t>(__builtin_ctz(stop));
    i += 64;
  }
  // A pair across the last 32's end: the walk takes it from its high half.
  return i - 2 * carriedLow;
}
#endif

template <bool kBigEndian>
std::size_t ScreenUtf16Of(const unsigned char* bytes, std::size_t from, std::size_t n, const ChangeScreen& screen,
                          ScreenStop& why) {
#if defined(QUORNEL_X86_WIDE_PATHS)
  const bool blocks = platform::UsesSimd(platform::SimdLevel::kAvx512);
#else
  [[maybe_unused]] const bool blocks = false;
#endif
  std::size_t i = from;
  while (i < n) {
#if defined(QUORNEL_X86_WIDE_PATHS)
    if (blocks && i + 64 <= n) {
      i = ScreenUtf16BlocksAvx512<kBigEndian>(bytes, i, n, screen);
      if (i >= n) break;
    }
#endif
    char32_t c = 0;
    std::size_t length = 0;
    const Sequence s = DecodeUtf16At<kBigEndian>(bytes + i, n - i, c, length);
    if (s != Sequence::kWhole) {
      why = s == Sequence::kBad ? ScreenStop::kBad : ScreenStop::kShort;
      return i;
    }
    if (screen.Hits(c)) {
      why = ScreenStop::kHit;
      return i;
    }
    i += length;
  }
  why = ScreenStop::kEnd;
  return n;
}

// How the pass reads each form of text.
struct Utf8Walk {
  const ChangeScreen& screen;
  static Sequence Decode(const unsigned char* p, std::size_t n, char32_t& c, std::size_t& length) {
    return DecodeAt(p, n, c, length);
  }
  static bool AfterLineFeed(const unsigned char* p, std::size_t at) { return at > 0 && p[at - 1] == '\n'; }
  // The first byte of the character that ends at `at`, no further back than
  // `floor`.
  static std::size_t StartBefore(const unsigned char* p, std::size_t floor, std::size_t at) {
    --at;
    while (at > floor && (p[at] & 0xC0) == 0x80) --at;
    return at;
  }
  static bool IsStart(const unsigned char* p, std::size_t at) { return (p[at] & 0xC0) != 0x80; }
  std::size_t Screen(const unsigned char* p, std::size_t from, std::size_t n, ScreenStop& why) const {
    return ScreenUtf8(p, from, n, screen, why);
  }
};

template <bool kBigEndian>
struct Utf16Walk {
  const ChangeScreen& screen;
  static Sequence Decode(const unsigned char* p, std::size_t n, char32_t& c, std::size_t& length) {
    return DecodeUtf16At<kBigEndian>(p, n, c, length);
  }
  static bool AfterLineFeed(const unsigned char* p, std::size_t at) {
    return at >= 2 && UnitAt<kBigEndian>(p + at - 2) == u'\n';
  }
  static std::size_t StartBefore(const unsigned char* p, std::size_t floor, std::size_t at) {
    if (at < floor + 2) return floor;
    at -= 2;
    const char16_t u = UnitAt<kBigEndian>(p + at);
    if (u >= 0xDC00 && u <= 0xDFFF && at >= floor + 2) {
      const char16_t before = UnitAt<kBigEndian>(p + at - 2);
      if (before >= 0xD800 && before <= 0xDBFF) at -= 2;
    }
    return at;
  }
  static bool IsStart(const unsigned char*, std::size_t) { return false; }  // no stretches screened ahead
  std::size_t Screen(const unsigned char* p, std::size_t from, std::size_t n, ScreenStop& why) const {
    return ScreenUtf16Of<kBigEndian>(p, from, n, screen, why);
  }
};

// A code page of a byte table: one or two bytes a character. A character
// the code page writes back as other bytes goes the long way as a hit does,
// so what passes is what the long way would write.
struct CodePageWalk {
  const ChangeScreen& screen;
  const platform::ByteCharacters& table;
  // Whether the ASCII bytes stand alone, read as themselves, come back as
  // themselves and are no hit.
  bool plainAscii;

  CodePageWalk(const ChangeScreen& s, const platform::ByteCharacters& t) : screen(s), table(t), plainAscii(!s.HitsAscii()) {
    for (unsigned b = 1; b < 0x80 && plainAscii; ++b) plainAscii = table.single[b] == b;
  }
  // The character's unit and whether it must go the long way, from the
  // table's value for its bytes.
  Sequence Read(const unsigned char* p, std::size_t n, std::uint32_t& value, std::size_t& length) const {
    value = table.single[p[0]];
    length = 1;
    if (value == platform::ByteCharacters::kLead) {
      if (n < 2) return Sequence::kShort;
      value = table.pairs[std::size_t{p[0]} << 8 | p[1]];
      length = 2;
    }
    if (value == platform::ByteCharacters::kRefused || value == 0) return Sequence::kBad;
    return Sequence::kWhole;
  }
  Sequence Decode(const unsigned char* p, std::size_t n, char32_t& c, std::size_t& length) const {
    std::uint32_t value = 0;
    const Sequence s = Read(p, n, value, length);
    c = value & ~platform::ByteCharacters::kRewritten;
    return s;
  }
  // A line feed is never a pair's second byte (the caller makes sure).
  static bool AfterLineFeed(const unsigned char* p, std::size_t at) { return at > 0 && p[at - 1] == '\n'; }
  // Back to a byte that follows one that cannot begin a pair (so begins a
  // character itself), then forward character by character.
  std::size_t StartBefore(const unsigned char* p, std::size_t floor, std::size_t at) const {
    std::size_t from = at - 1;
    while (from > floor && table.single[p[from - 1]] == platform::ByteCharacters::kLead) --from;
    std::size_t last = from;
    while (from < at) {
      last = from;
      from += table.single[p[from]] == platform::ByteCharacters::kLead && from + 1 < at ? 2 : 1;
    }
    return last;
  }
  static bool IsStart(const unsigned char*, std::size_t) { return false; }  // no stretches screened ahead
  std::size_t Screen(const unsigned char* p, std::size_t from, std::size_t n, ScreenStop& why) const {
    std::size_t i = from;
    while (i < n) {
      if (plainAscii) {
        i = SkipPlainAscii(p, i, n);
        if (i >= n) break;
      }
      std::uint32_t value = 0;
      std::size_t length = 0;
      const Sequence s = Read(p + i, n - i, value, length);
      if (s != Sequence::kWhole) {
        why = s == Sequence::kBad ? ScreenStop::kBad : ScreenStop::kShort;
        return i;
      }
      if ((value & platform::ByteCharacters::kRewritten) != 0 || screen.Hits(value)) {
        why = ScreenStop::kHit;
        return i;
      }
      i += length;
    }
    why = ScreenStop::kEnd;
    return n;
  }
};

}  // namespace

std::size_t ScreenUtf16(const unsigned char* bytes, std::size_t from, std::size_t n, const ChangeScreen& screen,
                        bool bigEndian, ScreenStop& why) {
  return bigEndian ? ScreenUtf16Of<true>(bytes, from, n, screen, why)
                   : ScreenUtf16Of<false>(bytes, from, n, screen, why);
}

// ---- The pass ------------------------------------------------------------------

namespace {

// The pass over text of one form, which `walk` reads and screens (Utf8Walk,
// Utf16Walk, CodePageWalk).
template <class Walk>
bool Pass(const Walk& walk, const PassThrough::Write& write, const PassThrough::LongWay& longWay, const char* data,
          std::size_t n, std::uint64_t offset, bool last, std::size_t& taken, std::string& error,
          std::span<const KnownClean> clean) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto cutBefore = [&](std::size_t at, char32_t c) {
    return walk.AfterLineFeed(p, at) || Chunker::CleanStart(c);
  };
  std::size_t written = 0;  // data[0..written) is out; `written` is a place a piece may end
  const auto writeTo = [&](std::size_t end) {
    const bool ok = end == written || write(std::string_view(data + written, end - written));
    written = end;
    return ok;
  };
  // The last place in [written, end] where a piece may end, a whole
  // character after it; `end` when the bytes before it end a line.
  const auto lastCut = [&](std::size_t end) {
    if (end > written && walk.AfterLineFeed(p, end)) return end;
    for (std::size_t at = end; at > written;) {
      at = walk.StartBefore(p, written, at);
      char32_t c = 0;
      std::size_t length = 0;
      if (walk.Decode(p + at, end - at, c, length) == Sequence::kWhole && cutBefore(at, c)) return at;
    }
    return written;
  };

  // The screen from i, over what was screened already when it gets there
  // at a character's first byte: bytes that are all whole characters have
  // no other first bytes than those a walk through them steps on. Places
  // asked for only grow.
  std::size_t nextClean = 0;
  const auto screenFrom = [&](std::size_t i, ScreenStop& why) {
    for (;;) {
      while (nextClean < clean.size() && clean[nextClean].to <= i) ++nextClean;
      if (nextClean == clean.size()) break;
      const KnownClean& known = clean[nextClean];
      if (i < known.from) {
        const std::size_t stop = walk.Screen(p, i, known.from, why);
        if (why == ScreenStop::kHit || why == ScreenStop::kBad) return stop;
        if (why == ScreenStop::kShort) break;  // a character across `from`
      } else if (!walk.IsStart(p, i)) {
        break;
      }
      i = known.to;
    }
    return walk.Screen(p, i, n, why);
  };

  std::size_t i = 0;
  std::size_t stretches = 0;  // that went the long way in this call
  std::size_t longBytes = 0;  // their bytes
  for (;;) {
    ScreenStop why = ScreenStop::kEnd;
    const std::size_t stop = screenFrom(i, why);
    if (why == ScreenStop::kEnd || (why == ScreenStop::kShort && !last)) {
      // All clean to `stop`; what may still join what comes next waits.
      const std::size_t cut = last ? n : lastCut(stop);
      if (!writeTo(cut)) return false;
      taken = cut;
      return true;
    }
    if (why != ScreenStop::kHit) {
      // Bytes the filters cannot be given: the long way refuses them as the
      // decoder does, with the offset.
      if (!writeTo(lastCut(stop))) return false;
      if (!longWay(std::string_view(data + written, n - written), offset + written, last)) return false;
      error = "the screen refused what the decoder read, at byte offset " + std::to_string(offset + stop);
      return false;
    }
    // The hit goes the long way from the last place before it where a piece
    // may end to the first one after it that is no hit.
    char32_t hit = 0;
    std::size_t hitLength = 0;
    (void)walk.Decode(p + stop, n - stop, hit, hitLength);
    const std::size_t begin = cutBefore(stop, hit) ? stop : lastCut(stop);
    // The stretch ends at the first place after the hit where a piece may
    // end before a character that is no hit. A hit soon after that joins
    // the stretch (text dense with hits, such as NFD for NFC, goes the
    // long way in long stretches, not a call for each character).
    std::size_t end = stop;
    std::size_t from = stop;  // the hit the end is looked for after
    bool whole = false;       // the stretch's end is known
    std::size_t joinedAt = 0;  // where the stretch ended before the last join, or 0
    for (;;) {
      whole = false;
      while (end < n) {
        char32_t c = 0;
        std::size_t length = 0;
        const Sequence s = walk.Decode(p + end, n - end, c, length);
        if (s == Sequence::kShort && !last) break;
        if (s != Sequence::kWhole || (end > from && cutBefore(end, c) && !walk.screen.Hits(c))) {
          whole = true;  // bad bytes end it too: the screen finds them next
          break;
        }
        end += length;
      }
      if (end >= n) whole = last;
      if (!whole && joinedAt != 0) {
        // A joined hit whose end is not here yet: the stretch ends where it
        // did before, and the hit starts the next one, so that nothing is
        // held back longer than a stretch without joins would be.
        end = joinedAt;
        whole = true;
        break;
      }
      if (!whole || end >= n) break;
      ScreenStop near = ScreenStop::kEnd;
      const std::size_t next = walk.Screen(p, end, std::min(n, end + kJoinHits), near);
      if (near != ScreenStop::kHit) break;
      joinedAt = end;
      from = end = next;
    }
    if (!whole) {
      if (!writeTo(begin)) return false;
      taken = begin;
      return true;
    }
    if (!writeTo(begin)) return false;
    if (!longWay(std::string_view(data + begin, end - begin), offset + begin, last && end == n)) return false;
    longBytes += end - begin;
    written = i = end;
    if (++stretches == kDenseStretches || (written >= kDenseAfter && longBytes * 4 >= written)) {
      // Hits everywhere (NFD text for NFC, jamo): the rest of what came
      // goes the long way at once, as the chunker would have cut it.
      const std::size_t cut = last ? n : lastCut(n);
      if (cut > written &&
          !longWay(std::string_view(data + written, cut - written), offset + written, last && cut == n)) {
        return false;
      }
      taken = written = cut;
      return true;
    }
  }
}

}  // namespace

bool PassThrough::Process(const char* data, std::size_t n, std::uint64_t offset, bool last, std::size_t& taken,
                          std::string& error, std::span<const KnownClean> clean) {
  switch (form_) {
    case ByteForm::kUtf16LE:
      return Pass(Utf16Walk<false>{screen_}, write_, longWay_, data, n, offset, last, taken, error, {});
    case ByteForm::kUtf16BE:
      return Pass(Utf16Walk<true>{screen_}, write_, longWay_, data, n, offset, last, taken, error, {});
    case ByteForm::kCodePage:
      return Pass(CodePageWalk(screen_, *codePage_), write_, longWay_, data, n, offset, last, taken, error, {});
    case ByteForm::kUtf8:
      break;
  }
  return Pass(Utf8Walk{screen_}, write_, longWay_, data, n, offset, last, taken, error, clean);
}

}  // namespace quornel::engine
