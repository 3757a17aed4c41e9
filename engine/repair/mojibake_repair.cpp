#include "engine/repair/mojibake_repair.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/repair/japanese_model.h"
#include "engine/repair/readings.h"

namespace quornel::engine::repair {
namespace {

struct Chain {
  Original from;
  Reading as;
};

// Every original with every reading but its own. Windows-1252 stands for
// Latin-1 too (readings.h).
constexpr std::array<Chain, 10> kChains = {{
    {Original::kUtf8, Reading::kCp932},
    {Original::kUtf8, Reading::kCp1252},
    {Original::kUtf8, Reading::kCp437},
    {Original::kUtf8, Reading::kEucJp},
    {Original::kShiftJis, Reading::kCp1252},
    {Original::kShiftJis, Reading::kCp437},
    {Original::kShiftJis, Reading::kEucJp},
    {Original::kEucJp, Reading::kCp932},
    {Original::kEucJp, Reading::kCp1252},
    {Original::kEucJp, Reading::kCp437},
}};

// What a repaired stretch must gain over the text as it stands, in
// quarter bits: the odds against any given stretch being garbled at all.
// A repair whose text is 2^20 times likelier than what is there is made.
constexpr int kPrior = 20 * kQuarterBits;
// The readings followed at once through a stretch.
constexpr std::size_t kBeam = 48;
// A line longer than this is taken in pieces of about this size.
constexpr std::size_t kMaxRegion = 4096;
// A character some reading makes and Japanese text seldom holds: the
// model's cost of it alone, in bits, from which it counts as rare.
constexpr int kRareBits = 14;

class Screen {
 public:
  static const Screen& Get() {
    static const std::unique_ptr<const Screen> screen(new Screen());
    return *screen;
  }
  [[nodiscard]] bool Suspect(char16_t c) const { return (bits_[c >> 6] >> (c & 63)) & 1u; }

 private:
  Screen() {
    const JapaneseModel& model = JapaneseModel::Get();
    for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
      bool read = false;
      for (const Reading reading : {Reading::kCp932, Reading::kCp1252, Reading::kCp437, Reading::kEucJp}) {
        read = read || ReadingTable::Of(reading).Reads(static_cast<char16_t>(c));
      }
      if (!read || c == 0x30FB) continue;
      // Latin-1, 1252's punctuation, half-width katakana and what the
      // model finds rare: each wrong reading makes some of these in every
      // few characters.
      const bool suspect = c < 0x100 || (c >= 0xFF61 && c <= 0xFF9F) || (c >= 0x2010 && c <= 0x2122) ||
                           c == 0x0152 || c == 0x0153 || c == 0x0160 || c == 0x0161 || c == 0x0178 ||
                           c == 0x017D || c == 0x017E || c == 0x0192 || c == 0x02C6 || c == 0x02DC ||
                           model.CharCost(static_cast<char32_t>(c)) >= kRareBits * kQuarterBits;
      if (suspect) bits_[c >> 6] |= std::uint64_t{1} << (c & 63);
    }
  }
  std::array<std::uint64_t, 1024> bits_{};
};

// One step of a path through a stretch: the character consumed as it is
// (chain -1) or as bytes of a chain's reading, and what that made.
struct Node {
  int parent = -1;
  std::int8_t chain = -1;
  bool begins = false;        // a repaired stretch begins here
  std::uint8_t emittedSize = 0;
  ReadBytes bytes;            // the bytes the character was taken back to
  char32_t emitted[3] = {0, 0, 0};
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
  [[nodiscard]] int Rank() const { return path.cost + path.pending.size * 4 * kQuarterBits; }
};

std::uint64_t KeyOf(const Path& path) {
  return static_cast<std::uint64_t>(static_cast<std::uint8_t>(path.chain + 1)) << 32 | path.pending.Key();
}

struct Segment {
  std::size_t first = 0;  // code points of the region
  std::size_t last = 0;   // one past
  int chain = 0;
  std::u32string text;
  std::vector<ReadBytes> bytes;  // one per code point
};

class RegionRepair {
 public:
  RegionRepair(const std::u32string& cps, char32_t before, char32_t after, bool endsLine)
      : cps_(cps), before_(before), after_(after), endsLine_(endsLine), model_(JapaneseModel::Get()) {}

