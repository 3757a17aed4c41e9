#include "platform/win32/dialog_gdi.h"

#include <algorithm>
#include <cstddef>

namespace quornel::platform::win32 {
namespace {

// The font's colour is drawn, not part of the font: two descriptions that
// differ only in colour share one font.
bool SameFont(const WindowFont& a, const WindowFont& b) {
  return a.face == b.face && a.height == b.height && a.bold == b.bold && a.italic == b.italic &&
         a.charset == b.charset;
}

}  // namespace

DialogGdi::~DialogGdi() {
  for (const auto& [colour, brush] : brushes_) {
    if (brush != nullptr) ::DeleteObject(brush);
  }
  for (const auto& [description, font] : fonts_) {
    if (font != nullptr) ::DeleteObject(font);
  }
}

::COLORREF DialogGdi::Colour(WindowColour colour) {
  if ((colour & 0xFF000000u) == 0xFF000000u) return ::GetSysColor(static_cast<int>(colour & 0xFFu));
  return colour & 0x00FFFFFFu;
}

::HBRUSH DialogGdi::Brush(WindowColour colour) {
  const ::COLORREF rgb = Colour(colour);
  for (const auto& [made, brush] : brushes_) {
    if (made == rgb) return brush;
  }
  return brushes_.emplace_back(rgb, ::CreateSolidBrush(rgb)).second;
}

::HFONT DialogGdi::Font(const WindowFont& font) {
  for (const auto& [description, made] : fonts_) {
    if (SameFont(description, font)) return made;
  }
  ::LOGFONTW logFont{};
  logFont.lfHeight = font.height;
  logFont.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  logFont.lfItalic = font.italic ? 1 : 0;
  logFont.lfCharSet = font.charset;
  // A face name longer than the record holds is cut; the last unit stays the terminator.
  const std::size_t length = std::min<std::size_t>(font.face.size(), LF_FACESIZE - 1);
  std::copy_n(font.face.begin(), length, logFont.lfFaceName);
  return fonts_.emplace_back(font, ::CreateFontIndirectW(&logFont)).second;
}

}  // namespace quornel::platform::win32
