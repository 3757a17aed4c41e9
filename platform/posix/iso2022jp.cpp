// ISO-2022-JP as Windows' 50220, 50221 and 50222 have it: JIS X 0208 through
// the 932 table by row-and-cell arithmetic (jis_arithmetic.h), so the text
// maps as Shift_JIS does, with the NEC rows. The three differ only in how
// they write half-width katakana: 50220 as their full-width forms, 50221
// after ESC ( I, 50222 between SO and SI. Each decoder reads all three.
#include <string>

#include "platform/posix/jis_arithmetic.h"
#include "platform/posix/stream_codecs.h"
#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {
namespace {

using codepages::CodePageTable;
using codepages::kUnmapped;

constexpr char kEsc = 0x1B, kSo = 0x0E, kSi = 0x0F;

const CodePageTable& Table932() { return *codepages::FindCodePageTable(932); }

enum class Mode { kAscii, kKanji, kKana };

class Iso2022JpDecoder final : public Decoder {
 public:
  explicit Iso2022JpDecoder(bool strict) : strict_(strict) {}

  // Every byte gives at most one unit, so the output is sized once and
  // written through a pointer. A piece that follows no held-back bytes is
  // read where it lies; only a cut escape sequence or pair is kept.
  bool Feed(std::string_view bytes, bool last, std::u16string& out) override {
    std::string_view text = bytes;
    if (!pending_.empty()) {
      pending_.append(bytes);
      text = pending_;
    }
    const std::size_t base = out.size();
    out.resize(base + text.size());
    char16_t* const first = out.data() + base;
    char16_t* w = first;
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool ok = true;
    while (i < n) {
      if (mode_ == Mode::kKanji && !shifted_) {
        // The run of pairs that makes up most Japanese text.
        while (i + 1 < n && IsJisByte(p[i]) && IsJisByte(p[i + 1])) {
          const std::uint16_t sjis = JisToSjis({p[i], p[i + 1]});
          const char16_t u = table_.DecodePair(static_cast<std::uint8_t>(sjis >> 8),
                                               static_cast<std::uint8_t>(sjis));
          if (u == kUnmapped) break;
          *w++ = u;
          i += 2;
        }
        if (i == n) break;
      }
      const std::uint8_t b = p[i];
      if (b == kEsc) {
        int take = Escape(text.substr(i));
        if (take == 0) {
          if (!last) break;  // the piece ends inside the escape sequence
          take = -1;
        }
        if (take < 0) {
          // Not one of ours (JIS X 0212's ESC $ ( D among them): the ESC
          // stands for itself and what follows is read as text.
          if (strict_) {
            ok = false;
            break;
          }
          *w++ = u'\x1B';
          ++i;
          continue;
        }
        i += static_cast<std::size_t>(take);
      } else if (b == kSo) {
        shifted_ = true;
        ++i;
      } else if (b == kSi) {
        shifted_ = false;
        ++i;
      } else if (b < 0x21 || b == 0x7F) {
        *w++ = b;  // controls and the space in every mode
        ++i;
      } else if (b >= 0x80) {
        if (!Bad(w)) {
          ok = false;
          break;
        }
        ++i;
      } else if (shifted_ || mode_ == Mode::kKana) {
        if (b <= 0x5F) {
          *w++ = static_cast<char16_t>(0xFF61 + (b - 0x21));
        } else if (!Bad(w)) {
          ok = false;
          break;
        }
        ++i;
      } else if (mode_ == Mode::kKanji) {
        if (i + 1 == n && !last) break;  // the first byte of a pair waits for the second
        const std::uint8_t cell = i + 1 < n ? p[i + 1] : 0;
        if (!IsJisByte(cell)) {
          if (!Bad(w)) {
            ok = false;
            break;
          }
          ++i;  // the byte after it is read anew
          continue;
        }
        const std::uint16_t sjis = JisToSjis({b, cell});
        const char16_t u = table_.DecodePair(static_cast<std::uint8_t>(sjis >> 8),
                                             static_cast<std::uint8_t>(sjis));
        if (u != kUnmapped) {
          *w++ = u;
        } else if (!Bad(w)) {
          ok = false;
          break;
        }
        i += 2;
      } else {
        // ASCII, and JIS-Roman read as ASCII: 932 reads 5C and 7E as \ and ~.
        *w++ = b;
        ++i;
      }
    }
    out.resize(base + static_cast<std::size_t>(w - first));
    if (!ok) return false;
    if (text.data() == pending_.data()) {
      pending_.erase(0, i);
    } else {
      pending_.assign(text.substr(i));
    }
    return true;
  }
  std::size_t Held() const override { return pending_.size(); }

