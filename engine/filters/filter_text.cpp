#include "engine/filters/filter_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "engine/pipeline/chunker.h"
#include "platform/unicode_properties.h"

namespace quornel::engine {
namespace {

// What a run hands the plug-in at once, and the line it cuts inside.
constexpr std::size_t kPieceUnits = 1 << 16;
// Stretches this short are remembered; a text holds few distinct ones.
constexpr std::size_t kRemembered = 16;
constexpr std::size_t kMemoEntries = 1 << 16;

constexpr int kNfc = 6;
constexpr int kNfd = 7;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// For one normalization form, per BMP unit: whether the form leaves it as
// it is and nothing before it reaches across it (its quick check is YES and
// its combining class 0: a boundary before it). Surrogates never pass: a
// supplementary character goes the long way. Each block of 64 units is
// asked of the platform when one of them is first met (where the platform
// learns its properties slowly, as a browser does, a text pays for the
// blocks it holds); threads that meet a block at once make it alike.
class Screen {
 public:
  explicit Screen(bool composed) : form_(composed ? platform::NormalForm::kC : platform::NormalForm::kD) {
    char32_t c = 0;
    while (c < 0x10000 && State(static_cast<char16_t>(c)) == kPasses) ++c;
    below_ = static_cast<char16_t>(c);
  }

  [[nodiscard]] bool Stable(char16_t u) const { return State(u) == kPasses; }
  // Every unit below this passes.
  [[nodiscard]] char16_t Below() const { return below_; }

  // The first unit from `i` on that does not pass, or text.size().
  [[nodiscard]] std::size_t Skip(std::u16string_view text, std::size_t i) const {
    const std::size_t n = text.size();
    const char16_t* p = text.data();
    // A long text teaches the screen where its characters lie.
    bool learning = n - i >= kLearnAfter && attempts_.load(std::memory_order_relaxed) < kAttempts;
#if defined(__SSE2__)
    // Eight units at a time while each lies below the first that fails
    // (U+0300 for NFC, U+00C0 for NFD) or in a range learned to pass:
    // (u - low) wraps past the span outside the range.
    const __m128i limit = _mm_set1_epi16(static_cast<short>(below_ - 1));
    const __m128i zero = _mm_setzero_si128();
    __m128i lows[kRanges];
    __m128i spans[kRanges];
    const auto loadRanges = [&] {
      for (std::size_t r = 0; r < kRanges; ++r) {
        const std::uint32_t range = ranges_[r].load(std::memory_order_relaxed);
        lows[r] = _mm_set1_epi16(static_cast<short>(range & 0xFFFF));
        spans[r] = _mm_set1_epi16(static_cast<short>(range >> 16));
      }
    };
    loadRanges();
#endif
    for (;;) {
#if defined(__SSE2__)
      while (i + 8 <= n) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i pass = _mm_cmpeq_epi16(_mm_subs_epu16(units, limit), zero);
        for (std::size_t r = 0; r < kRanges; ++r) {
          const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(units, lows[r]), spans[r]);
          pass = _mm_or_si128(pass, _mm_cmpeq_epi16(outside, zero));
        }
        if (_mm_movemask_epi8(pass) != 0xFFFF) break;
        i += 8;
      }
#endif
      // Then unit by unit through what passes, back to the vector every
      // eight units.
      for (const std::size_t stop = std::min(n, i + 8); i < stop;) {
        const char16_t u = p[i];
        const std::uint8_t state = states_[u].load(std::memory_order_relaxed);
        if (state == kUnknown) {
          Make(u);
          continue;
        }
        if (state != kPasses) return i;
        if (learning && u >= below_ && !InRanges(u)) {
          Learn(u);
          learning = attempts_.load(std::memory_order_relaxed) < kAttempts;
#if defined(__SSE2__)
          loadRanges();
#endif
        }
        ++i;
      }
      if (i == n) return n;
    }
  }

  // Whether a normalization boundary lies before text[i].
  [[nodiscard]] bool BoundaryBefore(std::u16string_view text, std::size_t i) const {
    const char16_t u = text[i];
    if ((u & 0xF800) != 0xD800) return (State(u) & kBoundary) != 0;
    if (IsLow(u)) return i == 0 || !IsHigh(text[i - 1]);  // an unpaired low half stands alone
    char32_t c = u;
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      c = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return platform::HasBoundaryBefore(form_, c);
  }

