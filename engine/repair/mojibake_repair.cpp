#include "engine/repair/mojibake_repair.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "engine/codec/text_codec.h"
#include "engine/pipeline/pass_through.h"
#include "engine/repair/japanese_model.h"
#include "engine/repair/readings.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"

namespace quornel::engine::repair {
namespace {

// An original read in the wrong code page, and what a stretch it explains
// must gain over the text as it stands (in bits): the odds against a given
// stretch being garbled that way at all. A repair whose text is 2^20 times
// likelier than what is there is made for the commonest damage; rarer
// damage needs more.
struct Chain {
  Original from;
  Reading as;
  int priorBits;
};

// Every original with every reading but its own. Windows-1252 stands for
// Latin-1 too (readings.h).
constexpr std::array<Chain, 12> kChains = {{
    {Original::kUtf8, Reading::kCp932, 20},
    {Original::kUtf8, Reading::kCp1252, 20},
    {Original::kShiftJis, Reading::kCp1252, 20},
    {Original::kEucJp, Reading::kCp932, 22},
    {Original::kUtf8, Reading::kCp437, 22},
    {Original::kShiftJis, Reading::kCp437, 24},
    {Original::kUtf8, Reading::kEucJp, 24},
    {Original::kEucJp, Reading::kCp1252, 24},
    {Original::kShiftJis, Reading::kEucJp, 26},
    {Original::kEucJp, Reading::kCp437, 28},
    // The same damage twice: read as 1252 (or Latin-1), written in UTF-8,
    // and read as 1252 again.
    {Original::kUtf8Via1252, Reading::kCp1252, 22},
    {Original::kShiftJisVia1252, Reading::kCp1252, 24},
}};

// The gain ISO-2022-JP's lost escapes must show.
constexpr int kPrior = 20 * kQuarterBits;

// A text that holds sure repairs of a chain was damaged that way: there a
// stretch needs this many bits less to be taken for the same damage (a
// lone ° that UTF-8 read as CP932 made ﾂｰ, in a file full of such damage).
constexpr int kKnownRebateBits = 12;
// A kind of damage is known from this many sure repairs, at least one in
// kKnownShare of them all.
constexpr std::uint32_t kKnownFrom = 2;
constexpr std::uint32_t kKnownShare = 16;

int PriorOf(const Chain& chain) { return chain.priorBits * kQuarterBits; }

// Damage is a bit per chain; that found by the second pass (done first) is
// kept this far up.
constexpr unsigned kInnerDamage = 16;
// In what is known: the chains through two readings at once are not
// followed.
constexpr std::uint32_t kWithoutVia = 1u << 31;
// Those chains.
constexpr std::uint32_t kViaChains = [] {
  std::uint32_t chains = 0;
  for (std::size_t k = 0; k < kChains.size(); ++k) {
    if (kChains[k].from == Original::kUtf8Via1252 || kChains[k].from == Original::kShiftJisVia1252) {
      chains |= 1u << k;
    }
  }
  return chains;
}();

// What each chain's stretches must gain, in quarter bits, given the chains
// the text is known to hold (a bit each).
struct Priors {
  explicit Priors(std::uint32_t known) {
    for (std::size_t k = 0; k < kChains.size(); ++k) {
      quarterBits[k] = (kChains[k].priorBits - ((known >> k) & 1u ? kKnownRebateBits : 0)) * kQuarterBits;
      off[k] = (known & kWithoutVia) != 0 && ((kViaChains >> k) & 1u) != 0;
      static_assert(kChains.size() <= kInnerDamage);
    }
  }
  std::array<int, kChains.size()> quarterBits{};
  std::array<bool, kChains.size()> off{};  // not followed at all
};
// The readings followed at once through a stretch.
constexpr std::size_t kBeam = 128;
// Of those, the paths that go on through a mark of a lost byte, and
// through a default character (some thousand byte strings each).
constexpr std::size_t kMarkedBeam = 16;
constexpr std::size_t kDefaultCharBeam = 4;
// A line longer than this is taken in pieces of about this size.
constexpr std::size_t kMaxRegion = 4096;
// How close suspect characters must follow each other to be searched as
// one stretch, and how far either side of them the search reaches.
constexpr std::size_t kGap = 12;
constexpr std::size_t kMargin = 12;
// Suspects this close together (1: side by side) are worth a search even
// when each alone is found in clean text.
constexpr std::size_t kPairGap = 2;
// Characters in code point order, one after another, that make a list.
constexpr std::size_t kListRun = 5;
// What it costs to suppose that the reading lost a byte: where it left a
// mark (U+FFFD, ?), and where it left nothing, so that a byte must be
// supposed between two it kept.
constexpr int kMarkedLossCost = 2 * kQuarterBits;
constexpr int kQuestionLossCost = 6 * kQuarterBits;
constexpr int kSilentLossCost = 10 * kQuarterBits;
// What it costs to end a repaired stretch just before a character that
// looks damaged the same way.
constexpr int kStopBeforeDamageCost = 6 * kQuarterBits;
// Bytes supposed lost before one byte, at most.
constexpr int kMaxSilentLoss = 2;

// The bytes a program that is not Windows fails to read in each code page,
// and leaves as U+FFFD, ? or nothing: Windows-1252's five unassigned bytes
// (Windows itself reads them as C1 controls); for CP932 a lead byte whose
// pair is not assigned; for EUC-JP anything not ASCII. CP437 reads every
// byte.
std::span<const std::uint8_t> LostBytes(Reading reading) {
  static const std::array<std::uint8_t, 5> k1252 = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  static const auto kLeads = [] {
    std::array<std::uint8_t, 60> leads{};
    std::size_t n = 0;
    for (unsigned b = 0x81; b <= 0xFC; ++b) {
      if (b <= 0x9F || b >= 0xE0) leads[n++] = static_cast<std::uint8_t>(b);
    }
    return leads;
  }();
  static const auto kHigh = [] {
    std::array<std::uint8_t, 128> high{};
    for (unsigned b = 0; b < 128; ++b) high[b] = static_cast<std::uint8_t>(0x80 + b);
    return high;
  }();
  switch (reading) {
    case Reading::kCp1252: return k1252;
    case Reading::kCp932: return kLeads;
    case Reading::kEucJp: return kHigh;
    case Reading::kCp437: return {};
  }
  return {};
}

class Screen {
 public:
  static const Screen& Get() {
    static const std::unique_ptr<const Screen> screen(new Screen());
    return *screen;
  }
  [[nodiscard]] bool Suspect(char16_t c) const { return (suspect_[c >> 6] >> (c & 63)) & 1u; }
  [[nodiscard]] bool Strong(char16_t c) const { return (strong_[c >> 6] >> (c & 63)) & 1u; }
  [[nodiscard]] bool Loud(char16_t c) const { return (loud_[c >> 6] >> (c & 63)) & 1u; }
  // The code points of Triggers, as ranges (for a byte screen).
  [[nodiscard]] std::vector<std::pair<char32_t, char32_t>> TriggerRanges() const {
    std::vector<std::pair<char32_t, char32_t>> ranges;
    for (char32_t c = 0x80; c < 0x10000; ++c) {
      if (!Triggers(c)) continue;
      if (!ranges.empty() && ranges.back().second + 1 == c) {
        ranges.back().second = c;
      } else {
        ranges.emplace_back(c, c);
      }
    }
    return ranges;
  }
  // Loud or strong: a line without one is not worth a search.
  [[nodiscard]] bool Triggers(char32_t c) const { return (triggers_[c >> 6] >> (c & 63)) & 1u; }
  // Whether the suspects of a stretch make it worth a search: one that is
  // strong, or two within kPairGap of each other, one of them not a kanji
  // (輻輳 are two kanji of level 2 side by side in clean text).
  [[nodiscard]] bool Worth(char16_t c, std::size_t at, char16_t last, std::size_t lastAt) const {
    return Strong(c) || (lastAt != SIZE_MAX && at - lastAt <= kPairGap && (Loud(c) || Loud(last)));
  }

