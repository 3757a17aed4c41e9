// Character properties and normalization for the engine, from the browser
// (browser_unicode.h). Character names, which the browser has none of, come
// from the generated table (character_names.cpp).
#include "platform/unicode_properties.h"

#include "platform/unicode_text.h"
#include "platform/web/browser_unicode.h"

namespace quornel::platform {
namespace {

// The code point at text[i] and the index after it; an unpaired surrogate
// is itself.
char32_t Next(std::u16string_view text, std::size_t& i) {
  const char32_t u = text[i++];
  if (IsHighSurrogate(u) && i < text.size() && IsLowSurrogate(text[i])) {
    return 0x10000 + ((u - 0xD800) << 10) + (text[i++] - 0xDC00);
  }
  return u;
}

}  // namespace

char32_t SimpleUppercase(char32_t c) { return web::SimpleUppercase(c); }

bool IsMark(char32_t c) { return (web::Properties(c) & web::kMark) != 0; }

bool IsStarter(char32_t c) { return (web::Properties(c) & web::kStarter) != 0; }

bool QuickCheckYes(NormalForm form, char32_t c) { return (web::Properties(c) & web::YesBit(form)) != 0; }

// The properties are made a block at a time as text reaches them; a set of
// all of them would make every block.
std::optional<std::vector<std::pair<char32_t, char32_t>>> ChangeableRanges(NormalForm) { return std::nullopt; }

bool HasBoundaryBefore(NormalForm form, char32_t c) {
  return (web::Properties(c) & web::BoundaryBit(form)) != 0;
}

// The quick check per code point, stretch by stretch between boundaries. A
// stretch of characters that each pass may still be out of canonical order
// (marks of classes 230 then 220); one with a mark in it is checked whole
// by normalizing it. Where something fails, the span ends where ICU's ends:
// for the composing forms at the start of the stretch, for the decomposing
// ones after the starter that begins it (ICU goes on past marks of class 1,
// which this cannot tell from the others).
std::size_t SpanQuickCheckYes(NormalForm form, std::u16string_view text) {
  const std::uint16_t yes = web::YesBit(form);
  const std::uint16_t boundary = web::BoundaryBit(form);
  const bool composing = form == NormalForm::kC || form == NormalForm::kKC;
  std::size_t stretch = 0;
  std::size_t afterStarter = 0;  // where a failure in this stretch ends the span
  bool marked = false;
  auto stretchPasses = [&](std::size_t end) {
    if (!marked) return true;
    const std::u16string_view s = text.substr(stretch, end - stretch);
    return web::NormalizeText(form, s) == s;
  };
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::uint16_t bits = web::Properties(Next(text, i));
    if ((bits & boundary) != 0 && at != stretch) {
      if (!stretchPasses(at)) return afterStarter;
      stretch = at;
      marked = false;
    }
    if (at == stretch) afterStarter = !composing && (bits & web::kStarter) != 0 ? i : at;
    if ((bits & yes) == 0) return at == stretch ? at : afterStarter;
    marked = marked || (bits & web::kStarter) == 0;
  }
  return stretchPasses(text.size()) ? text.size() : afterStarter;
}

bool Normalize(NormalForm form, std::u16string_view text, std::u16string& out) {
  out = web::NormalizeText(form, text);
  return true;
}

std::optional<char32_t> ComposePair(char32_t first, char32_t second) {
  std::u16string pair;
  AppendUtf16(pair, first);
  AppendUtf16(pair, second);
  const std::u16string composed = web::NormalizeText(NormalForm::kC, pair);
  std::size_t i = 0;
  if (composed.empty()) return std::nullopt;
  const char32_t c = Next(composed, i);
  // One character whose decomposition is the pair's: a composite, not a
  // pair that NFC merely rewrote.
  if (i != composed.size() || c == first ||
      web::NormalizeText(NormalForm::kD, composed) != web::NormalizeText(NormalForm::kD, pair)) {
    return std::nullopt;
  }
  return c;
}

}  // namespace quornel::platform
