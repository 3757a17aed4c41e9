// The character walk, a block of 64 elements at a time. For each block the
// scanner finds which elements begin a character, up to the walk's end (the
// first zero element, or the string's end), so that counting characters is a
// popcount and finding one is a bit search.
//
// In the lead/trail groupings (double-byte code pages, UTF-16) whether an
// element is a trail depends on everything before it: it is a trail exactly
// when the run of lead elements just before it is odd (a lead after a lead is
// a trail, whatever its value, and a non-lead element always ends a pairing).
// The parity of every run in a block comes out of two additions: adding a
// run's start bit to the lead mask carries through the run and marks it, so
// runs that start on even and on odd bits are told apart, and within each the
// trails are every other bit.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/common/x86_intrinsics.h"
#include "textunits/code_page_class.h"
#include "textunits/unit_screen.h"

namespace textunits::detail {

inline constexpr std::size_t kScanBlock = 64;

// Bits of one block, bit k for element base + k.
struct ScanBlock {
  std::size_t base = 0;
  std::uint64_t starts = 0;  // elements that begin a character, before the walk's end
  std::uint64_t leads = 0;   // lead elements (pairs grouping), all of them
  bool ended = false;        // the walk ends inside this block
  std::size_t end = 0;       // where the walk ends, or base + 64 when it goes on
};

// Trail bits of a block from its lead bits; `carry` is 1 when the block's
// first element is the trail of a lead that ended the block before.
[[nodiscard]] constexpr std::uint64_t TrailBits(std::uint64_t leads, std::uint64_t carry) {
  constexpr std::uint64_t kEven = 0x5555555555555555ull;
  constexpr std::uint64_t kOdd = ~kEven;
  // A first element that is a trail pairs with nothing after it: for the
  // rest of the block it behaves as a non-lead.
  const std::uint64_t l = leads & ~carry;
  const std::uint64_t runStarts = l & ~(l << 1);
  const std::uint64_t evenRuns = (l + (runStarts & kEven)) ^ l;  // each run and the bit after it
  const std::uint64_t oddRuns = (l + (runStarts & kOdd)) ^ l;
  const std::uint64_t afterLead = l << 1;
  return (evenRuns & afterLead & kOdd) | (oddRuns & afterLead & kEven) | carry;
}

// Zero-element and lead (or UTF-8 continuation) bits of 64 elements.
struct RawBits {
  std::uint64_t zeros;
  std::uint64_t marks;
};

#if defined(__SSE2__)
inline std::uint64_t RangeBits16(__m128i x, const LeadClassifier& lead) {
  __m128i acc = _mm_setzero_si128();
  for (int r = 0; r < lead.rangeCount; ++r) {
    const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(static_cast<char>(lead.lo[r])));
    acc = _mm_or_si128(acc, _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(lead.span[r]))), d));
  }
  return static_cast<std::uint32_t>(_mm_movemask_epi8(acc));
}
#endif

// Bytes: zeros, and the bytes of the lead set (pairs) or 0x80..0xBF (UTF-8).
inline RawBits ByteBits(const std::uint8_t* p, Grouping grouping, const LeadClassifier& lead) {
  RawBits bits{0, 0};
#if defined(__SSE2__)
  if (grouping == Grouping::kUtf8 || lead.rangeCount >= 0) {
    for (int k = 0; k < 4; ++k) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      bits.zeros |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                        _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128()))))
                    << (16 * k);
      std::uint64_t marks;
      if (grouping == Grouping::kUtf8) {
        // 0x80..0xBF are the signed bytes below -64.
        marks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmplt_epi8(x, _mm_set1_epi8(-64))));
      } else {
        marks = RangeBits16(x, lead);
      }
      bits.marks |= marks << (16 * k);
    }
    return bits;
  }
#endif
  for (std::size_t k = 0; k < kScanBlock; ++k) {
    const std::uint8_t b = p[k];
    bits.zeros |= static_cast<std::uint64_t>(b == 0) << k;
    const bool mark = grouping == Grouping::kUtf8 ? (b & 0xC0) == 0x80 : lead.Contains(b);
    bits.marks |= static_cast<std::uint64_t>(mark) << k;
  }
  return bits;
}