 private:
  // What every wrong reading makes within a few characters, and clean
  // Japanese seldom holds: Latin-1 and the C1 controls and 1252's
  // punctuation (readings as 1252 or Latin-1), CP437's graphics, half-width
  // katakana (EUC-JP's bytes A1-DF and UTF-8's continuation bytes as 932
  // reads them), the kanji of JIS level 2 and beyond (932's lead bytes
  // 98-FC, where UTF-8's and EUC-JP's lead bytes fall), 932's private-use
  // singles, and U+FFFD for a byte some reading lost. Level 1 kanji, kana
  // and full-width punctuation, the bulk of Japanese text, are none of
  // these.
  //
  // Some are found in clean text too (©, ¶, “…”, é, 輻輳), but alone: a
  // wrong reading makes them two or more together, and not only kanji.
  // Those clean text almost never holds at all are strong alone: U+FFFD,
  // the C1 controls, half-width katakana, and the kanji 932 reads from a
  // UTF-8 lead byte E0-EF and a continuation byte (縺, 繧, 譁: one for every
  // character of Japanese in UTF-8 that 932 reads).
  Screen() {
    const ReadingTable& cp932 = ReadingTable::Of(Reading::kCp932);
    const auto mark = [](std::array<std::uint64_t, 1024>& bits, std::uint32_t c) {
      bits[c >> 6] |= std::uint64_t{1} << (c & 63);
    };
    mark(suspect_, 0xFFFD);
    mark(strong_, 0xFFFD);
    for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
      const auto unit = static_cast<char16_t>(c);
      if (c == 0x30FB) continue;
      const bool halfWidth = c >= 0xFF61 && c <= 0xFF9F;
      if (halfWidth || c < 0xA0) mark(strong_, c);
      if (ReadingTable::Of(Reading::kCp1252).Reads(unit) || ReadingTable::Of(Reading::kCp437).Reads(unit) ||
          halfWidth) {
        mark(suspect_, c);
        mark(loud_, c);
        continue;
      }
      for (const ReadBytes& bytes : cp932.BytesOf(unit)) {
        if (bytes.unassigned) continue;
        const unsigned code = bytes.size == 2 ? bytes.bytes[0] << 8 | bytes.bytes[1] : bytes.bytes[0];
        if (bytes.size == 1 || code >= 0x989F) mark(suspect_, c);
        if (bytes.size == 1) mark(loud_, c);
        if (bytes.size == 2 && bytes.bytes[0] >= 0xE0 && bytes.bytes[0] <= 0xEF && bytes.bytes[1] >= 0x80 &&
            bytes.bytes[1] <= 0xBF) {
          mark(strong_, c);
        }
      }
    }
    for (std::size_t i = 0; i < strong_.size(); ++i) {
      strong_[i] &= suspect_[i];
      triggers_[i] = strong_[i] | loud_[i];
    }
  }
  std::array<std::uint64_t, 1024> suspect_{};
  std::array<std::uint64_t, 1024> strong_{};
  std::array<std::uint64_t, 1024> loud_{};
  std::array<std::uint64_t, 1024> triggers_{};
};

// The bytes a character was taken back to: what the reading read as it,
// after any bytes the reading lost before it (`lost`, a bit per byte).
struct Taken {
  std::uint8_t size = 0;
  std::uint8_t lost = 0;
  bool endOnly = false;
  bool unassigned = false;  // read from bytes the reading has no character for
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  [[nodiscard]] bool operator==(const Taken& other) const {
    return size == other.size && lost == other.lost && endOnly == other.endOnly &&
           std::equal(bytes, bytes + size, other.bytes);
  }
};

// One step of a path through a stretch: the character consumed as it is
// (chain -1) or as bytes of a chain's reading, and what that made.
struct Node {
  int parent = -1;
  std::int8_t chain = -1;
  bool begins = false;        // a repaired stretch begins here
  std::uint8_t emittedSize = 0;
  Taken bytes;
  char32_t emitted[4] = {0, 0, 0, 0};
};

struct Path {
  int cost = 0;
  char32_t last = 0;
  std::int8_t chain = -1;
  OriginalDecoder::Pending pending;
  int node = -1;
};

// A path about to take one more step, before it is kept or dropped.
struct Offer {
  Path path;
  Node node;
  // A byte still to complete a character stands for what that character
  // will cost, about 6 bits a byte.
  [[nodiscard]] int Rank() const { return path.cost + (path.pending.size + path.pending.viaSize) * 6 * kQuarterBits; }
};

// Paths that have the same state are one: the chain, the bytes of a
// character begun, and the character the model takes as context.
struct PathKey {
  std::uint64_t state;
  char32_t last;
  bool operator==(const PathKey&) const = default;
};
struct PathKeyHash {
  std::size_t operator()(const PathKey& key) const {
    // SplitMix64's finalizer: every bit of the state reaches the low ones.
    std::uint64_t x = key.state + key.last * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(x ^ (x >> 31));
  }
};
// The offers of a step by their state: open addressing, emptied in one
// step by a new stamp.
class PathIndex {
 public:
  PathIndex() : slots_(kFirstSize) {}
  void Clear() {
    count_ = 0;
    if (++stamp_ == 0) {
      for (Slot& slot : slots_) slot.stamp = 0;
      stamp_ = 1;
    }
  }
  // The index held for `key`, or `index` once it is held (`added`).
  std::size_t Find(const PathKey& key, std::size_t index, bool& added) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = PathKeyHash()(key) & mask;; at = (at + 1) & mask) {
      Slot& slot = slots_[at];
      if (slot.stamp != stamp_) {
        slot = {key, index, stamp_};
        ++count_;
        added = true;
        return index;
      }
      if (slot.key == key) {
        added = false;
        return slot.index;
      }
    }
  }

 private:
  static constexpr std::size_t kFirstSize = 1024;
  struct Slot {
    PathKey key{0, 0};
    std::size_t index = 0;
    std::uint32_t stamp = 0;
  };
  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.stamp != stamp_) continue;
      std::size_t at = PathKeyHash()(slot.key) & mask;
      while (slots_[at].stamp == stamp_) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }
  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint32_t stamp_ = 1;
};

PathKey KeyOf(const Path& path) {
  return {static_cast<std::uint64_t>(static_cast<std::uint8_t>(path.chain + 1)) << 56 | path.pending.Key(), path.last};
}

struct Segment {
  std::size_t first = 0;  // code points of the region
  std::size_t last = 0;   // one past
  int chain = 0;
  std::u32string text;
  std::vector<Taken> bytes;  // one per code point
};

class RegionRepair {
 public:
  RegionRepair(const std::u32string& cps, char32_t before, char32_t after, bool endsLine, const Priors& priors)
      : cps_(cps), before_(before), after_(after), endsLine_(endsLine), priors_(priors), model_(JapaneseModel::Get()) {
    for (std::size_t k = 0; k < kChains.size(); ++k) {
      tables_[k] = &ReadingTable::Of(kChains[k].as);
      decoders_[k] = &OriginalDecoder::Of(kChains[k].from);
      lost_[k] = LostBytes(kChains[k].as);
    }
  }

