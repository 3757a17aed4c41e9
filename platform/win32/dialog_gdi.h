// The drawing objects of one dialog window: its colours resolved, one brush
// per colour and one font per description, made when first asked for and all
// deleted with the dialog.
#pragma once

// windows_api.h comes first: it sets the system's headers apart from ours.
#include "platform/win32/windows_api.h"

#include <utility>
#include <vector>

#include "platform/dialog_window.h"

namespace quornel::platform::win32 {

class DialogGdi {
 public:
  DialogGdi() = default;
  DialogGdi(const DialogGdi&) = delete;
  DialogGdi& operator=(const DialogGdi&) = delete;
  ~DialogGdi();

  // A system colour (0xFF0000nn) as it is set now, or the RGB value itself.
  [[nodiscard]] static ::COLORREF Colour(WindowColour colour);
  // Null when the system cannot make one; the caller then draws as it would by default.
  [[nodiscard]] ::HBRUSH Brush(WindowColour colour);
  [[nodiscard]] ::HFONT Font(const WindowFont& font);

 private:
  std::vector<std::pair<::COLORREF, ::HBRUSH>> brushes_;
  std::vector<std::pair<WindowFont, ::HFONT>> fonts_;
};

}  // namespace quornel::platform::win32
