// The character properties and normalization the engine needs beyond the
// Windows calls: the quick checks and boundaries that let it skip text
// already normalized and cut text where no character reaches across, a
// form of a stretch, a canonical pair's composite and a character's name.
// The posix/ backend answers from ICU; web/ from JavaScript's
// String.prototype.normalize and tables made from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quornel::platform {

enum class NormalForm { kC, kD, kKC, kKD };

// Whether `c` is a mark (general category M: Mn, Mc or Me).
[[nodiscard]] bool IsMark(char32_t c);

// Whether `c` has canonical combining class 0.
[[nodiscard]] bool IsStarter(char32_t c);

// Whether the form's quick check says yes for `c` alone (neither no nor
// maybe).
[[nodiscard]] bool QuickCheckYes(NormalForm form, char32_t c);

// The code points the form may change or join to what stands before them:
// those whose quick check is not yes, and the marks. Inclusive ranges, in
// order; nullopt when the backend knows no quicker way to them than
// QuickCheckYes and IsMark a code point at a time.
[[nodiscard]] std::optional<std::vector<std::pair<char32_t, char32_t>>> ChangeableRanges(NormalForm form);

// Whether the form has a boundary before `c`: nothing before it interacts
// with it or with what follows.
[[nodiscard]] bool HasBoundaryBefore(NormalForm form, char32_t c);

// The length of the longest prefix of `text` that the form certainly leaves
// as it is, in UTF-16 units; it ends before a code point, never inside a
// pair. text.size() when the whole text passes.
[[nodiscard]] std::size_t SpanQuickCheckYes(NormalForm form, std::u16string_view text);

// `text` in the form; false (and `out` unspecified) when it cannot be made.
[[nodiscard]] bool Normalize(NormalForm form, std::u16string_view text, std::u16string& out);

// The primary composite of `first` followed by `second`, if they have one.
[[nodiscard]] std::optional<char32_t> ComposePair(char32_t first, char32_t second);

// The character's simple uppercase mapping (one code point; itself when it
// has none).
[[nodiscard]] char32_t SimpleUppercase(char32_t c);

// The character's Unicode name ("WAVE DASH"), or for one without a name its
// label ("<control-0007>"); "" when the backend knows neither.
[[nodiscard]] std::string CharacterName(char32_t c);

}  // namespace quornel::platform