 private:
  // A unit's state: 0 until its block is made, then kKnown with what holds.
  static constexpr std::uint8_t kUnknown = 0;
  static constexpr std::uint8_t kKnown = 1;
  static constexpr std::uint8_t kBoundary = 2;  // a boundary before the unit (not a surrogate)
  static constexpr std::uint8_t kStable = 4;
  static constexpr std::uint8_t kPasses = kKnown | kBoundary | kStable;
  static constexpr char32_t kBlock = 64;
  // Learning ranges: up to kRanges of at least kShortest units, each sought
  // at most kReach units each way from a unit that passed one by one, in at
  // most kAttempts tries, and only while kLearnAfter units are left to go.
  static constexpr std::size_t kRanges = 4;
  static constexpr char32_t kShortest = 64;
  static constexpr char32_t kReach = 1 << 15;
  static constexpr int kAttempts = 16;
  static constexpr std::size_t kLearnAfter = 4096;

  [[nodiscard]] std::uint8_t State(char16_t u) const {
    const std::uint8_t state = states_[u].load(std::memory_order_relaxed);
    return state != kUnknown ? state : Make(u);
  }

  // Makes the block that holds `u`; returns u's state.
  std::uint8_t Make(char16_t u) const {
    const char32_t first = u & ~(kBlock - 1);
    for (char32_t c = first; c < first + kBlock; ++c) {
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      const bool boundary = !surrogate && platform::HasBoundaryBefore(form_, c);
      const bool pass = boundary && platform::QuickCheckYes(form_, c) && platform::IsStarter(c);
      const std::uint8_t state = kKnown | (boundary ? kBoundary : 0) | (pass ? kStable : 0);
      states_[c].store(state, std::memory_order_relaxed);
    }
    return states_[u].load(std::memory_order_relaxed);
  }

  [[nodiscard]] bool InRanges(char16_t u) const {
    for (const auto& slot : ranges_) {
      const std::uint32_t range = slot.load(std::memory_order_relaxed);
      if (static_cast<std::uint16_t>(u - (range & 0xFFFF)) <= (range >> 16)) return true;
    }
    return false;
  }

  // The stretch of units around `u` that all pass, kept in a free slot if
  // it is long enough to be worth a comparison in the vector loop (the
  // kanji and katakana under NFC: U+309B-U+A66E). Its blocks are made as
  // it grows, at most kReach units each way.
  void Learn(char16_t u) const {
    attempts_.fetch_add(1, std::memory_order_relaxed);
    char32_t low = u;
    char32_t high = u;
    while (low > 0 && u - low < kReach && State(static_cast<char16_t>(low - 1)) == kPasses) --low;
    while (high < 0xFFFF && high - u < kReach && State(static_cast<char16_t>(high + 1)) == kPasses) ++high;
    if (high - low + 1 < kShortest) return;
    const std::uint32_t range = low | (high - low) << 16;
    for (auto& slot : ranges_) {
      std::uint32_t empty = 0;
      if (slot.compare_exchange_strong(empty, range, std::memory_order_relaxed)) return;
    }
  }

  platform::NormalForm form_;
  // Each entry stands alone, so relaxed order is enough.
  mutable std::array<std::atomic<std::uint8_t>, 0x10000> states_{};
  // Each a stretch of units that all pass: the first | (last - first) << 16.
  // 0 while free, which stands for U+0000 alone (it passes).
  mutable std::array<std::atomic<std::uint32_t>, kRanges> ranges_{};
  mutable std::atomic<int> attempts_{0};
  char16_t below_ = 0;
};

const Screen& ScreenFor(int filter) {
  static const Screen nfc(true);
  static const Screen nfd(false);
  return filter == kNfc ? nfc : nfd;
}

}  // namespace

std::optional<int> FindFilter(std::string_view name) {
  for (int i = 0; i < static_cast<int>(kFilterCount); ++i) {
    if (name == kShortNames[i] || name == std::to_string(i)) return i;
  }
  return std::nullopt;
}

TextFilter::TextFilter(PluginHost& plugin) : plugin_(plugin) {
  for (auto& forms : single_) forms.assign(0x10000, -1);
}
TextFilter::~TextFilter() = default;

bool TextFilter::LeavesAllBelow(int filter, char32_t limit) {
  return (filter == kNfc || filter == kNfd) && limit <= ScreenFor(filter).Below();
}

std::size_t TextFilter::LastCut(int filter, std::u16string_view text) {
  if (filter != kNfc && filter != kNfd) return 0;
  const Screen& screen = ScreenFor(filter);
  for (std::size_t i = text.size(); i-- > 1;) {
    if (screen.Stable(text[i])) return i;
  }
  return 0;
}

std::size_t TextFilter::NextHit(int filter, std::u16string_view text, std::size_t from) {
  if (filter != kNfc && filter != kNfd) return text.size();
  return ScreenFor(filter).Skip(text, from);
}