  std::vector<Segment> Run() {
    std::vector<Path> paths{Path{0, before_, -1, {}, -1}};
    std::unordered_map<std::uint64_t, std::size_t> index;
    std::vector<Offer> offers;
    for (std::size_t i = 0; i < cps_.size(); ++i) {
      offers.clear();
      index.clear();
      for (const Path& path : paths) Extend(path, i, offers, index);
      std::sort(offers.begin(), offers.end(),
                [](const Offer& a, const Offer& b) { return a.Rank() < b.Rank(); });
      if (offers.size() > kBeam) offers.resize(kBeam);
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
      if (path.chain >= 0 && path.pending.size != 0) continue;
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
               std::unordered_map<std::uint64_t, std::size_t>& index) {
    const auto [it, added] = index.try_emplace(KeyOf(offer.path), offers.size());
    if (added) {
      offers.push_back(offer);
    } else if (offer.path.cost < offers[it->second].path.cost) {
      offers[it->second] = offer;
    }
  }

  void Extend(const Path& path, std::size_t i, std::vector<Offer>& offers,
              std::unordered_map<std::uint64_t, std::size_t>& index) {
    const char32_t c = cps_[i];
    if (path.chain < 0 || path.pending.size == 0) {
      Offer keep{path, {}};
      keep.path.cost += model_.Cost(path.last, c);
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
      const ReadingTable& table = ReadingTable::Of(kChains[k].as);
      if (!table.Reads(static_cast<char16_t>(c))) continue;
      const bool continues = path.chain == static_cast<int>(k);
      if (!continues && path.pending.size != 0) continue;
      const OriginalDecoder& decoder = OriginalDecoder::Of(kChains[k].from);
      for (const ReadBytes& bytes : table.BytesOf(static_cast<char16_t>(c))) {
        if (bytes.endOnly && !atEnd) continue;
        Offer offer{path, {}};
        offer.path.chain = static_cast<std::int8_t>(k);
        if (!continues) {
          offer.path.cost += kPrior;
          offer.path.pending = {};
          offer.node.begins = true;
        }
        offer.node.chain = static_cast<std::int8_t>(k);
        offer.node.bytes = bytes;
        bool fault = false;
        for (std::uint8_t b = 0; b < bytes.size && !fault; ++b) {
          char32_t made = 0;
          switch (decoder.Feed(offer.path.pending, bytes.bytes[b], made)) {
            case OriginalDecoder::Step::kFault:
              fault = true;
              break;
            case OriginalDecoder::Step::kChar:
              offer.path.cost += model_.Cost(offer.path.last, made);
              offer.path.last = JapaneseModel::Context(offer.path.last, made);
              offer.node.emitted[offer.node.emittedSize++] = made;
              break;
            case OriginalDecoder::Step::kMore:
              break;
          }
        }
        if (!fault) Offered(offer, offers, index);
      }
    }
  }

  const std::u32string& cps_;
  char32_t before_;
  char32_t after_;
  bool endsLine_;
  const JapaneseModel& model_;
  std::vector<Node> nodes_;
};

std::u32string ToCodePoints(std::u16string_view text, std::vector<std::size_t>* offsets) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (offsets) offsets->push_back(i);
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    out.push_back(c);
  }
  if (offsets) offsets->push_back(text.size());
  return out;
}

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
  }
}

