#include "engine/check/code_point_probes.h"

#include "platform/convert.h"
#include "platform/winapi.h"

namespace quornel::engine {
namespace {

constexpr char32_t kFirstSupplementary = 0x10000;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void AppendCodePoint(char32_t c, std::u16string& out) {
  if (c >= kFirstSupplementary) {
    out += static_cast<char16_t>(0xD800 + ((c - kFirstSupplementary) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((c - kFirstSupplementary) & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// Whether `bytes` is `piece` once or more: the default character written for
// each unit of a character the code page lacks.
bool OnlyCopiesOf(std::string_view bytes, std::string_view piece) {
  if (piece.empty() || bytes.empty() || bytes.size() % piece.size() != 0) return false;
  for (std::size_t at = 0; at < bytes.size(); at += piece.size()) {
    if (bytes.substr(at, piece.size()) != piece) return false;
  }
  return true;
}

// `text` in `codePage`, in one call where two bytes a unit are room enough,
// as they are for a byte table; else in the usual two steps.
bool Encode(std::uint32_t codePage, std::u16string_view text, std::string& out) {
  out.resize(text.size() * 2);
  const int written = platform::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                                    out.data(), static_cast<int>(out.size()), nullptr, nullptr);
  if (written > 0) {
    out.resize(static_cast<std::size_t>(written));
    return true;
  }
  out.clear();
  return platform::AppendWideAsMultiByte(codePage, text, out);
}

// `bytes` decoded from `codePage` likewise: a byte table writes at most one
// unit a byte.
bool Decode(std::uint32_t codePage, std::string_view bytes, std::u16string& out) {
  out.resize(bytes.size());
  const int written = platform::MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                    out.data(), static_cast<int>(out.size()));
  if (written > 0) {
    out.resize(static_cast<std::size_t>(written));
    return true;
  }
  out.clear();
  return platform::AppendMultiByteAsWide(codePage, bytes, out);
}

// The supplementary code point `back` is alone, or 0.
char32_t SupplementaryIn(std::u16string_view back) {
  if (back.size() != 2 || !IsHigh(back[0]) || !IsLow(back[1])) return 0;
  return kFirstSupplementary + ((char32_t{back[0]} - 0xD800) << 10) + (back[1] - 0xDC00);
}

}  // namespace

void AskedCodePoints::Add(char32_t c) {
  points.push_back(c);
  AppendCodePoint(c, separated);
  separated += u'\n';
}

AskedCodePoints EveryAskableCodePoint() {
  AskedCodePoints asked;
  asked.points.reserve(kCodePointCount);
  asked.separated.reserve(kCodePointCount * 3);
  for (char32_t c = 1; c < kCodePointCount; ++c) {
    if (Askable(c)) asked.Add(c);
  }
  return asked;
}

bool IsItself(std::u16string_view piece, char32_t c) {
  if (c < kFirstSupplementary) return piece.size() == 1 && piece[0] == c;
  return piece.size() == 2 && piece[0] == 0xD800 + ((c - kFirstSupplementary) >> 10) &&
         piece[1] == 0xDC00 + ((c - kFirstSupplementary) & 0x3FF);
}

TripResult EachChangedByCodePage(std::uint32_t codePage, const AskedCodePoints& asked,
                                 const std::function<void(const CodePageTrip&)>& each) {
  std::string bytes;
  std::string question;
  std::u16string back;
  if (!platform::AppendWideAsMultiByte(codePage, asked.separated, bytes) ||
      !platform::AppendWideAsMultiByte(codePage, u"?", question) ||
      !platform::AppendMultiByteAsWide(codePage, bytes, back)) {
    return TripResult::kRefused;
  }
  PieceWalk<char> there(bytes);
  PieceWalk<char16_t> returned(back);
  std::string_view ansi;
  std::u16string_view piece;
  for (const char32_t c : asked.points) {
    if (!there.Next(ansi) || !returned.Next(piece)) return TripResult::kLineFeedsLost;
    if (!IsItself(piece, c)) each({c, c, piece, OnlyCopiesOf(ansi, question)});
  }
  return there.AtEnd() && returned.AtEnd() ? TripResult::kDone : TripResult::kLineFeedsLost;
}

// A code page of one or two bytes a character is, here, a byte table over
// UTF-16 units (platform/posix/table_codec.h): it writes each unit as one
// character on its own, the halves of a pair included, and reads each
// character back the same wherever it stands. So
// - a unit's trip depends on its one or two bytes alone: most of the Basic
//   Multilingual Plane comes out as the one default character, and each
//   distinct character written is decoded once instead of once per unit;
// - when every lead surrogate comes out as the same bytes, and every trail
//   surrogate too, every pair comes out as the same bytes, and U+10000's
//   trip is every supplementary code point's.
// What breaks these premises (a piece of other length, surrogates written
// differently) sends the code page to the reference before anything is
// reported.
std::optional<TripResult> EachChangedByByteTable(std::uint32_t codePage,
                                                 const std::function<void(const CodePageTrip&)>& each) {
  platform::CPINFO info{};
  if (!platform::GetCPInfo(codePage, &info) || info.MaxCharSize > 2) return std::nullopt;

  // The plane, then each surrogate alone, then U+10000, a line each.
  constexpr std::size_t kSurrogates = 0x800;
  std::u16string text(2 * 0x10000, u'\0');
  char16_t* out = text.data();
  std::size_t planeUnits = 0;
  for (char32_t c = 1; c < kFirstSupplementary; ++c) {
    if (!Askable(c)) continue;
    *out++ = static_cast<char16_t>(c);
    *out++ = u'\n';
    ++planeUnits;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  for (char32_t u = 0xD800; u <= 0xDFFF; ++u) {
    text += static_cast<char16_t>(u);
    text += u'\n';
  }
  AppendCodePoint(kFirstSupplementary, text);
  text += u'\n';

  std::string bytes;
  std::string question;
  if (!Encode(codePage, text, bytes) || !platform::AppendWideAsMultiByte(codePage, u"?", question)) {
    return TripResult::kRefused;
  }
  PieceWalk<char> there(bytes);
  std::string_view piece;
  // Which distinct character each unit of the plane came out as, found by
  // the character as a number: a one-byte character is below 0x100, a
  // two-byte one above (one with a lead byte 0 is left to the reference).
  constexpr std::uint16_t kNone = 0xFFFF;
  std::vector<std::uint16_t> slotOfUnit(planeUnits);
  std::vector<std::uint16_t> slotOfCharacter(0x10000, kNone);
  std::vector<bool> slotDefaultOnly;
  std::string distinct;
  for (std::size_t i = 0; i < planeUnits; ++i) {
    if (!there.Next(piece)) return TripResult::kLineFeedsLost;
    const auto byte = [&piece](std::size_t k) { return static_cast<std::uint8_t>(piece[k]); };
    std::uint16_t character;
    if (piece.size() == 1) {
      character = byte(0);
    } else if (piece.size() == 2 && byte(0) != 0) {
      character = static_cast<std::uint16_t>(byte(0) << 8 | byte(1));
    } else {
      return std::nullopt;
    }
    std::uint16_t& slot = slotOfCharacter[character];
    if (slot == kNone) {
      slot = static_cast<std::uint16_t>(slotDefaultOnly.size());
      slotDefaultOnly.push_back(OnlyCopiesOf(piece, question));
      distinct.append(piece).push_back('\n');
    }
    slotOfUnit[i] = slot;
  }
  std::string_view lead, trail;
  for (std::size_t k = 0; k < kSurrogates; ++k) {
    if (!there.Next(piece)) return TripResult::kLineFeedsLost;
    std::string_view& first = k < kSurrogates / 2 ? lead : trail;
    if (k % (kSurrogates / 2) == 0) {
      first = piece;
    } else if (piece != first) {
      return std::nullopt;
    }
  }
  std::string_view supplementary;
  if (!there.Next(supplementary) || !there.AtEnd()) return TripResult::kLineFeedsLost;
  distinct.append(supplementary).push_back('\n');

  std::u16string decoded;
  if (!Decode(codePage, distinct, decoded)) return TripResult::kRefused;
  std::vector<std::u16string_view> backs;
  backs.reserve(slotDefaultOnly.size() + 1);
  PieceWalk<char16_t> returned(decoded);
  std::u16string_view back;
  while (returned.Next(back)) backs.push_back(back);
  if (!returned.AtEnd() || backs.size() != slotDefaultOnly.size() + 1) return TripResult::kLineFeedsLost;

  // Neighbours that came out as the same character go as one stretch.
  CodePageTrip stretch;
  std::size_t stretchSlot = kNone;
  const auto flush = [&] {
    if (stretchSlot != kNone) each(stretch);
    stretchSlot = kNone;
  };
  std::size_t i = 0;
  for (char32_t c = 1; c < kFirstSupplementary; ++c) {
    if (!Askable(c)) continue;
    const std::size_t slot = slotOfUnit[i++];
    const std::u16string_view unitBack = backs[slot];
    if (unitBack.size() == 1 && unitBack[0] == c) continue;
    if (slot == stretchSlot && c == stretch.last + 1) {
      stretch.last = c;
      continue;
    }
    flush();
    stretch = {c, c, unitBack, slotDefaultOnly[slot]};
    stretchSlot = slot;
  }
  flush();
  // Every supplementary code point comes back as the same text: changed,
  // but for the one code point that text may be.
  const std::u16string_view planesBack = backs.back();
  const bool planesDefault = OnlyCopiesOf(supplementary, question);
  const char32_t kept = SupplementaryIn(planesBack);
  if (kept != kFirstSupplementary) {
    each({kFirstSupplementary, kept != 0 ? kept - 1 : kCodePointCount - 1, planesBack, planesDefault});
  }
  if (kept != 0 && kept + 1 < kCodePointCount) each({kept + 1, kCodePointCount - 1, planesBack, planesDefault});
  return TripResult::kDone;
}

}  // namespace quornel::engine