 private:
  // How many bytes the escape sequence at the start of what is left takes:
  // 0 when the piece ends before it can be told, -1 when it is none we know.
  int Escape(std::string_view rest) {
    static constexpr struct {
      const char* bytes;
      Mode mode;
    } kKnown[] = {{"\x1B(B", Mode::kAscii}, {"\x1B(J", Mode::kAscii}, {"\x1B(I", Mode::kKana},
                  {"\x1B$B", Mode::kKanji}, {"\x1B$@", Mode::kKanji}};
    const std::size_t have = rest.size();
    const std::string_view got = rest.substr(0, 3);
    bool prefix = false;
    for (const auto& known : kKnown) {
      const std::string_view seq(known.bytes, 3);
      if (got == seq) {
        mode_ = known.mode;
        return 3;
      }
      if (have < 3 && seq.substr(0, have) == got) prefix = true;
    }
    return prefix ? 0 : -1;
  }

  // A sequence that does not decode: fails the strict decoder, otherwise
  // gives 932's default unit (U+30FB), as a bad pair of 932 does.
  bool Bad(char16_t*& w) const {
    if (strict_) return false;
    *w++ = table_.unicodeDefault;
    return true;
  }

  static constexpr bool IsJisByte(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

  const CodePageTable& table_ = Table932();
  bool strict_;
  Mode mode_ = Mode::kAscii;
  bool shifted_ = false;
  std::string pending_;
};

// The full-width katakana 50220 writes for half-width FF61-FF9F (each on its
// own: ｶﾞ becomes カ゛, two characters, as the sound marks are separate
// characters in JIS X 0208).
constexpr char16_t kFullWidthKana[63] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜'};

class Iso2022JpEncoder final : public Encoder {
 public:
  Iso2022JpEncoder(UINT codePage, LPCSTR defaultChar) : codePage_(codePage) {
    // The caller's default character is given in 932 bytes.
    if (defaultChar != nullptr) {
      const auto first = static_cast<std::uint8_t>(defaultChar[0]);
      const CodePageTable& t = Table932();
      const char16_t u = t.leadRow[first] != 0 && defaultChar[1] != 0
                             ? t.DecodePair(first, static_cast<std::uint8_t>(defaultChar[1]))
                             : t.DecodeSingle(first);
      if (u != kUnmapped && Mapping(u).kind != Kind::kNone) default_ = u;
    }
  }

  bool Feed(std::u16string_view units, bool last, std::string& out) override {
    for (const char16_t u : units) {
      Mapped m = Mapping(u);
      if (m.kind == Kind::kNone) {
        used_default_ = true;
        m = Mapping(default_);
      }
      Write(m, out);
    }
    if (last) {
      if (shifted_) out.push_back(kSi);
      shifted_ = false;
      Switch(Mode::kAscii, out);
    }
    return true;
  }

  bool UsedDefault() const override { return used_default_; }

 private:
  enum class Kind { kNone, kAscii, kKana, kKanji };
  struct Mapped {
    Kind kind;
    std::uint16_t code;  // the ASCII byte, the kana byte 21-5F, or row << 8 | cell
  };

  Mapped Mapping(char16_t u) const {
    const std::uint16_t bytes = Table932().Encode(u);
    if (bytes < 0x80) return {Kind::kAscii, bytes};  // ASCII and best fits to it
    if (bytes >= 0xA1 && bytes <= 0xDF) {
      if (codePage_ == 50220) return Mapping(kFullWidthKana[bytes - 0xA1]);
      return {Kind::kKana, static_cast<std::uint16_t>(bytes - 0x80)};
    }
    if (const std::uint16_t jis = JisFor932().code[u]; jis != 0) return {Kind::kKanji, jis};
    return {Kind::kNone, 0};
  }

  void Switch(Mode mode, std::string& out) {
    if (mode_ == mode) return;
    mode_ = mode;
    out += mode == Mode::kAscii ? "\x1B(B" : mode == Mode::kKana ? "\x1B(I" : "\x1B$B";
  }

  void Write(const Mapped& m, std::string& out) {
    if (m.kind == Kind::kKana && codePage_ == 50222) {
      if (!shifted_) {
        Switch(Mode::kAscii, out);  // SO shifts from ASCII, not from kanji
        out.push_back(kSo);
        shifted_ = true;
      }
      out.push_back(static_cast<char>(m.code));
      return;
    }
    if (shifted_) {
      out.push_back(kSi);
      shifted_ = false;
    }
    switch (m.kind) {
      case Kind::kKana:
        Switch(Mode::kKana, out);
        out.push_back(static_cast<char>(m.code));
        break;
      case Kind::kKanji:
        Switch(Mode::kKanji, out);
        out.push_back(static_cast<char>(m.code >> 8));
        out.push_back(static_cast<char>(m.code & 0xFF));
        break;
      default:
        Switch(Mode::kAscii, out);
        out.push_back(static_cast<char>(m.code));
        break;
    }
  }

  UINT codePage_;
  char16_t default_ = u'?';
  Mode mode_ = Mode::kAscii;
  bool shifted_ = false;
  bool used_default_ = false;
};

}  // namespace

std::unique_ptr<Decoder> MakeIso2022JpDecoder(UINT, bool strict) {
  return std::make_unique<Iso2022JpDecoder>(strict);
}

std::unique_ptr<Encoder> MakeIso2022JpEncoder(UINT codePage, LPCSTR defaultChar) {
  return std::make_unique<Iso2022JpEncoder>(codePage, defaultChar);
}

}  // namespace quornel::platform::detail
