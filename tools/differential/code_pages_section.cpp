// The code page conversions: TextUnits' own entries (UTF16ToAnsi,
// AnsiToUTF16 and the routines built on them, the multi-language conversion
// service) and, for MB_ERR_INVALID_CHARS, which no TextUnits entry takes,
// the platform layer's MultiByteToWideChar that they all stand on.
#include <functional>
#include <iterator>
#include <string>

#include "platform/winapi.h"
#include "textunits/TextUnits.h"
#include "tools/differential/sections.h"

namespace pf = quornel::platform;

namespace differential {
namespace {

// The code pages the Linux platform layer knows (its vendor tables, the
// tables it builds at run time, UTF-8 and the stateful converters). Each
// build runs those its own GetCPInfo accepts; the comparison keeps the ones
// both accept.
constexpr std::uint32_t kCandidates[] = {
    874,   932,   936,   949,   950,   1250,  1251,  1252,  1253,  1254,  1255,  1256,
    1257,  1258,  1361,  437,   850,   852,   866,   20127, 20866, 20932, 21866, 28591,
    28592, 28593, 28594, 28595, 28596, 28597, 28598, 28599, 28603, 28605, 50220, 50221,
    50222, 51932, 51949, 52936, 54936, 65000, 65001};

// Code pages whose characters take more than one byte, by their standards
// (not by what either build reports, so both builds sweep the same inputs).
bool SweepsPairs(std::uint32_t cp) {
  switch (cp) {
    case 932: case 936: case 949: case 950: case 1361: case 20932: case 51932: case 51949:
    case 54936: case 65001:
      return true;
    default:
      return false;
  }
}

std::string Key(std::uint32_t cp) { return "cp=" + std::to_string(cp); }

std::string Failure(pf::DWORD error) { return "!" + std::to_string(error); }

// One decoding of `bytes` by each entry, as a token.
std::string ByAnsiToUTF16(std::uint32_t cp, const std::string& bytes) {
  return UnitsHex(AnsiToUTF16(ByteString(bytes, static_cast<std::uint16_t>(cp)), cp));
}

std::string ByMultiByteToWideChar(std::uint32_t cp, pf::DWORD flags, const std::string& bytes) {
  char16_t buffer[64];
  pf::SetLastError(0);
  const int n = pf::MultiByteToWideChar(cp, flags, bytes.data(), static_cast<int>(bytes.size()),
                                        buffer, 64);
  if (n <= 0) return Failure(pf::GetLastError());
  return UnitsHex(std::u16string_view(buffer, static_cast<std::size_t>(n)));
}

std::string ByService(std::uint32_t cp, const std::string& bytes) {
  WideString result;
  if (!ConvertMultiByteToUnicode(cp, ByteString(bytes, static_cast<std::uint16_t>(cp)), result)) {
    return "!F";
  }
  return UnitsHex(result);
}

struct Decoder {
  const char* entry;
  std::function<std::string(std::uint32_t, const std::string&)> decode;
};

const std::vector<Decoder>& Decoders() {
  static const std::vector<Decoder> decoders = {
      {"AnsiToUTF16", ByAnsiToUTF16},
      {"MultiByteToWideChar.0",
       [](std::uint32_t cp, const std::string& b) { return ByMultiByteToWideChar(cp, 0, b); }},
      {"MultiByteToWideChar.MB_ERR_INVALID_CHARS",
       [](std::uint32_t cp, const std::string& b) {
         return ByMultiByteToWideChar(cp, pf::MB_ERR_INVALID_CHARS, b);
       }},
      {"ConvertMultiByteToUnicode", ByService},
  };
  return decoders;
}

// Every decoder on a block of byte sequences: `prefix` then each of 256
// final bytes.
void DecodeBlock(std::uint32_t cp, const std::string& prefix, Records& out) {
  for (const Decoder& decoder : Decoders()) {
    std::vector<std::string> tokens;
    for (int last = 0; last < 0x100; ++last) {
      tokens.push_back(decoder.decode(cp, prefix + static_cast<char>(last)));
    }
    out.PutBlock(std::string("decode.") + decoder.entry,
                 Key(cp) + " prefix=" + (prefix.empty() ? "-" : BytesHex(prefix)), tokens);
  }
}

void DecodeList(std::uint32_t cp, const std::string& name, const std::vector<std::string>& inputs,
                Records& out) {
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string key = Key(cp) + " " + name + "=" + std::to_string(i + 1) + ":" + BytesHex(inputs[i]);
    for (const Decoder& decoder : Decoders()) {
      out.Put(std::string("decode.") + decoder.entry, key, decoder.decode(cp, inputs[i]));
    }
    const ByteString s(inputs[i], static_cast<std::uint16_t>(cp));
    out.Put("decode.AnsiToUTF8", key, BytesHex(AnsiToUTF8(s, cp).bytes()));
    std::vector<std::int64_t> codePoints;
    for (const std::uint32_t c : AnsiToUTF32(s, cp)) codePoints.push_back(c);
    out.Put("decode.AnsiToUTF32", key, Joined(codePoints));
  }
}

// Byte sequences a decoder must refuse or replace, by the kind of code page.
std::vector<std::string> IllFormedBytes(std::uint32_t cp) {
  using namespace std::string_literals;
  switch (cp) {
    case 65001:
      return {"\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF",
              "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFE", "\xFF",
              "\xC3", "\xE3\x81", "\xE3\x81\x41", "\x80", "\xBF", "\xF0\x9F\x98", "a\xC3",
              "\xEF\xBB\xBF" "a", "\xC3\xA9\xFF\xE3\x81", "\xED\xA0\xBD\xED\xB8\x80"};
    case 65000:
      return {"+MEswmQ-", "+", "+-", "+AGE", "+AGEA-", "+2D3eAA-", "+2D0-", "+3gA-",
              "+ZeVnLIqe-", "a+b", "+!", "+AGE!", "~", "\\", "\x80", "+/v8-", "+AAA-",
              "+AGEAYgBj", "+AG", "+AGE-+AGI-"};
    case 50220:
    case 50221:
    case 50222:
      return {"\x1B$B\x30\x21\x1B(B", "\x1B$B\x21\x41\x1B(B", "\x1B$B\x21\x5D\x1B(B",
              "\x1B$B\x30", "\x1B$Bab\x1B(J\x5C\x7E\x1B(B", "\x1B(I\x31\x1B(B", "\x0E\x31\x0F",
              "\x1B$@\x30\x21", "\x1B$(D\x30\x21\x1B(B", "\x1B", "\x1B$", "\x1B$B\x7F\x21",
              "\x1B$B\x21\x7F", "\xB1", "\x80", "\x1B$B\x2D\x21\x1B(B", "\x1B$B\x7A\x21\x1B(B",
              "\x1B(B\x1B$B\x22\x2E", "a\x1B$B"};
    case 52936:
      return {"~{<:Ky2;S{#,NpJ)l6HK!#~}", "~~", "~\n", "~{", "~{\x21", "~x", "~}",
              "~{\x21\x21~}", "~{\x80\x80~}", "\xB0\xA1"};
    case 54936:
      return {"\x81\x30\x81\x30", "\x81\x30", "\x81\x30\x81", "\x84\x31\xA4\x39",
              "\x84\x31\xA5\x30", "\x90\x30\x81\x30", "\xE3\x32\x9A\x35", "\xE3\x32\x9A\x36",
              "\xFE\x39\xFE\x39", "\x80", "\xFF", "\x81\x39\xEE\x39", "\x81\x7F"};
    default:
      break;
  }
  if (!SweepsPairs(cp)) return {};
  // Double-byte code pages: a lead byte cut off, or followed by a zero byte
  // or a byte no table allows after it.
  return {"\x81", "a\x81", "\x81\0"s, "\x81\x7F", "\x81\xFF", "\x8E", "\x8E\x20", "\x8F\xA1",
          "\x8F\xA1\xA1", "\xA1", "\xFE", "\xFE\xFE", "\xFD\xFE", "\x80\x80", "\xA0\xA0",
          "\x85\x40", "\xF0\x40", "\xFC\xFC"};
}

void RunDecoders(std::uint32_t cp, Records& out) {
  DecodeBlock(cp, "", out);
  if (SweepsPairs(cp)) {
    for (int lead = 0x80; lead < 0x100; ++lead) DecodeBlock(cp, std::string(1, static_cast<char>(lead)), out);
  }
  if (cp == 65001) {
    // Three- and four-byte forms: each lead with every continuation byte,
    // then every last byte.
    for (int lead = 0xE0; lead <= 0xEF; ++lead)
      for (int second = 0x80; second <= 0xBF; ++second)
        DecodeBlock(cp, {static_cast<char>(lead), static_cast<char>(second)}, out);
    for (int lead = 0xF0; lead <= 0xF4; ++lead)
      for (int second = 0x80; second <= 0xBF; ++second)
        DecodeBlock(cp, {static_cast<char>(lead), static_cast<char>(second), '\x80'}, out);
  }
  if (cp == 20932 || cp == 51932) {
    // The three-byte form of EUC-JP (JIS X 0212 behind 8F).
    for (int second = 0xA1; second <= 0xFE; ++second)
      DecodeBlock(cp, {'\x8F', static_cast<char>(second)}, out);
  }
  if (cp == 54936) {
    // The four-byte form of the two-byte-only part: every second and fourth
    // digit behind the first lead bytes.
    for (int first = 0x81; first <= 0x84; ++first)
      for (int second = 0x30; second <= 0x39; ++second)
        for (int third = 0x81; third <= 0xFE; third += 5)
          DecodeBlock(cp, {static_cast<char>(first), static_cast<char>(second), static_cast<char>(third)}, out);
  }
  DecodeList(cp, "ill-formed", IllFormedBytes(cp), out);
  DecodeList(cp, "bytes", ByteCorpus(cp), out);
}

// Every BMP unit alone, through UTF16ToAnsi and the conversion service.
void RunEncoders(std::uint32_t cp, Records& out) {
  for (std::uint32_t block = 0; block < 0x100; ++block) {
    std::vector<std::string> ansi;
    std::vector<std::string> service;
    for (std::uint32_t low = 0; low < 0x100; ++low) {
      const std::u16string unit(1, static_cast<char16_t>(block << 8 | low));
      ansi.push_back(BytesHex(UTF16ToAnsi(unit, cp).bytes()));
      ByteString bytes;
      service.push_back(ConvertUnicodeToMultiByte(cp, unit, bytes) ? BytesHex(bytes.bytes()) : "!F");
    }
    const std::string key = Key(cp) + " block=" + Hex(block, 2);
    out.PutBlock("encode.UTF16ToAnsi", key, ansi);
    out.PutBlock("encode.ConvertUnicodeToMultiByte", key, service);
  }
}

// The corpus lines whole, through every encoding entry: UTF-16, code points
// (as the text has them, lone surrogates included) and loose UTF-8.
void RunLineEncoders(std::uint32_t cp, const std::vector<CorpusLine>& corpus, Records& out) {
  for (const CorpusLine& line : corpus) {
    const std::string key = Key(cp) + " line=" + line.name;
    out.Put("encode.UTF16ToAnsi", key, BytesHex(UTF16ToAnsi(line.text, cp).bytes()));
    ByteString bytes;
    out.Put("encode.ConvertUnicodeToMultiByte", key,
            ConvertUnicodeToMultiByte(cp, line.text, bytes) ? BytesHex(bytes.bytes()) : "!F");
    UCS4String codePoints;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      std::uint32_t c = line.text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.text.size() && line.text[i + 1] >= 0xDC00 &&
          line.text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (line.text[++i] - 0xDC00);
      }
      codePoints.push_back(c);
    }
    codePoints.push_back(0);
    out.Put("encode.UTF32ToAnsi", key, BytesHex(UTF32ToAnsi(codePoints, cp).bytes()));
    const ByteString utf8(EncodeUtf8Loosely(line.text), 65001);
    out.Put("encode.UTF8ToAnsi", key, BytesHex(UTF8ToAnsi(utf8, cp).bytes()));
  }
}