// UTF-16 units: zeros, and high surrogates (`low` false) or low ones.
inline RawBits UnitBits(const char16_t* p, bool low) {
  RawBits bits{0, 0};
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi16(static_cast<short>(0xFC00));
  const __m128i want = _mm_set1_epi16(static_cast<short>(low ? 0xDC00 : 0xD800));
  for (int k = 0; k < 4; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i z = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    const __m128i s = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(a, mask), want),
                                      _mm_cmpeq_epi16(_mm_and_si128(b, mask), want));
    bits.zeros |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(z))) << (16 * k);
    bits.marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(s))) << (16 * k);
  }
#else
  const char16_t want = low ? 0xDC00 : 0xD800;
  for (std::size_t k = 0; k < kScanBlock; ++k) {
    bits.zeros |= static_cast<std::uint64_t>(p[k] == 0) << k;
    bits.marks |= static_cast<std::uint64_t>((p[k] & 0xFC00) == want) << k;
  }
#endif
  return bits;
}

// The same with AVX2, 32 elements a compare (char_scan.cpp); used where the
// processor has it, by the switch the other block walks share (UsesAvx2Screen).
RawBits ByteBitsAvx2(const std::uint8_t* p, Grouping grouping, const LeadClassifier& lead);
RawBits UnitBitsAvx2(const char16_t* p, bool low);

template <typename Unit>
using BlockBitsFn = RawBits (*)(const Unit* p, Grouping grouping, const LeadClassifier& lead);

template <typename Unit>
RawBits BlockBitsSse2(const Unit* p, Grouping grouping, const LeadClassifier& lead) {
  if constexpr (sizeof(Unit) == 1) {
    return ByteBits(reinterpret_cast<const std::uint8_t*>(p), grouping, lead);
  } else {
    return UnitBits(p, false);
  }
}

template <typename Unit>
RawBits BlockBitsAvx2(const Unit* p, Grouping grouping, const LeadClassifier& lead) {
  if constexpr (sizeof(Unit) == 1) {
    return ByteBitsAvx2(reinterpret_cast<const std::uint8_t*>(p), grouping, lead);
  } else {
    return UnitBitsAvx2(p, false);
  }
}

// The block test for this processor: chosen once per walk, called per block.
template <typename Unit>
[[nodiscard]] BlockBitsFn<Unit> ChooseBlockBits(Grouping grouping, const LeadClassifier& lead) {
  const bool vectorRanges = grouping == Grouping::kUtf8 || lead.rangeCount >= 0 || sizeof(Unit) == 2;
  return UsesAvx2Screen() && vectorRanges ? &BlockBitsAvx2<Unit> : &BlockBitsSse2<Unit>;
}

// The walk over p[0..n) in blocks. Unit is char (bytes) or char16_t (UTF-16,
// always the pairs grouping). Not for the single-byte grouping, which is
// never walked.
// UTF-16 has no lead-byte set; its walks point here.
inline const LeadClassifier& NoLead() {
  static const LeadClassifier none;
  return none;
}

template <typename Unit>
class CharScanner {
 public:
  CharScanner(const Unit* p, std::size_t n, Grouping grouping, const LeadClassifier* lead)
      : p_(p), n_(n), grouping_(grouping), lead_(lead != nullptr ? lead : &NoLead()),
        bits_(ChooseBlockBits<Unit>(grouping, *lead_)) {}

