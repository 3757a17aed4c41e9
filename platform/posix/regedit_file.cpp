#include "platform/posix/regedit_file.h"

#include <cstdint>

#include "platform/unicode_properties.h"
#include "platform/unicode_text.h"
#include "platform/utf8_rules.h"

namespace quornel::platform::posix {

std::u16string NameKey(std::u16string_view name) {
  std::u16string key;
  key.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = name[i++];
    if (IsHighSurrogate(c) && i < name.size() && IsLowSurrogate(name[i])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i++] - 0xDC00);
    }
    AppendUtf16(key, SimpleUppercase(c));
  }
  return key;
}

std::size_t RegistryData::FindChild(std::size_t key, std::u16string_view name) const {
  const auto& index = keys[key].childByName;
  const auto found = index.find(NameKey(name));
  return found == index.end() ? npos : found->second;
}

std::size_t RegistryData::AddChild(std::size_t key, std::u16string_view name) {
  std::u16string folded = NameKey(name);
  if (const auto found = keys[key].childByName.find(folded); found != keys[key].childByName.end()) {
    return found->second;
  }
  const std::size_t child = keys.size();
  keys.emplace_back();
  keys[child].name = std::u16string(name);
  keys[key].children.push_back(child);
  keys[key].childByName.emplace(std::move(folded), child);
  return child;
}

const RegistryData::Value* RegistryData::FindValue(std::size_t key, std::u16string_view name) const {
  const std::u16string wanted = NameKey(name);
  for (const Value& value : keys[key].values) {
    if (NameKey(value.name) == wanted) return &value;
  }
  return nullptr;
}

namespace {

// Strict UTF-8: a file that is not text is malformed rather than guessed at.
bool DecodeUtf8(std::string_view bytes, std::u16string& out) {
  out.clear();
  const auto* s = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Sequence sequence = ReadUtf8Sequence(s + i, bytes.size() - i);
    if (!sequence.WellFormed()) return false;
    AppendUtf16(out, sequence.value);
    i += sequence.length;
  }
  return true;
}

std::u16string_view TrimEnd(std::u16string_view line) {
  while (!line.empty() && (line.back() == u' ' || line.back() == u'\t' || line.back() == u'\r')) {
    line.remove_suffix(1);
  }
  return line;
}

// A quoted string starting at line[pos] (the opening quote), with the
// editor's two escapes \\ and \". Leaves pos after the closing quote.
bool ReadQuoted(std::u16string_view line, std::size_t& pos, std::u16string& out) {
  if (pos >= line.size() || line[pos] != u'"') return false;
  out.clear();
  for (++pos; pos < line.size(); ++pos) {
    const char16_t c = line[pos];
    if (c == u'"') {
      ++pos;
      return true;
    }
    if (c == u'\\') {
      if (++pos == line.size() || (line[pos] != u'\\' && line[pos] != u'"')) return false;
    }
    out.push_back(line[pos]);
  }
  return false;  // no closing quote
}

bool ReadDword(std::u16string_view text, DWORD& value) {
  constexpr std::u16string_view prefix = u"dword:";
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  if (text.empty() || text.size() > 8) return false;
  value = 0;
  for (const char16_t c : text) {
    int digit = 0;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return false;
    value = (value << 4) | static_cast<DWORD>(digit);
  }
  return true;
}

bool ReadSection(std::u16string_view line, RegistryData& data, std::size_t& key) {
  if (line.size() < 2 || line.back() != u']') return false;
  std::u16string_view path = line.substr(1, line.size() - 2);
  constexpr std::u16string_view root = u"HKEY_CLASSES_ROOT";
  if (path.size() < root.size() || NameKey(path.substr(0, root.size())) != root) return false;
  path.remove_prefix(root.size());
  key = 0;
  while (!path.empty()) {
    if (path.front() != u'\\') return false;
    path.remove_prefix(1);
    const std::size_t end = path.find(u'\\');
    const std::u16string_view name = path.substr(0, end);
    if (name.empty()) return false;
    key = data.AddChild(key, name);
    path.remove_prefix(name.size());
  }
  return true;
}

bool ReadValue(std::u16string_view line, RegistryData& data, std::size_t key) {
  RegistryData::Value value;
  std::size_t pos = 0;
  if (line[0] == u'@') {
    pos = 1;  // the key's default value, whose name is empty
  } else if (!ReadQuoted(line, pos, value.name)) {
    return false;
  }
  if (pos >= line.size() || line[pos] != u'=') return false;
  ++pos;
  if (pos < line.size() && line[pos] == u'"') {
    if (!ReadQuoted(line, pos, value.text) || pos != line.size()) return false;
    value.type = REG_SZ;
  } else {
    if (!ReadDword(line.substr(pos), value.number)) return false;
    value.type = REG_DWORD;
  }
  auto& values = data.keys[key].values;
  const std::u16string wanted = NameKey(value.name);
  for (RegistryData::Value& old : values) {
    if (NameKey(old.name) == wanted) {
      old = std::move(value);  // the later line wins, as the editor imports it
      return true;
    }
  }
  values.push_back(std::move(value));
  return true;
}

}  // namespace

bool ParseRegedit4(std::string_view bytes, RegistryData& data, std::string& error) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::u16string text;
  if (!DecodeUtf8(bytes, text)) {
    error = "not UTF-8 text";
    return false;
  }
  std::u16string_view rest = text;
  std::size_t lineNumber = 0;
  std::size_t key = RegistryData::npos;
  while (!rest.empty() || lineNumber == 0) {
    const std::size_t end = rest.find(u'\n');
    const std::u16string_view line = TrimEnd(rest.substr(0, end));
    rest.remove_prefix(end == std::u16string_view::npos ? rest.size() : end + 1);
    ++lineNumber;
    bool good = true;
    if (lineNumber == 1) {
      good = line == u"REGEDIT4";
    } else if (line.empty() || line[0] == u';') {
      continue;
    } else if (line[0] == u'[') {
      good = ReadSection(line, data, key);
    } else if (line[0] == u'"' || line[0] == u'@') {
      good = key != RegistryData::npos && ReadValue(line, data, key);
    } else {
      good = false;
    }
    if (!good) {
      error = lineNumber == 1 ? "line 1 is not the REGEDIT4 header"
                              : "line " + std::to_string(lineNumber) + " is not understood";
      return false;
    }
  }
  return true;
}

}  // namespace quornel::platform::posix