  std::vector<Segment> Run() {
    std::vector<Path> paths{Path{0, before_, -1, {}, -1}};
    PathIndex index;
    std::vector<Offer> offers;
    for (std::size_t i = 0; i < cps_.size(); ++i) {
      offers.clear();
      index.Clear();
      for (std::size_t rank = 0; rank < paths.size(); ++rank) Extend(paths[rank], i, rank, offers, index);
      const auto byRank = [](const Offer& a, const Offer& b) { return a.Rank() < b.Rank(); };
      if (offers.size() > kBeam) {
        std::nth_element(offers.begin(), offers.begin() + kBeam, offers.end(), byRank);
        offers.resize(kBeam);
      }
      std::sort(offers.begin(), offers.end(), byRank);
      paths.clear();
      for (Offer& offer : offers) {
        offer.node.parent = offer.path.node;
        nodes_.push_back(offer.node);
        offer.path.node = static_cast<int>(nodes_.size() - 1);
        paths.push_back(offer.path);
      }
    }
    const Path* best = nullptr;
    int bestCost = 0;
    for (const Path& path : paths) {
      if (path.chain >= 0 && !path.pending.Empty()) continue;
      const int cost = path.cost + (after_ != 0 ? model_.Cost(path.last, after_) : 0);
      if (best == nullptr || cost < bestCost || (cost == bestCost && path.chain < 0)) {
        best = &path;
        bestCost = cost;
      }
    }
    std::vector<Segment> segments;
    if (best == nullptr) return segments;
    std::vector<const Node*> steps;
    for (int n = best->node; n >= 0; n = nodes_[n].parent) steps.push_back(&nodes_[n]);
    std::reverse(steps.begin(), steps.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Node& step = *steps[i];
      if (step.chain < 0) continue;
      if (step.begins || segments.empty() || segments.back().last != i) {
        segments.push_back(Segment{i, i, step.chain, {}, {}});
      }
      Segment& segment = segments.back();
      segment.last = i + 1;
      segment.text.append(step.emitted, step.emittedSize);
      segment.bytes.push_back(step.bytes);
    }
    return segments;
  }

 private:
  void Offered(const Offer& offer, std::vector<Offer>& offers,
               PathIndex& index) {
    bool added = false;
    const std::size_t at = index.Find(KeyOf(offer.path), offers.size(), added);
    if (added) {
      offers.push_back(offer);
    } else if (offer.path.cost < offers[at].path.cost) {
      offers[at] = offer;
    }
  }

  void Extend(const Path& path, std::size_t i, std::size_t rank, std::vector<Offer>& offers,
              PathIndex& index) {
    const char32_t c = cps_[i];
    if (path.chain < 0 || path.pending.Empty()) {
      Offer keep{path, {}};
      keep.path.cost += model_.Cost(path.last, c);
      // Damage seldom stops just before a character that looks damaged
      // itself and that the same reading reads (す｡･ where EUC-JP read as
      // 932 made ｡･ of ．).
      if (path.chain >= 0 && c < 0x10000 && Screen::Get().Triggers(c) &&
          tables_[static_cast<std::size_t>(path.chain)]->Reads(static_cast<char16_t>(c))) {
        keep.path.cost += kStopBeforeDamageCost;
      }
      keep.path.last = JapaneseModel::Context(path.last, c);
      keep.path.chain = -1;
      keep.path.pending = {};
      keep.node.emitted[0] = c;
      keep.node.emittedSize = 1;
      Offered(keep, offers, index);
    }
    if (c >= 0x10000) return;
    const bool atEnd = i + 1 == cps_.size() && endsLine_;
    for (std::size_t k = 0; k < kChains.size(); ++k) {
      const ReadingTable& table = *tables_[k];
      const std::span<const std::uint8_t> lost = lost_[k];
      // A mark may stand for any byte the reading loses: only the likeliest
      // paths follow it into all of them.
      const bool marked = (c == 0xFFFD || c == u'?') && !lost.empty() && rank < kMarkedBeam;
      if (priors_.off[k] || (!table.Reads(static_cast<char16_t>(c)) && !marked)) continue;
      const bool continues = path.chain == static_cast<int>(k);
      if (!continues && !path.pending.Empty()) continue;
      Offer start{path, {}};
      start.path.chain = static_cast<std::int8_t>(k);
      start.node.chain = static_cast<std::int8_t>(k);
      if (!continues) {
        // Known damage makes a stretch cheaper only where it begins after
        // ASCII (as Score takes it only alone among ASCII): inside a run
        // of others, cheap stretches would cut it into pieces.
        const char32_t previous = i > 0 ? cps_[i - 1] : before_;
        start.path.cost += previous < 0x80 ? priors_.quarterBits[k] : PriorOf(kChains[k]);
        start.path.pending = {};
        start.node.begins = true;
      }
      const OriginalDecoder& decoder = *decoders_[k];
      int lead = -1;  // the first byte last looked at, and whether it fits
      bool leadFits = false;
      for (const ReadBytes& bytes : table.BytesOf(static_cast<char16_t>(c))) {
        if (bytes.endOnly && !atEnd) continue;
        // A default character (・ for any pair CP932 lacks) stands for
        // thousands of byte strings: it is taken as one of them only inside
        // a stretch already taken back, by the likeliest paths, and only by
        // bytes that continue it (they come grouped by their first byte).
        if (bytes.unassigned) {
          if (!continues || rank >= kDefaultCharBeam) continue;
          if (bytes.bytes[0] != lead) {
            lead = bytes.bytes[0];
            OriginalDecoder::Pending pending = start.path.pending;
            char32_t made = 0;
            leadFits = decoder.Feed(pending, bytes.bytes[0], made) != OriginalDecoder::Step::kFault;
          }
          if (!leadFits) continue;
        }
        Taken taken;
        taken.endOnly = bytes.endOnly;
        taken.unassigned = bytes.unassigned;
        // No lost byte is supposed beside bytes the reading had no
        // character for (a guess already), nor where a stretch begins (it
        // begins with what is there).
        Feed(decoder, table, bytes.unassigned || !continues ? std::span<const std::uint8_t>() : lost, start, taken, bytes.bytes,
             bytes.size, 0, offers, index);
      }
      if (marked) {
        // The mark stands for a byte the reading could not read.
        const int cost = c == u'?' ? kQuestionLossCost : kMarkedLossCost;
        for (const std::uint8_t b : lost) {
          OriginalDecoder::Pending pending = start.path.pending;
          char32_t made = 0;
          if (decoder.Feed(pending, b, made) == OriginalDecoder::Step::kFault) continue;
          Offer offer = start;
          offer.path.cost += cost;
          Taken taken;
          taken.lost = 1;
          Feed(decoder, table, std::span<const std::uint8_t>(), offer, taken, &b, 1, 0, offers, index);
        }
      }
    }
  }

  // Feeds bytes[0, size) to the decoder after what `taken` holds, and offers
  // the path that results. A byte the decoder refuses may follow bytes the
  // reading lost without a trace: up to kMaxSilentLoss are supposed before it.
  void Feed(const OriginalDecoder& decoder, const ReadingTable& table, std::span<const std::uint8_t> lost, Offer offer,
            Taken taken, const std::uint8_t* bytes, std::uint8_t size, int silent, std::vector<Offer>& offers,
            PathIndex& index) {
    // Each byte the reading loses, supposed before bytes[n] (the decoder
    // as it stood before it), and the rest fed after it.
    const auto supposeLost = [&](std::uint8_t n, const Offer& from) {
      for (const std::uint8_t b : lost) {
        if (table.ReadsPair(b, bytes[n])) continue;  // the reader would have read these two
        Offer tried = from;
        tried.path.cost += kSilentLossCost;
        Taken more = taken;
        more.lost |= static_cast<std::uint8_t>(1u << more.size);
        more.bytes[more.size++] = b;
        if (Take(decoder, tried, b)) {
          Feed(decoder, table, lost, tried, more, bytes + n, static_cast<std::uint8_t>(size - n), silent + 1, offers,
               index);
        }
      }
    };
    for (std::uint8_t n = 0; n < size; ++n) {
      const bool room = !lost.empty() && taken.size + 1u < sizeof taken.bytes;
      // Inside a character a byte may be missing although the next one
      // fits (E3 [81] 93): where the reading loses few kinds of byte,
      // suppose each of them there too.
      if (room && !offer.path.pending.Empty() && lost.size() <= 8 && silent < kMaxSilentLoss) supposeLost(n, offer);
      const Offer before = offer;
      char32_t made = 0;
      const auto step = decoder.Feed(offer.path.pending, bytes[n], made);
      if (step == OriginalDecoder::Step::kFault) {
        // Where the reading loses many kinds of byte, one lost byte at a
        // time is as far as the search goes.
        if (room && silent < (lost.size() <= 8 ? kMaxSilentLoss : 1)) supposeLost(n, before);
        return;
      }
      taken.bytes[taken.size++] = bytes[n];
      if (step == OriginalDecoder::Step::kChar && !Emit(offer, made)) return;
    }
    offer.node.bytes = taken;
    Offered(offer, offers, index);
  }