std::u16string ToUtf16(std::u32string_view text) {
  std::u16string out;
  for (const char32_t c : text) AppendUtf16(out, c);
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
std::optional<std::u32string> DecodeOriginal(Original original, const std::vector<ReadBytes>& bytes) {
  const OriginalDecoder& decoder = OriginalDecoder::Of(original);
  OriginalDecoder::Pending pending;
  std::u32string out;
  for (const ReadBytes& read : bytes) {
    for (std::uint8_t b = 0; b < read.size; ++b) {
      char32_t c = 0;
      const auto step = decoder.Feed(pending, read.bytes[b], c);
      if (step == OriginalDecoder::Step::kFault) return std::nullopt;
      if (step == OriginalDecoder::Step::kChar) out.push_back(c);
    }
  }
  if (pending.size != 0) return std::nullopt;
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
  return std::string(OriginalName(chain.from)) + " read as " + reading;
}

struct Scored {
  Change change;
  std::size_t first = 0;  // code points of the region
  std::size_t last = 0;
};

// The repairs of one region, with their confidence: the model's odds of
// the repaired text against the text as it stands, times, for each
// character the reading may have made from other bytes, the share of the
// bytes chosen among all that read as a whole.
std::vector<Scored> Score(const std::u32string& cps, const std::vector<std::size_t>& offsets,
                          std::size_t base, char32_t before, char32_t after, std::vector<Segment> segments) {
  const JapaneseModel& model = JapaneseModel::Get();
  std::vector<Scored> out;
  for (Segment& segment : segments) {
    // What stays the same at either end is no part of the change.
    while (segment.first < segment.last && !segment.text.empty() && segment.text.front() == cps[segment.first] &&
           segment.bytes.front().size == 1) {
      segment.text.erase(0, 1);
      segment.bytes.erase(segment.bytes.begin());
      ++segment.first;
    }
    while (segment.first < segment.last && !segment.text.empty() &&
           segment.text.back() == cps[segment.last - 1] && segment.bytes.back().size == 1) {
      segment.text.pop_back();
      segment.bytes.pop_back();
      --segment.last;
    }
    if (segment.first == segment.last) continue;
    const std::u32string_view old(cps.data() + segment.first, segment.last - segment.first);
    const char32_t left = segment.first > 0 ? cps[segment.first - 1] : before;
    const char32_t right = segment.last < cps.size() ? cps[segment.last] : after;
    const int repaired = CostOf(model, left, segment.text, right);
    double confidence = Probability(CostOf(model, left, old, right) - repaired - kPrior);
    const Chain& chain = kChains[static_cast<std::size_t>(segment.chain)];
    const ReadingTable& table = ReadingTable::Of(chain.as);
    bool lossy = false;
    for (std::size_t i = 0; i < old.size(); ++i) {
      const auto choices = table.BytesOf(static_cast<char16_t>(old[i]));
      if (choices.size() < 2) continue;
      // The reading made this character from more than one byte string:
      // weigh the others that also read as whole characters.
      if (old[i] == 0x30FB) lossy = true;
      double others = 0;
      std::vector<ReadBytes> bytes = segment.bytes;
      for (const ReadBytes& choice : choices) {
        if (choice.size == bytes[i].size && choice.endOnly == bytes[i].endOnly &&
            choice.bytes[0] == bytes[i].bytes[0] && choice.bytes[1] == bytes[i].bytes[1]) {
          continue;
        }
        if (choice.endOnly && segment.last != cps.size()) continue;
        bytes[i] = choice;
        const auto text = DecodeOriginal(chain.from, bytes);
        if (text) others += std::exp2(static_cast<double>(repaired - CostOf(model, left, *text, right)) / kQuarterBits);
      }
      confidence /= 1.0 + others;
    }
    Scored scored;
    scored.first = segment.first;
    scored.last = segment.last;
    scored.change.start = base + offsets[segment.first];
    scored.change.end = base + offsets[segment.last];
    scored.change.before = ToUtf16(old);
    scored.change.after = ToUtf16(segment.text);
    scored.change.chain = ChainName(chain, old);
    scored.change.confidence = confidence;
    scored.change.lossy = lossy;
    out.push_back(std::move(scored));
  }
  return out;
}

bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

}  // namespace

bool MayBeGarbled(std::u16string_view text) {
  const Screen& screen = Screen::Get();
  for (const char16_t c : text) {
    if (c >= 0x80 && screen.Suspect(c)) return true;
  }
  return false;
}

Repaired RepairText(std::u16string_view text, const RepairOptions& options) {
  Repaired result;
  const Screen& screen = Screen::Get();
  std::size_t lineStart = 0;
  std::size_t copied = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = lineStart;
    bool suspect = false;
    while (lineEnd < text.size() && !IsLineBreak(text[lineEnd])) {
      suspect = suspect || (text[lineEnd] >= 0x80 && screen.Suspect(text[lineEnd]));
      ++lineEnd;
    }
    for (std::size_t start = lineStart; suspect && start < lineEnd;) {
      std::size_t end = lineEnd;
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
      const std::u32string cps = ToCodePoints(text.substr(start, end - start), &offsets);
      const char32_t before = start > lineStart ? text[start - 1] : 0;
      const char32_t after = end < lineEnd ? text[end] : 0;
      RegionRepair region(cps, before, after, end == lineEnd);
      for (Scored& scored : Score(cps, offsets, start, before, after, region.Run())) {
        if (scored.change.confidence < options.minConfidence) continue;
        result.text.append(text.substr(copied, scored.change.start - copied));
        result.text += scored.change.after;
        copied = scored.change.end;
        result.changes.push_back(std::move(scored.change));
      }
      start = end;
    }
    lineStart = lineEnd + 1;
  }
  result.text.append(text.substr(std::min(copied, text.size())));
  return result;
}

}  // namespace quornel::engine::repair
