// The length of a zero-terminated UTF-16 text, for the texts of megabytes
// that cross the plug-in protocol (the host's text going in, the filter's
// result coming back).
#pragma once

#include <cstddef>
#include <string_view>

namespace quornel::platform {

[[nodiscard]] std::size_t TextLength(const char16_t* text);

// The same, and whether the text is plain: no surrogate and no BMP
// noncharacter (U+FDD0-U+FDEF, U+FFFE, U+FFFF), the units that
// normalization must refuse or look at in pairs. False may also mean that
// this processor's scan does not tell (it then says false for every text).
[[nodiscard]] std::size_t TextLength(const char16_t* text, bool& plain);

// Normalization on this platform walks its source for those units before
// it normalizes. A caller that has just found a text plain in the same walk
// that measured it notes that here, while it normalizes the text: the next
// normalization of exactly those units on this thread takes the note and
// does not walk them again.
class PlainTextNote {
 public:
  explicit PlainTextNote(std::u16string_view text);
  ~PlainTextNote();
  PlainTextNote(const PlainTextNote&) = delete;
  PlainTextNote& operator=(const PlainTextNote&) = delete;
  // Whether `text` of `length` units is the text noted; the note is gone
  // once taken.
  [[nodiscard]] static bool Take(const char16_t* text, std::size_t length);
};

}  // namespace quornel::platform