  // A character the original's bytes made, onto the path: false for a line
  // break (a repair never joins or splits lines) or one more than a step
  // holds.
  bool Emit(Offer& offer, char32_t made) const {
    if (made == u'\n' || made == u'\r' || offer.node.emittedSize == std::size(offer.node.emitted)) return false;
    offer.path.cost += model_.Cost(offer.path.last, made);
    offer.path.last = JapaneseModel::Context(offer.path.last, made);
    offer.node.emitted[offer.node.emittedSize++] = made;
    return true;
  }

  // One byte more through the decoder; false when it is refused.
  bool Take(const OriginalDecoder& decoder, Offer& offer, std::uint8_t b) const {
    char32_t made = 0;
    const auto step = decoder.Feed(offer.path.pending, b, made);
    return step != OriginalDecoder::Step::kFault && (step != OriginalDecoder::Step::kChar || Emit(offer, made));
  }

  const std::u32string& cps_;
  char32_t before_;
  char32_t after_;
  bool endsLine_;
  const Priors& priors_;
  const JapaneseModel& model_;
  std::array<const ReadingTable*, kChains.size()> tables_{};
  std::array<const OriginalDecoder*, kChains.size()> decoders_{};
  std::array<std::span<const std::uint8_t>, kChains.size()> lost_{};
  std::vector<Node> nodes_;
};

// The code points of `text`, and where each begins in it (with its end
// last).
std::u32string ToCodePoints(std::u16string_view text, std::vector<std::size_t>& offsets) {
  std::u32string out;
  std::size_t at = 0;
  platform::ForEachCodePoint(text, [&](char32_t c, bool) {
    offsets.push_back(at);
    at += c >= 0x10000 ? 2 : 1;
    out.push_back(c);
  });
  offsets.push_back(text.size());
  return out;
}

std::u16string ToUtf16(std::u32string_view text) {
  std::u16string out;
  for (const char32_t c : text) platform::AppendUtf16(out, c);
  return out;
}

// The cost of `text` between `before` and `after`.
int CostOf(const JapaneseModel& model, char32_t before, std::u32string_view text, char32_t after) {
  int cost = 0;
  char32_t last = before;
  for (const char32_t c : text) {
    cost += model.Cost(last, c);
    last = JapaneseModel::Context(last, c);
  }
  return cost + (after != 0 ? model.Cost(last, after) : 0);
}

// `bytes` read as `original`; nullopt when they are not whole characters of it.
std::optional<std::u32string> DecodeOriginal(Original original, const std::vector<Taken>& bytes) {
  const OriginalDecoder& decoder = OriginalDecoder::Of(original);
  OriginalDecoder::Pending pending;
  std::u32string out;
  for (const Taken& read : bytes) {
    for (std::uint8_t b = 0; b < read.size; ++b) {
      char32_t c = 0;
      const auto step = decoder.Feed(pending, read.bytes[b], c);
      if (step == OriginalDecoder::Step::kFault) return std::nullopt;
      if (step == OriginalDecoder::Step::kChar) out.push_back(c);
    }
  }
  if (!pending.Empty()) return std::nullopt;
  return out;
}

double Probability(int gainQuarterBits) {
  return 1.0 / (1.0 + std::exp2(-static_cast<double>(gainQuarterBits) / kQuarterBits));
}

std::string ChainName(const Chain& chain, std::u32string_view garbled) {
  const char* reading = ReadingName(chain.as);
  if (chain.as == Reading::kCp1252) {
    // C1 controls other than the five 1252 leaves as they are come from
    // a Latin-1 reading.
    for (const char32_t c : garbled) {
      if (c >= 0x80 && c < 0xA0 && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D) {
        reading = "Latin-1";
        break;
      }
    }
  }
  const bool twice = chain.from == Original::kUtf8Via1252 || chain.from == Original::kShiftJisVia1252;
  return std::string(OriginalName(chain.from)) + " read as " + reading + (twice ? ", twice" : "");
}

struct Scored {
  Change change;
  int chain = 0;          // of kChains
  std::size_t first = 0;  // code points of the region
  std::size_t last = 0;
};

// Garbled characters [from, to) of a segment and what they became.
Scored Piece(const std::u32string& cps, const std::vector<std::size_t>& offsets, std::size_t base,
             const Segment& segment, std::size_t from, std::size_t to, const std::vector<std::size_t>& made,
             const std::string& chain, double confidence, bool lossy) {
  Scored scored;
  scored.first = segment.first + from;
  scored.last = segment.first + to;
  scored.change.start = base + offsets[scored.first];
  scored.change.end = base + offsets[scored.last];
  scored.change.before = ToUtf16(std::u32string_view(cps).substr(scored.first, to - from));
  scored.change.after = ToUtf16(std::u32string_view(segment.text).substr(made[from], made[to] - made[from]));
  scored.change.chain = chain;
  scored.change.confidence = confidence;
  scored.change.lossy = lossy;
  return scored;
}