  // The next block; false once the walk has ended.
  bool Next(ScanBlock& out) {
    if (ended_ || next_ >= n_) return false;
    const std::size_t base = next_;
    RawBits bits;
    if (n_ - base >= kScanBlock) {
      bits = bits_(p_ + base, grouping_, *lead_);
    } else {
      // The last, short block: zero padding ends the walk where the string does.
      Unit tail[kScanBlock] = {};
      std::memcpy(tail, p_ + base, (n_ - base) * sizeof(Unit));
      bits = bits_(tail, grouping_, *lead_);
    }
    const std::uint64_t before = bits.zeros == 0 ? ~0ull : (bits.zeros & -bits.zeros) - 1;
    out.base = base;
    out.ended = bits.zeros != 0;
    out.end = base + static_cast<std::size_t>(std::countr_zero(bits.zeros));
    if (grouping_ == Grouping::kUtf8) {
      out.leads = 0;
      out.starts = ~bits.marks & before;
    } else {
      const std::uint64_t trails = TrailBits(bits.marks, carry_);
      out.leads = bits.marks;
      out.starts = ~trails & before;
      carry_ = (bits.marks >> 63) & ~(trails >> 63) & 1;
    }
    ended_ = out.ended;
    next_ = base + kScanBlock;
    return true;
  }

 private:
  const Unit* p_;
  std::size_t n_;
  Grouping grouping_;
  const LeadClassifier* lead_;
  BlockBitsFn<Unit> bits_;
  std::size_t next_ = 0;
  std::uint64_t carry_ = 0;
  bool ended_ = false;
};

// Visits character starts in order, a character at a time or many at once.
template <typename Unit>
class CharCursor {
 public:
  CharCursor(const Unit* p, std::size_t n, Grouping grouping, const LeadClassifier* lead)
      : scanner_(p, n, grouping, lead) {}

  // Moves on to character `k` (1-based, not below the current one). False
  // when the walk ends first; Number() is then the count of all characters.
  bool Seek(std::int64_t k) {
    std::int64_t need = k - number_;
    if (need <= 0) return number_ >= 1 && need == 0;
    while (true) {
      const std::int64_t here = std::popcount(rest_);
      if (need <= here) {
        std::uint64_t m = rest_;
        for (std::int64_t j = 1; j < need; ++j) m &= m - 1;
        const int bit = std::countr_zero(m);
        start_ = block_.base + static_cast<std::size_t>(bit);
        rest_ = m & (m - 1);
        number_ = k;
        return true;
      }
      number_ += here;
      need -= here;
      rest_ = 0;
      if (!scanner_.Next(block_)) return false;
      rest_ = block_.starts;
    }
  }

  // 0-based first element of the current character.
  [[nodiscard]] std::size_t Start() const { return start_; }
  [[nodiscard]] std::int64_t Number() const { return number_; }

 private:
  CharScanner<Unit> scanner_;
  ScanBlock block_{};
  std::uint64_t rest_ = 0;  // starts of the current block after the current character
  std::size_t start_ = 0;
  std::int64_t number_ = 0;
};

// Characters of the walk over p[0..n).
template <typename Unit>
[[nodiscard]] std::int64_t CountChars(const Unit* p, std::size_t n, Grouping grouping,
                                      const LeadClassifier* lead) {
  CharScanner<Unit> scanner(p, n, grouping, lead);
  ScanBlock block;
  std::int64_t count = 0;
  while (scanner.Next(block)) count += std::popcount(block.starts);
  return count;
}

// Number of the character that holds element e (0-based): the characters
// that start at or before it. 0 when e lies at or after the walk's end.
template <typename Unit>
[[nodiscard]] std::int64_t CharHolding(const Unit* p, std::size_t n, Grouping grouping,
                                       const LeadClassifier* lead, std::size_t e) {
  CharScanner<Unit> scanner(p, n, grouping, lead);
  ScanBlock block;
  std::int64_t count = 0;
  while (scanner.Next(block)) {
    if (e < block.base + kScanBlock) {
      if (e >= block.end) return 0;
      const unsigned bit = static_cast<unsigned>(e - block.base);
      const std::uint64_t through = bit == 63 ? ~0ull : (2ull << bit) - 1;
      return count + std::popcount(block.starts & through);
    }
    count += std::popcount(block.starts);
  }
  return 0;
}

}  // namespace textunits::detail
