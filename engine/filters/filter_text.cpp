#include "engine/filters/filter_text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bitset>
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
// supplementary character goes the long way.
class Screen {
 public:
  explicit Screen(bool composed) : form_(composed ? platform::NormalForm::kC : platform::NormalForm::kD) {
    bool found = false;
    for (char32_t c = 0; c < 0x10000; ++c) {
      const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
      const bool boundary = !surrogate && platform::HasBoundaryBefore(form_, c);
      const bool pass = boundary && platform::QuickCheckYes(form_, c) && platform::IsStarter(c);
      stable_[c] = pass;
      boundary_[c] = boundary;
      if (!pass && !found) {
        below_ = static_cast<char16_t>(c);
        found = true;
      }
    }
  }

  [[nodiscard]] bool Stable(char16_t u) const { return stable_[u]; }
  // Every unit below this passes.
  [[nodiscard]] char16_t Below() const { return below_; }

  // The first unit from `i` on that does not pass, or text.size().
  [[nodiscard]] std::size_t Skip(std::u16string_view text, std::size_t i) const {
    const std::size_t n = text.size();
    const char16_t* p = text.data();
#if defined(__SSE2__)
    // Eight units at a time while all lie below the first that fails
    // (U+0300 for NFC, U+00C0 for NFD).
    const __m128i limit = _mm_set1_epi16(static_cast<short>(below_ - 1));
    while (i + 8 <= n) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, limit), _mm_setzero_si128())) != 0xFFFF) break;
      i += 8;
    }
#endif
    while (i < n && stable_[p[i]]) ++i;
    return i;
  }

  // Whether a normalization boundary lies before text[i].
  [[nodiscard]] bool BoundaryBefore(std::u16string_view text, std::size_t i) const {
    const char16_t u = text[i];
    if ((u & 0xF800) != 0xD800) return boundary_[u];
    if (IsLow(u)) return i == 0 || !IsHigh(text[i - 1]);  // an unpaired low half stands alone
    char32_t c = u;
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      c = 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    return platform::HasBoundaryBefore(form_, c);
  }

 private:
  platform::NormalForm form_;
  std::bitset<0x10000> stable_;
  std::bitset<0x10000> boundary_;  // a boundary before the unit (not a surrogate)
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