// The repairs of one region, with their confidence: the model's odds of
// the repaired text against the text as it stands, times, for each
// character the reading may have made from other bytes, the share of the
// bytes chosen among all that read as a whole.
std::vector<Scored> Score(const std::u32string& cps, const std::vector<std::size_t>& offsets,
                          std::size_t base, char32_t before, char32_t after, std::vector<Segment> segments,
                          const Priors& priors) {
  const JapaneseModel& model = JapaneseModel::Get();
  std::vector<Scored> out;
  for (Segment& segment : segments) {
    if (segment.first == segment.last) continue;
    const std::u32string_view old(cps.data() + segment.first, segment.last - segment.first);
    const char32_t left = segment.first > 0 ? cps[segment.first - 1] : before;
    const char32_t right = segment.last < cps.size() ? cps[segment.last] : after;
    const int repaired = CostOf(model, left, segment.text, right);
    // The odds of the repair against the text as it stands, for the whole
    // stretch: what every character of it shares.
    const Chain& chain = kChains[static_cast<std::size_t>(segment.chain)];
    const int gain = CostOf(model, left, old, right) - repaired;
    // Known damage lowers what a stretch must gain only where it stands
    // alone among ASCII (a lone ° made ﾂｰ, in a table): a few characters
    // taken back out of a run of others that stay are more likely clean
    // text that happens to read both ways.
    const bool alone = left < 0x80 && right < 0x80;
    const double odds =
        Probability(gain - (alone ? priors.quarterBits[static_cast<std::size_t>(segment.chain)] : PriorOf(chain)));
    // A guess at lost bytes gets nothing from the damage being known: that
    // the text was damaged this way does not make a guess in it likelier.
    const double guessOdds = Probability(gain - PriorOf(chain));
    const ReadingTable& table = ReadingTable::Of(chain.as);
    const std::span<const std::uint8_t> lostBytes = LostBytes(chain.as);
    const std::size_t n = old.size();
    // For each character of the stretch: whether the reading lost bytes
    // there, and the share of the bytes chosen among all the ways that
    // read as a whole (other byte strings the reading reads as that
    // character, other bytes it may have lost), each weighed by its text's
    // odds.
    // The stretch in pieces that begin and end where both the garbled
    // characters and the repaired ones do, so that what was guessed is a
    // change of its own and the rest stays sure.
    std::vector<std::size_t> made(n + 1, 0);  // repaired characters after each garbled one
    std::vector<bool> aligned(n + 1, true);
    {
      const OriginalDecoder& decoder = OriginalDecoder::Of(chain.from);
      OriginalDecoder::Pending pending;
      for (std::size_t i = 0; i < n; ++i) {
        made[i + 1] = made[i];
        for (std::uint8_t b = 0; b < segment.bytes[i].size; ++b) {
          char32_t c = 0;
          if (decoder.Feed(pending, segment.bytes[i].bytes[b], c) == OriginalDecoder::Step::kChar) ++made[i + 1];
        }
        aligned[i + 1] = pending.Empty();
      }
    }
    std::vector<double> share(n, 1.0);
    std::vector<bool> lossy(n, false);
    std::vector<std::vector<Taken>> alternativesOf(n);
    for (std::size_t i = 0; i < n; ++i) {
      const Taken chosen = segment.bytes[i];
      std::vector<Taken> alternatives;
      const auto choices = table.BytesOf(static_cast<char16_t>(old[i]));
      if (chosen.lost == 0 && choices.size() > 1) {
        for (const ReadBytes& choice : choices) {
          if (choice.endOnly && segment.last != cps.size()) continue;
          Taken other;
          other.size = choice.size;
          other.endOnly = choice.endOnly;
          other.unassigned = choice.unassigned;
          std::copy(choice.bytes, choice.bytes + choice.size, other.bytes);
          if (!(other == chosen)) alternatives.push_back(other);
        }
      }
      for (std::uint8_t j = 0; j < chosen.size; ++j) {
        if (((chosen.lost >> j) & 1u) == 0) continue;
        for (const std::uint8_t b : lostBytes) {
          Taken other = chosen;
          other.bytes[j] = b;
          if (!(other == chosen)) alternatives.push_back(other);
        }
      }
      lossy[i] = chosen.lost != 0 || chosen.unassigned;
      if (alternatives.empty()) continue;
      // Another byte string changes the reading near it only: the window
      // from an aligned place two characters before to one two after is
      // read again with it, between the characters either side of it.
      std::size_t from = i >= 2 ? i - 2 : 0;
      while (from > 0 && !aligned[from]) --from;
      std::size_t to = std::min(n, i + 3);
      while (to < n && !aligned[to]) ++to;
      const std::u32string_view chosenText =
          std::u32string_view(segment.text).substr(made[from], made[to] - made[from]);
      const char32_t windowLeft = made[from] > 0 ? segment.text[made[from] - 1] : left;
      const char32_t windowRight = made[to] < segment.text.size() ? segment.text[made[to]] : right;
      const int chosenCost = CostOf(model, windowLeft, chosenText, windowRight);
      double others = 0;
      std::vector<Taken> window(segment.bytes.begin() + static_cast<std::ptrdiff_t>(from),
                                segment.bytes.begin() + static_cast<std::ptrdiff_t>(to));
      for (const Taken& other : alternatives) {
        window[i - from] = other;
        const auto text = DecodeOriginal(chain.from, window);
        if (text) {
          others += std::exp2(static_cast<double>(chosenCost - CostOf(model, windowLeft, *text, windowRight)) /
                              kQuarterBits);
        }
      }
      share[i] = 1.0 / (1.0 + others);
      alternativesOf[i] = std::move(alternatives);
    }
    const std::string name = ChainName(chain, old);
    // Pieces of like certainty; what reads the same both ways (ASCII, in
    // most readings) is no part of any.
    std::size_t pieceStart = 0;
    std::size_t pieceEnd = 0;  // pieceStart == pieceEnd: no piece open
    bool pieceGuessed = false;
    double pieceShare = 1.0;
    const auto close = [&] {
      // Boxes, signs and punctuation alone are left as they are: text
      // that no wrong reading made is full of them, while what a wrong
      // reading makes of words holds letters, or anything of Latin-1 (a
      // 1252 reading turns 」 into ¡×), or U+FFFD.
      // The whole stretch counts: the 。 EUC-JP read as 932 makes ｡｣ of
      // is no letter, but ends a sentence that was.
      // So does a stretch alone among ASCII in a text known to be damaged
      // that way (Priors).
      bool letters = alone && priors.quarterBits[static_cast<std::size_t>(segment.chain)] < PriorOf(chain);
      for (std::size_t k = 0; k < n && !letters; ++k) {
        letters = IsLetter(old[k]) || (old[k] >= 0x80 && old[k] < 0x100) || old[k] == 0xFFFD;
      }
      // A run of characters each one code point after the one before
      // (ßàáâãäå…, a table of a code page in a program or a manual) is a
      // list of them, which no wrong reading of text makes.
      std::size_t run = 1;
      for (std::size_t k = pieceStart + 1; k < pieceEnd && run < kListRun; ++k) {
        run = old[k] >= 0x80 && old[k] == old[k - 1] + 1 ? run + 1 : 1;
      }
      if (pieceEnd > pieceStart && letters && run < kListRun) {
        out.push_back(Piece(cps, offsets, base, segment, pieceStart, pieceEnd, made, name,
                            (pieceGuessed ? guessOdds : odds) * pieceShare, pieceGuessed));
        out.back().chain = segment.chain;
      }
      pieceStart = pieceEnd;
      pieceShare = 1.0;
    };
    for (std::size_t i = 0, atomStart = 0; i < n; ++i) {
      if (!aligned[i + 1]) continue;
      const std::u32string_view was = old.substr(atomStart, i + 1 - atomStart);
      const std::u32string_view is = std::u32string_view(segment.text).substr(made[atomStart], made[i + 1] - made[atomStart]);
      if (was == is) {
        close();
        pieceStart = pieceEnd = i + 1;
        atomStart = i + 1;
        continue;
      }
      double atomShare = 1.0;
      bool atomLossy = false;
      for (std::size_t k = atomStart; k <= i; ++k) {
        atomShare *= share[k];
        atomLossy = atomLossy || lossy[k];
      }
      const bool guessed = atomLossy || atomShare < 0.99;
      if (atomShare < 0.5) {
        // No one guess is likely: what all the likely ones agree on is
        // restored, and the rest stands as U+FFFD (a comma or a line break
        // that CP932's ・ swallowed with the byte before it: 名 is certain,
        // what followed it is not).
        const std::u32string_view chosen = is;
        const char32_t atomLeft = made[atomStart] > 0 ? segment.text[made[atomStart] - 1] : left;
        const char32_t atomRight = made[i + 1] < segment.text.size() ? segment.text[made[i + 1]] : right;
        const int chosenCost = CostOf(model, atomLeft, chosen, atomRight);
        std::vector<std::pair<std::u32string, double>> readings{{std::u32string(chosen), 1.0}};
        double total = 1.0;
        std::vector<Taken> bytes(segment.bytes.begin() + static_cast<std::ptrdiff_t>(atomStart),
                                 segment.bytes.begin() + static_cast<std::ptrdiff_t>(i + 1));
        for (std::size_t k = atomStart; k <= i; ++k) {
          for (const Taken& other : alternativesOf[k]) {
            const Taken kept = bytes[k - atomStart];
            bytes[k - atomStart] = other;
            if (auto text = DecodeOriginal(chain.from, bytes)) {
              const double weight =
                  std::exp2(static_cast<double>(chosenCost - CostOf(model, atomLeft, *text, atomRight)) / kQuarterBits);
              total += weight;
              readings.emplace_back(std::move(*text), weight);
            }
            bytes[k - atomStart] = kept;
          }
        }
        // The longest start (and end) of the guess that readings holding
        // nine tenths of the odds share.
        const auto agreed = [&](bool fromEnd) {
          for (std::size_t length = chosen.size(); length > 0; --length) {
            double mass = 0;
            for (const auto& [text, weight] : readings) {
              if (text.size() < length) continue;
              const std::u32string_view part = fromEnd ? std::u32string_view(text).substr(text.size() - length)
                                                       : std::u32string_view(text).substr(0, length);
              if (part == (fromEnd ? chosen.substr(chosen.size() - length) : chosen.substr(0, length))) mass += weight;
            }
            if (mass >= 0.9 * total) return length;
          }
          return std::size_t{0};
        };
        std::size_t prefix = agreed(false);
        std::size_t suffix = agreed(true);
        if (prefix + suffix > chosen.size()) suffix = chosen.size() - prefix;
        // Only a restored character worth the mark: ASCII alone (a space the
        // model favours) is no better than the garbled text it stands in.
        bool worth = false;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
          worth = worth || ((k < prefix || k >= chosen.size() - suffix) && chosen[k] >= 0x80);
        }
        if (worth && prefix + suffix < chosen.size()) {
          close();
          Scored restored = Piece(cps, offsets, base, segment, atomStart, i + 1, made, name, odds, true);
          restored.change.after = ToUtf16(std::u32string(chosen.substr(0, prefix)) + U'\uFFFD' +
                                          std::u32string(chosen.substr(chosen.size() - suffix)));
          out.push_back(std::move(restored));
          pieceStart = pieceEnd = i + 1;
          atomStart = i + 1;
          continue;
        }
      }
      if (pieceEnd > pieceStart && guessed != pieceGuessed) close();
      pieceGuessed = guessed;
      pieceShare *= atomShare;
      pieceEnd = i + 1;
      atomStart = i + 1;
    }
    close();
  }
  return out;
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

}  // namespace

