// The HTML Help viewer stand-in: topics are plain text files inside the help
// "file" (a directory), shown on whatever display the UI layer lent.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/help_display.h"
#include "platform/unicode_text.h"
#include "platform/winapi.h"

namespace quornel::platform {
namespace {

HelpDisplay* display = nullptr;
DWORD lastCookie = 0;
long openSessions = 0;
int viewerWindow = 0;  // its address is the handle of the "window" a shown topic opened

bool UserWantsJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return value[0] == 'j' && value[1] == 'a';
    }
  }
  return false;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

HelpDisplay* SetHelpDisplay(HelpDisplay* newDisplay) {
  HelpDisplay* previous = display;
  display = newDisplay;
  return previous;
}

std::string FindHelpTopic(const std::u16string& helpFile, DWORD context) {
  if (helpFile.empty()) {
    return {};
  }
  const std::string base = Utf8Lenient(helpFile) + "/" + std::to_string(context) + ".";
  const bool japanese = UserWantsJapanese();
  for (const char* lang : {japanese ? "ja" : "en", japanese ? "en" : "ja"}) {
    std::string path = base + lang + ".txt";
    if (IsRegularFile(path)) {
      return path;
    }
  }
  return {};
}

HWND HtmlHelpW(HWND /*caller*/, LPCWSTR file, UINT command, std::uintptr_t data) {
  switch (command) {
    case HH_INITIALIZE:
      if (data != 0) {
        *reinterpret_cast<DWORD*>(data) = ++lastCookie;
      }
      ++openSessions;
      return nullptr;
    case HH_UNINITIALIZE:
      if (data != 0 && data <= lastCookie && openSessions > 0) {
        --openSessions;
      }
      return nullptr;
    case HH_HELP_CONTEXT: {
      if (display == nullptr || file == nullptr) {
        return nullptr;
      }
      const std::string topic = FindHelpTopic(file, static_cast<DWORD>(data));
      if (topic.empty() || !display->ShowTopic(topic)) {
        return nullptr;
      }
      return &viewerWindow;
    }
    default:
      return nullptr;
  }
}

}  // namespace quornel::platform
