// Text in and out of the filters: decoding bytes to UTF-16 and encoding the
// filtered text for output, a piece at a time, with errors that name the
// byte offset.
//
// The Decoder's calls are in decoder.cpp, its reading of each encoding in
// utf8_decoder.cpp, utf16_decoder.cpp and code_page_decoder.cpp; the
// Encoder is in encoder.cpp, its count of substitutes in substitutes.cpp;
// the UTF-16 block loops both use in utf16_units.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quornel::platform {
class Decoder;
class Encoder;
}  // namespace quornel::platform

namespace quornel::engine {

// Ansi is the emulated ANSI code page, CodePage any other code page the
// platform converts; both go through the platform's stream converters.
enum class Encoding { Utf8, Utf16, Utf16LE, Utf16BE, Ansi, CodePage };

// "utf-8", "utf-16", "utf-16le", "utf-16be", "ansi" (case-insensitive).
std::optional<Encoding> ParseEncoding(std::string_view name);

// Streams bytes in, UTF-16 out. UTF-16 input with a byte order mark follows
// it (the mark is dropped); without one it is little-endian. Input the
// protocol cannot carry is refused: ill-formed UTF-8 or UTF-16, bytes the
// code page does not decode, and U+0000, which would end the
// zero-terminated text early (unless `allowNul`: a front end that hands the
// text to no filter reads U+0000 as any other character).
class Decoder {
 public:
  // `codePage` is the code page of Ansi and CodePage.
  Decoder(Encoding encoding, std::uint32_t codePage, bool allowNul = false);
  ~Decoder();

  // Where the input failed: the bytes [start, end) of the whole input (a
  // sequence that is not one, cut short at the end, a lone surrogate, a
  // NUL), and why, without the offset ("ill-formed UTF-8").
  struct Fault {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::string reason;
  };

  // Appends what `bytes` completes to `out`. False with a message naming the
  // byte offset on bad input; the decoder is then done.
  [[nodiscard]] bool Feed(std::string_view bytes, std::u16string& out, std::string& error);
  // The end of the input: false if it stops in the middle of a character.
  [[nodiscard]] bool Finish(std::u16string& out, std::string& error);
  // The same, writing from buffer[size] on and advancing `size`; the buffer
  // only grows, so one reused from block to block is never cleared.
  [[nodiscard]] bool FeedInto(std::string_view bytes, std::u16string& buffer, std::size_t& size,
                              std::string& error);
  [[nodiscard]] bool FinishInto(std::u16string& buffer, std::size_t& size, std::string& error);
  // The failure the last false came with.
  [[nodiscard]] const Fault& LastFault() const { return fault_; }
  // The next bytes fed are those at input offset `offset` (a caller that
  // passes the rest through itself), for the offsets of the messages: for
  // UTF-8 and UTF-16 holding no incomplete character, for a code page
  // before it has read anything.
  void SkipTo(std::uint64_t offset) { offset_ = replayOffset_ = restOffset_ = offset; }

 private:
  // Records the failure and writes its message ("reason at byte offset N").
  bool Fail(std::string reason, std::uint64_t start, std::uint64_t end, std::string& error);
  std::string_view TakePending(std::string_view bytes, std::string& joined);
  bool FeedUtf8(std::string_view bytes, std::u16string& out, std::size_t& size, std::string& error);
  bool FeedUtf16(std::string_view bytes, std::u16string& out, std::size_t& size,
                 std::string& error);
  bool FeedCodePage(std::string_view bytes, bool last, std::u16string& out, std::size_t& size,
                    std::string& error);
  bool FeedCodePageAppending(std::string_view bytes, bool last, std::u16string& out,
                             std::string& error);
  bool LocateCodePageError(bool last, std::uint64_t callStart, std::u16string& out,
                           std::string& error);

  Encoding encoding_;
  std::uint32_t codePage_;
  bool allowNul_ = false;
  Fault fault_;
  std::string pending_;        // bytes of an incomplete character
  std::uint64_t offset_ = 0;   // input offset of pending_[0]
  bool started_ = false;       // the byte order mark has been looked for
  bool bigEndian_ = false;
  char16_t highSurrogate_ = 0; // UTF-16: a high half waiting for its partner
  std::uint64_t highOffset_ = 0;
  // Code pages: the converter, and a second one that trails it so that a
  // failure can be replayed byte by byte from a known state (see
  // LocateCodePageError). replay_ holds the bytes the second one has not
  // had yet, which begin at replayOffset_.
  std::unique_ptr<platform::Decoder> page_;
  std::unique_ptr<platform::Decoder> locator_;
  std::string replay_;
  std::uint64_t replayOffset_ = 0;
  std::uint64_t restOffset_ = 0;  // where the locator last stood between characters
  std::u16string scratch_;
};

// UTF-16 in, bytes out. UTF-8 cannot carry an unpaired surrogate, which a
// filter may leave (filter 9 replaces the halves of a pair one by one), so
// encoding one fails with a message. "utf-16" writes little-endian with a
// byte order mark. A code page writes what it lacks as Windows does, by a
// best-fit look-alike or its default character, and counts those
// characters (Substitutes) so the user can be told.
class Encoder {
 public:
  // `codePage` is the code page of Ansi and CodePage.
  Encoder(Encoding encoding, std::uint32_t codePage);
  ~Encoder();

  // Appends the bytes of `text` to `out`.
  [[nodiscard]] bool Encode(std::u16string_view text, std::string& out, std::string& error);
  // The same into a buffer of the encoder's own, kept from call to call so
  // that a run of pieces allocates and clears nothing: `bytes` is valid
  // until the next call (on failure it holds what came before the fault).
  [[nodiscard]] bool Encode(std::u16string_view text, std::string_view& bytes, std::string& error);
  [[nodiscard]] bool Finish(std::string& out, std::string& error);

  // Substitutes tells how many characters the code page lacks were written
  // as something else so far; an unpaired surrogate counts as one.
  [[nodiscard]] std::uint64_t Substitutes() const { return substitutes_ + pageSubstitutes_; }
  // Counts what another encoder of the same kind wrote as substitutes for
  // part of this one's text.
  void AddSubstitutes(std::uint64_t count) { substitutes_ += count; }
  // Whether a text encoded in pieces, each by an encoder of its own, gives
  // the bytes of the whole: nothing carried from one character to the next
  // (a code page of a byte table, UTF-16 without a byte order mark).
  [[nodiscard]] bool ContextFree() const;

 private:
  bool EncodeCodePage(std::u16string_view text, bool last, std::string& out, std::string& error);
  void CountSubstitutes(std::u16string_view text, bool last);
  bool WrittenAsItself(std::u16string_view character);

  Encoding encoding_;
  std::uint32_t codePage_;
  std::unique_ptr<platform::Encoder> page_;
  std::uint64_t substitutes_ = 0;
  std::uint64_t pageSubstitutes_ = 0;  // what a byte-table encoder counted itself
  char16_t countHigh_ = 0;  // a high half whose partner may open the next piece
  // Whether each character comes back as itself, learnt once per character:
  // -1 not known yet, 0 no, 1 yes.
  std::unique_ptr<std::array<std::int8_t, 0x10000>> bmpKnown_;
  bool asciiAsItself_ = false;
  std::unordered_map<char32_t, bool> supplementaryKnown_;
  bool started_ = false;
  char16_t highSurrogate_ = 0;  // UTF-8: a high half whose partner may come in the next piece
  std::uint64_t written_ = 0;   // units encoded so far, for messages
  std::string buffer_;          // what Encode(text, bytes, error) hands out
};

}  // namespace quornel::engine