bool TextFilter::Filter(int filter, std::u16string_view text, std::u16string& out, bool& unchanged,
                        std::string& error) {
  unchanged = false;
  if (filter == kNfc || filter == kNfd) return Screened(filter, text, out, unchanged, error);
  return Plain(filter, text, out, error);
}

// The text through the chunker, a block at a time, each U+0000 kept
// between the pieces on either side.
bool TextFilter::Plain(int filter, std::u16string_view text, std::u16string& out, std::string& error) {
  bool failed = false;
  Chunker chunker(kPieceUnits, kPieceUnits, [&](std::u16string_view piece) {
    const std::optional<std::u16string_view> result = plugin_.Filter(filter, piece.data());
    if (!result) {
      error = "filter " + std::to_string(filter) + " failed";
      failed = true;
      return false;
    }
    out.append(*result);
    return true;
  });
  out.reserve(out.size() + text.size());
  for (;;) {
    const std::size_t nul = text.find(u'\0');
    std::u16string_view segment = text.substr(0, nul);
    // A block at a time, so the chunker holds no more than a piece or two.
    while (!segment.empty()) {
      const std::size_t take = std::min(segment.size(), kPieceUnits);
      chunker.Buffer().append(segment.substr(0, take));
      segment.remove_prefix(take);
      if (!chunker.Flush()) return false;
    }
    if (!chunker.Finish()) return false;
    if (nul == std::u16string_view::npos) break;
    out.push_back(u'\0');
    text.remove_prefix(nul + 1);
  }
  return !failed;
}

// A stretch between two boundaries (no U+0000 in it: U+0000 passes the
// screen) into `written`: remembered when short, else the long way.
bool TextFilter::Stretch(int filter, std::u16string_view stretch, std::u16string& written, std::string& error) {
  written.clear();
  if (stretch.size() > kRemembered) return Plain(filter, stretch, written, error);
  auto& memo = memo_[filter == kNfc ? 0 : 1];
  piece_.assign(stretch);
  if (const auto known = memo.find(piece_); known != memo.end()) {
    written = known->second;
    return true;
  }
  const std::optional<std::u16string_view> result = plugin_.Filter(filter, piece_.c_str());
  if (!result) {
    error = "filter " + std::to_string(filter) + " failed";
    return false;
  }
  written.assign(*result);
  if (memo.size() >= kMemoEntries) memo.clear();
  memo.emplace(piece_, written);
  return true;
}

bool TextFilter::Screened(int filter, std::u16string_view text, std::u16string& out, bool& unchanged,
                          std::string& error) {
  const Screen& screen = ScreenFor(filter);
  const std::size_t n = text.size();
  std::size_t copied = 0;  // text before this is in `out`, or no stretch has changed yet
  bool changed = false;
  for (std::size_t i = screen.Skip(text, 0); i < n;) {
    // From the boundary before the hit to the next unit that passes (which
    // has a boundary before it).
    std::size_t start = i;
    while (start > copied && !screen.BoundaryBefore(text, start)) --start;
    // U+0000 composes with nothing and nothing reorders across it, so the
    // stretch may begin after it: the plug-in's text would end there.
    if (text[start] == u'\0') ++start;
    std::size_t end = i + 1;
    while (end < n && !screen.Stable(text[end])) ++end;
    const std::u16string_view stretch = text.substr(start, end - start);
    std::u16string_view written;
    if (stretch.size() == 1) {
      // The commonest stretch, a character on its own (が under NFD): its
      // result is kept by the unit.
      std::int32_t& slot = single_[filter == kNfc ? 0 : 1][stretch[0]];
      if (slot < 0) {
        if (!Stretch(filter, stretch, written_, error)) return false;
        slot = static_cast<std::int32_t>(singles_.size());
        singles_.push_back(written_);
      }
      written = singles_[static_cast<std::size_t>(slot)];
    } else {
      if (!Stretch(filter, stretch, written_, error)) return false;
      written = written_;
    }
    // Text is written out only from the first stretch the form changes on.
    if (written != stretch) {
      if (!changed) out.reserve(out.size() + n + n / 8);
      changed = true;
      out.append(text.substr(copied, start - copied));
      out.append(written);
      copied = end;
    }
    i = screen.Skip(text, end);
  }
  if (!changed) {
    unchanged = true;
    return true;
  }
  out.append(text.substr(copied));
  return true;
}

bool FilterText(PluginHost& plugin, int filter, std::u16string_view text, std::u16string& out,
                std::string& error) {
  TextFilter filtering(plugin);
  bool unchanged = false;
  if (!filtering.Filter(filter, text, out, unchanged, error)) return false;
  if (unchanged) out.append(text);
  return true;
}

}  // namespace quornel::engine