bool MayBeGarbled(std::u16string_view text) {
  const Screen& screen = Screen::Get();
  std::size_t last = SIZE_MAX;  // the last suspect in the line
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      if (c == u'$' && i + 1 < text.size() && (text[i + 1] == u'B' || text[i + 1] == u'@')) return true;
      if (IsLineBreak(c)) last = SIZE_MAX;
      continue;
    }
    if (!screen.Suspect(c)) continue;
    if (screen.Worth(c, i, last != SIZE_MAX ? text[last] : 0, last)) return true;
    last = i;
  }
  return false;
}

namespace {

// ISO-2022-JP whose ESC bytes were lost (a mail passed through something
// that dropped control characters): "$B$3$s$K$A$O(B", the escape into
// JIS X 0208, pairs of bytes 21-7E, the escape back to ASCII. The lost ESC
// may have left a mark (?, U+FFFD, ␛).
bool EscapeMark(char16_t c) { return c == u'?' || c == 0xFFFD || c == 0x241B; }

std::vector<Change> RepairStrippedIso2022(std::u16string_view text, std::size_t lineStart, std::size_t lineEnd) {
  std::vector<Change> changes;
  const JapaneseModel& model = JapaneseModel::Get();
  const auto at = [&](std::size_t i) -> char16_t { return i < lineEnd ? text[i] : 0; };
  for (std::size_t i = lineStart; i + 2 < lineEnd; ++i) {
    if (text[i] != u'$' || (text[i + 1] != u'B' && text[i + 1] != u'@')) continue;
    const std::size_t start = i > lineStart && EscapeMark(text[i - 1]) ? i - 1 : i;
    std::size_t j = i + 2;
    std::string bytes = "\x1b$B";
    std::size_t end = 0;
    for (;;) {
      const std::size_t mark = EscapeMark(at(j)) ? 1 : 0;
      if (at(j + mark) == u'(' && (at(j + mark + 1) == u'B' || at(j + mark + 1) == u'J')) {
        end = j + mark + 2;
        break;
      }
      const char16_t a = at(j);
      const char16_t b = at(j + 1);
      if (a < 0x21 || a > 0x7E || b < 0x21 || b > 0x7E) {
        if (j == lineEnd) end = j;  // the line ends still in JIS X 0208
        break;
      }
      bytes.push_back(static_cast<char>(a));
      bytes.push_back(static_cast<char>(b));
      j += 2;
    }
    if (end == 0 || bytes.size() == 3) continue;
    bytes += "\x1b(B";
    platform::WCHAR units[512];
    if (bytes.size() > 2 * std::size(units)) continue;
    // 50220 takes no flags: a pair it has no character for comes out as
    // ・, which only the pair 21 26 may make.
    const int n = platform::MultiByteToWideChar(50220, 0, bytes.data(), static_cast<int>(bytes.size()), units,
                                                std::size(units));
    if (n <= 0) continue;
    std::u32string repaired(units, units + n);
    std::size_t dots = 0;
    for (std::size_t k = 3; k + 1 < bytes.size(); k += 2) dots += bytes[k] == '!' && bytes[k + 1] == '&';
    if (static_cast<std::size_t>(std::count(repaired.begin(), repaired.end(), U'\u30FB')) > dots) continue;
    const std::u32string old(text.begin() + static_cast<std::ptrdiff_t>(start), text.begin() + static_cast<std::ptrdiff_t>(end));
    const char32_t left = start > lineStart ? text[start - 1] : 0;
    const char32_t right = end < lineEnd ? text[end] : 0;
    const int gain = CostOf(model, left, old, right) - CostOf(model, left, repaired, right) - kPrior;
    if (gain <= 0) continue;
    Change change;
    change.start = start;
    change.end = end;
    change.before = ToUtf16(old);
    change.after = ToUtf16(repaired);
    change.chain = "ISO-2022-JP without its escape bytes";
    change.confidence = Probability(gain);
    changes.push_back(std::move(change));
    i = end - 1;
  }
  return changes;
}

// `known`: the chains the text holds, as a bit each (and kWithoutVia);
// `found` counts the sure repairs made, `used` has the chains of all.
Repaired RepairOnce(std::u16string_view text, const RepairOptions& options, std::uint32_t known,
                    Damage& found, std::uint32_t& used) {
  Repaired result;
  const Priors priors(known);
  const Screen& screen = Screen::Get();
  std::size_t lineStart = 0;
  std::size_t copied = 0;
  const auto take = [&](Change&& change) {
    if (change.confidence < options.minConfidence || change.start < copied) return false;
    result.text.append(text.substr(copied, change.start - copied));
    result.text += change.after;
    copied = change.end;
    result.changes.push_back(std::move(change));
    return true;
  };
  while (lineStart < text.size()) {
    std::size_t lineEnd = lineStart;
    bool suspect = false;
    bool escape = false;
    while (lineEnd < text.size() && !IsLineBreak(text[lineEnd])) {
      suspect = suspect || (text[lineEnd] >= 0x80 && screen.Suspect(text[lineEnd]));
      escape = escape || text[lineEnd] == u'$';
      ++lineEnd;
    }
    std::vector<Change> stripped;
    if (escape) stripped = RepairStrippedIso2022(text, lineStart, lineEnd);
    std::size_t next = 0;  // the next of `stripped` to take
    // Repairs text[from, to) of the line, taking what it finds.
    const auto repairRegion = [&](std::size_t from, std::size_t to) {
      for (std::size_t start = from; start < to;) {
        std::size_t end = to;
        if (end - start > kMaxRegion) {
          // Cut at an ASCII character, which every original reads alone.
          end = start + kMaxRegion;
          const std::size_t floor = start + kMaxRegion / 2;
          while (end > floor && text[end] >= 0x80) --end;
          if (end == floor) {
            end = start + kMaxRegion;
            if (text[end] >= 0xDC00 && text[end] < 0xE000) --end;
          }
        }
        std::vector<std::size_t> offsets;
        const std::u32string cps = ToCodePoints(text.substr(start, end - start), offsets);
        const char32_t before = start > lineStart ? text[start - 1] : 0;
        const char32_t after = end < lineEnd ? text[end] : 0;
        RegionRepair region(cps, before, after, end == lineEnd, priors);
        for (Scored& scored : Score(cps, offsets, start, before, after, region.Run(), priors)) {
          while (next < stripped.size() && stripped[next].end <= scored.change.start) take(std::move(stripped[next++]));
          // A stretch the escapes explain is theirs.
          if (next < stripped.size() && stripped[next].start < scored.change.end) continue;
          if (scored.change.Sure() && scored.change.confidence >= options.minConfidence) ++found.sure[static_cast<std::size_t>(scored.chain)];
          if (take(std::move(scored.change))) used |= 1u << scored.chain;
        }
        start = end;
      }
    };
    // Garbled text is dense with suspect characters (each wrong reading
    // makes one every few characters), so only the stretches around them
    // are searched: a suspect, those that follow within kGap, and kMargin
    // characters either side.
    const auto isLow = [&](std::size_t at) { return at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000; };
    for (std::size_t at = lineStart; suspect && at < lineEnd; ++at) {
      if (text[at] < 0x80 || !screen.Suspect(text[at])) continue;
      std::size_t last = at;
      bool worth = screen.Worth(text[at], at, 0, SIZE_MAX);
      for (std::size_t j = at + 1; j < lineEnd && j - last <= kGap; ++j) {
        if (text[j] < 0x80 || !screen.Suspect(text[j])) continue;
        worth = worth || screen.Worth(text[j], j, text[last], last);
        last = j;
      }
      if (!worth) {
        at = last;
        continue;
      }
      std::size_t from = std::max(at >= kMargin ? at - kMargin : 0, std::max(lineStart, copied));
      if (isLow(from) && from > lineStart) --from;
      std::size_t to = std::min(lineEnd, last + kMargin + 1);
      if (isLow(to)) ++to;
      repairRegion(from, to);
      at = to - 1;
    }
    while (next < stripped.size()) take(std::move(stripped[next++]));
    lineStart = lineEnd + 1;
  }
  result.text.append(text.substr(std::min(copied, text.size())));
  return result;
}

// Where the offset `at` of a text lies in the text before `changes` were
// made (`after`: a place inside a change goes to its end, else its start).
std::size_t Before(const std::vector<Change>& changes, std::size_t at, bool after) {
  std::ptrdiff_t shift = 0;
  for (const Change& change : changes) {
    const std::size_t start = change.start + static_cast<std::size_t>(shift);
    const std::size_t end = start + change.after.size();
    if (at <= start) break;
    if (at < end) return after ? change.end : change.start;
    shift += static_cast<std::ptrdiff_t>(change.after.size()) - static_cast<std::ptrdiff_t>(change.end - change.start);
  }
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) - shift);
}