// Pairs of code pages for the service's byte-to-byte conversion.
constexpr std::uint32_t kStringPairs[][2] = {
    {932, 65001}, {65001, 932}, {932, 51932}, {51932, 932}, {932, 50220}, {50220, 932},
    {20932, 932}, {1252, 65001}, {65001, 1252}, {949, 65001}, {936, 52936}, {65000, 932}};

}  // namespace

void RunCodePages(const std::vector<CorpusLine>& corpus, Records& out) {
  std::vector<std::uint32_t> valid;
  for (const std::uint32_t cp : kCandidates) {
    pf::CPINFO info{};
    const bool ok = pf::GetCPInfo(cp, &info) != 0;
    out.Put("valid", Key(cp), ok ? "yes" : "no");
    if (ok) valid.push_back(cp);
  }
  for (const std::uint32_t cp : valid) {
    pf::CPINFO info{};
    (void)pf::GetCPInfo(cp, &info);
    out.Put("GetCPInfo", Key(cp),
            "max=" + std::to_string(info.MaxCharSize) + " default=" +
                BytesHex(std::string(reinterpret_cast<const char*>(info.DefaultChar), 2)) +
                " lead=" + BytesHex(std::string(reinterpret_cast<const char*>(info.LeadByte), 12)));
    const TLeadBytes lead = TuGetLeadBytes(cp);
    out.Put("TuGetLeadBytes", Key(cp),
            BytesHex(std::string(reinterpret_cast<const char*>(lead.Bits), sizeof lead.Bits)));
    out.Put("UTF16ToAnsi.tag", Key(cp), std::to_string(UTF16ToAnsi(u"A", cp).tag()));
    RunEncoders(cp, out);
    const std::u16string illFormed[] = {
        u"\xD800", u"\xDBFF", u"\xDC00", u"\xDFFF", u"a\xD800", u"\xD800" u"a", u"\xDC00\xD800",
        u"\xD800\xD800", u"\xD83D\xDE00", u"\xD83D\xDE00\xDE00", u"\xD83D\x3042", u"\xD842\xDF9F",
        u"\xFFFE\xFFFF", u"\xD869\xDEB2", u"\x304B\x3099", u"\x30AB\x309A", u"e\x0301"};
    for (std::size_t i = 0; i < std::size(illFormed); ++i) {
      const std::string key = Key(cp) + " utf16=" + std::to_string(i + 1) + ":" + UnitsHex(illFormed[i]);
      out.Put("encode.UTF16ToAnsi", key, BytesHex(UTF16ToAnsi(illFormed[i], cp).bytes()));
      ByteString bytes;
      out.Put("encode.ConvertUnicodeToMultiByte", key,
              ConvertUnicodeToMultiByte(cp, illFormed[i], bytes) ? BytesHex(bytes.bytes()) : "!F");
    }
    RunLineEncoders(cp, corpus, out);
    RunDecoders(cp, out);
  }
  for (const auto& pair : kStringPairs) {
    const auto isValid = [&](std::uint32_t cp) {
      for (const std::uint32_t v : valid) if (v == cp) return true;
      return false;
    };
    if (!isValid(pair[0]) || !isValid(pair[1])) continue;
    std::vector<std::string> inputs = ByteCorpus(pair[0]);
    for (const std::string& bytes : IllFormedBytes(pair[0])) inputs.push_back(bytes);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      ByteString result;
      const bool ok = ConvertString(pair[0], pair[1],
                                    ByteString(inputs[i], static_cast<std::uint16_t>(pair[0])), result);
      out.Put("ConvertString",
              Key(pair[0]) + " to=" + std::to_string(pair[1]) + " input=" + std::to_string(i + 1) +
                  ":" + BytesHex(inputs[i]),
              ok ? BytesHex(result.bytes()) : "!F");
    }
  }
}

}  // namespace differential