// Where `at` of the text before `changes` lies after them.
std::size_t After(const std::vector<Change>& changes, std::size_t at) {
  std::ptrdiff_t shift = 0;
  for (const Change& change : changes) {
    if (at <= change.start) break;
    if (at < change.end) return change.start + static_cast<std::size_t>(shift) + change.after.size();
    shift += static_cast<std::ptrdiff_t>(change.after.size()) - static_cast<std::ptrdiff_t>(change.end - change.start);
  }
  return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + shift);
}

// "UTF-8 read as CP932" then "... read as Windows-1252" on what that made.
std::string Twice(const std::string& inner, const std::string& outer) {
  if (inner == outer) return inner + ", twice";
  const std::size_t as = outer.find(" read as ");
  return inner + ", then" + (as == std::string::npos ? " " + outer : outer.substr(as + 5));
}

// The repair of lines of text: each pass takes a line at a time.
Repaired RepairLines(std::u16string_view text, const RepairOptions& options, std::uint32_t known,
                     Damage& found, std::uint32_t& used) {
  Repaired first = RepairOnce(text, options, known, found, used);
  // The second pass finds the damage done first, under what the first
  // found: each has its own bits.
  if (first.changes.empty()) return first;
  // The same damage done twice leaves, once undone, the text of the first
  // damage, which a second pass undoes.
  Damage inner;
  std::uint32_t innerUsed = 0;
  Repaired second =
      RepairOnce(first.text, options, (known >> kInnerDamage) | (known & kWithoutVia), inner, innerUsed);
  for (std::size_t k = 0; k < kInnerDamage; ++k) found.sure[k + kInnerDamage] += inner.sure[k];
  if (second.changes.empty()) return first;
  Repaired result;
  result.text = std::move(second.text);
  // Group in the text of the first pass: each of its changes and each of
  // the second's, joined where they overlap or touch.
  struct Span {
    std::size_t start, end;  // in the first pass's text
    const Change* outer;     // the first pass's change, if any
    const Change* inner;
  };
  std::vector<Span> spans;
  std::ptrdiff_t shift = 0;
  for (const Change& change : first.changes) {
    const std::size_t start = change.start + static_cast<std::size_t>(shift);
    spans.push_back({start, start + change.after.size(), &change, nullptr});
    shift += static_cast<std::ptrdiff_t>(change.after.size()) - static_cast<std::ptrdiff_t>(change.end - change.start);
  }
  for (const Change& change : second.changes) spans.push_back({change.start, change.end, nullptr, &change});
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
  for (std::size_t k = 0; k < spans.size();) {
    std::size_t start = spans[k].start;
    std::size_t end = spans[k].end;
    std::string outerChain, innerChain;
    double confidence = 1;
    bool lossy = false;
    for (; k < spans.size() && (spans[k].start < end || spans[k].start == start); ++k) {
      end = std::max(end, spans[k].end);
      const Change* change = spans[k].outer != nullptr ? spans[k].outer : spans[k].inner;
      (spans[k].outer != nullptr ? outerChain : innerChain) = change->chain;
      confidence = std::min(confidence, change->confidence);
      lossy = lossy || change->lossy;
    }
    Change merged;
    merged.start = Before(first.changes, start, false);
    merged.end = Before(first.changes, end, true);
    merged.before = std::u16string(text.substr(merged.start, merged.end - merged.start));
    const std::size_t from = After(second.changes, start);
    const std::size_t to = After(second.changes, end);
    merged.after = result.text.substr(from, to - from);
    merged.chain = innerChain.empty() ? outerChain : outerChain.empty() ? innerChain : Twice(innerChain, outerChain);
    merged.confidence = confidence;
    merged.lossy = lossy;
    if (merged.before != merged.after) result.changes.push_back(std::move(merged));
  }
  return result;
}

// From `i`, the first place in text[i, n) of a loud or strong suspect, or
// of "$B" or "$@", else n.
std::size_t NextTrigger(std::u16string_view text, std::size_t i) {
  const Screen& screen = Screen::Get();
  const std::size_t n = text.size();
  while (i < n) {
    // ASCII without '$', four units at a time.
    while (i + 4 <= n) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t dollar = word ^ 0x0024002400240024ull;
      if ((word & 0xFF80FF80FF80FF80ull) != 0 ||
          ((dollar - 0x0001000100010001ull) & ~dollar & 0x8000800080008000ull) != 0) {
        break;
      }
      i += 4;
    }
    const std::size_t stop = std::min(n, i + 4);
    for (; i < stop; ++i) {
      const char16_t c = text[i];
      if (c < 0x80 ? c == u'$' && i + 1 < n && (text[i + 1] == u'B' || text[i + 1] == u'@') : screen.Triggers(c)) {
        return i;
      }
    }
  }
  return n;
}

}  // namespace

namespace {

// The lines (from, to) of `text` that hold the places `next` gives in turn
// (a trigger each, n at the end).
template <class Next>
std::vector<std::pair<std::size_t, std::size_t>> TriggeredLines(std::u16string_view text, Next next) {
  std::vector<std::pair<std::size_t, std::size_t>> lines;
  for (std::size_t at = next(0); at < text.size(); at = next(at)) {
    std::size_t start = at;
    while (start > 0 && !IsLineBreak(text[start - 1])) --start;
    std::size_t end = at;
    while (end < text.size() && !IsLineBreak(text[end])) ++end;
    lines.emplace_back(start, end);
    at = end;
  }
  return lines;
}

}  // namespace

Damage& Damage::operator+=(const Damage& other) {
  for (std::size_t k = 0; k < sure.size(); ++k) sure[k] += other.sure[k];
  return *this;
}

std::uint32_t Damage::Known() const {
  // A kind of damage is known where it is common among the sure repairs:
  // the odd sure repair of some other kind (a short stretch that happened
  // to read well) makes no text known to be damaged that way.
  std::uint32_t total = 0;
  for (const std::uint32_t n : sure) total += n;
  std::uint32_t known = 0;
  for (std::size_t k = 0; k < sure.size(); ++k) {
    if (sure[k] >= kKnownFrom && sure[k] * kKnownShare >= total) known |= 1u << k;
  }
  return known;
}

namespace {

// The model's cost of a text.
int TextCost(std::u16string_view text) {
  const JapaneseModel& model = JapaneseModel::Get();
  int cost = 0;
  char32_t last = 0;
  platform::ForEachCodePoint(text, [&](char32_t c, bool) {
    cost += model.Cost(last, c);
    last = JapaneseModel::Context(last, c);
  });
  return cost;
}

// RepairLines, and where it took a stretch back through two readings of
// 1252 at once (a chain that cannot take back what the first of them lost:
// ï¿½, the U+FFFD it left, read again), RepairLines in two passes without
// those chains too: the text that reads better wins.
Repaired RepairLine(std::u16string_view text, const RepairOptions& options, std::uint32_t known,
                    Damage& found) {
  Damage foundHere;
  std::uint32_t used = 0;
  Repaired repaired = RepairLines(text, options, known, foundHere, used);
  if ((used & kViaChains) != 0) {
    Damage foundWithout;
    std::uint32_t usedWithout = 0;
    Repaired without = RepairLines(text, options, known | kWithoutVia, foundWithout, usedWithout);
    if (TextCost(without.text) < TextCost(repaired.text)) {
      found += foundWithout;
      return without;
    }
  }
  found += foundHere;
  return repaired;
}

// Repairs each of `count` lines (`line(i)` its text) on its own, as every
// pass takes a line at a time, with `whole` the damage the whole text
// holds; without it, the damage these lines' sure repairs show (`found`),
// and where they show some, all again with it known (Priors).
template <class Line>
std::vector<Repaired> RepairEach(std::size_t count, Line line, const RepairOptions& options, const Damage* whole,
                                 Damage& found) {
  std::vector<Repaired> repaired(count);
  found = {};
  const std::uint32_t known = whole != nullptr ? whole->Known() : 0;
  for (std::size_t i = 0; i < count; ++i) repaired[i] = RepairLine(line(i), options, known, found);
  if (whole == nullptr && found.Known() != 0) {
    Damage more;
    for (std::size_t i = 0; i < count; ++i) repaired[i] = RepairLine(line(i), options, found.Known(), more);
  }
  return repaired;
}

template <class Next>
Repaired RepairFound(std::u16string_view text, const RepairOptions& options, Next next) {
  const auto lines = TriggeredLines(text, next);
  Damage found;
  std::vector<Repaired> repaired = RepairEach(
      lines.size(), [&](std::size_t i) { return text.substr(lines[i].first, lines[i].second - lines[i].first); },
      options, nullptr, found);
  Repaired result;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Repaired& line = repaired[i];
    if (line.changes.empty()) continue;
    const auto [start, end] = lines[i];
    result.text.append(text.substr(copied, start - copied));
    result.text += line.text;
    copied = end;
    for (Change& change : line.changes) {
      change.start += start;
      change.end += start;
      result.changes.push_back(std::move(change));
    }
  }
  if (copied == 0) {
    result.text = std::u16string(text);
  } else {
    result.text.append(text.substr(copied));
  }
  return result;
}

}  // namespace

Repaired RepairText(std::u16string_view text, const RepairOptions& options) {
  return RepairFound(text, options, [text](std::size_t from) { return NextTrigger(text, from); });
}

Repaired RepairTriggered(std::u16string_view text, std::span<const std::size_t> triggers, const RepairOptions& options) {
  std::size_t k = 0;
  return RepairFound(text, options, [&](std::size_t from) {
    while (k < triggers.size() && triggers[k] < from) ++k;
    return k < triggers.size() ? triggers[k] : text.size();
  });
}

bool IsTrigger(char32_t c) { return c < 0x10000 && Screen::Get().Triggers(c); }

namespace {

// The next "$B" or "$@" of bytes[from, n), or n. '$' is common (shell
// examples), so the pair is looked for sixteen bytes at a time.
std::size_t NextEscape(const unsigned char* bytes, std::size_t from, std::size_t n) {
#if defined(__SSE2__)
  const __m128i dollar = _mm_set1_epi8('$');
  const __m128i b = _mm_set1_epi8('B');
  const __m128i at = _mm_set1_epi8('@');
  while (from + 17 <= n) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from + 1));
    const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(here, dollar),
                                       _mm_or_si128(_mm_cmpeq_epi8(next, b), _mm_cmpeq_epi8(next, at)));
    const int mask = _mm_movemask_epi8(pair);
    if (mask != 0) return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    from += 16;
  }
#endif
  for (; from + 1 < n; ++from) {
    if (bytes[from] == '$' && (bytes[from + 1] == 'B' || bytes[from + 1] == '@')) return from;
  }
  return n;
}

bool IsLineBreakByte(unsigned char b) { return b == '\n' || b == '\r'; }

}  // namespace

std::optional<Utf8Repaired> RepairUtf8(std::string_view text, const RepairOptions& options, const Damage* whole) {
  const Screen& screen = Screen::Get();
  static const ChangeScreen triggers(screen.TriggerRanges());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // The lines with a trigger, decoded.
  std::vector<RepairedLine> lines;
  std::size_t at = 0;
  std::size_t escape = NextEscape(bytes, 0, n);
  while (at < n) {
    if (escape < at) escape = NextEscape(bytes, at, n);
    // Up to the escape, an ASCII character.
    ScreenStop why = ScreenStop::kEnd;
    const std::size_t stop = ScreenUtf8Bmp(bytes, at, escape, triggers, why);
    if (why == ScreenStop::kShort) return std::nullopt;
    if (why == ScreenStop::kBad) {
      if (bytes[stop] != 0) return std::nullopt;
      at = stop + 1;  // U+0000, which no reading makes
      continue;
    }
    if (why == ScreenStop::kHit && bytes[stop] >= 0xF0) {
      at = stop + 4;  // beyond the BMP: no reading makes it
      continue;
    }
    if (stop == n) break;
    // A trigger, or the escape: its line is read.
    std::size_t start = stop;
    while (start > 0 && !IsLineBreakByte(bytes[start - 1])) --start;
    std::size_t end = stop;
    while (end < n && !IsLineBreakByte(bytes[end])) ++end;
    RepairedLine line;
    line.start = start;
    line.end = end;
    Decoder decoder(Encoding::Utf8, 0, true);
    std::string error;
    if (!decoder.Feed(text.substr(start, end - start), line.text, error) || !decoder.Finish(line.text, error)) {
      return std::nullopt;
    }
    lines.push_back(std::move(line));
    at = end;
  }
  Utf8Repaired result;
  std::vector<Repaired> repaired = RepairEach(
      lines.size(), [&](std::size_t i) { return std::u16string_view(lines[i].text); }, options, whole, result.damage);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (repaired[i].changes.empty()) continue;
    lines[i].repaired = std::move(repaired[i]);
    result.lines.push_back(std::move(lines[i]));
  }
  return result;
}

}  // namespace quornel::engine::repair
