// The MIME database's store: a tree of keys with typed values, read from a
// file in the format Windows' registry editor exports (REGEDIT4). Internal to
// the POSIX backend; callers reach it through the Reg* calls of winapi.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/winapi.h"

namespace quornel::platform::posix {

// Keys sit in one flat array and refer to each other by index, so that a
// file with a very deep path cannot make tearing the tree down recurse.
struct RegistryData {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  struct Value {
    std::u16string name;  // as the file spells it
    DWORD type = REG_NONE;
    std::u16string text;  // REG_SZ
    DWORD number = 0;     // REG_DWORD
  };
  struct Key {
    std::u16string name;                 // as the file spells it
    std::vector<std::size_t> children;   // in the order the file names them
    std::unordered_map<std::u16string, std::size_t> childByName;  // by NameKey
    std::vector<Value> values;
  };

  RegistryData() : keys(1) {}  // keys[0] is HKEY_CLASSES_ROOT

  std::size_t FindChild(std::size_t key, std::u16string_view name) const;
  std::size_t AddChild(std::size_t key, std::u16string_view name);
  const Value* FindValue(std::size_t key, std::u16string_view name) const;

  std::vector<Key> keys;
};

// Key and value names compare without regard to case, as the registry's do:
// both sides go through this (each code point's simple upper-case mapping).
std::u16string NameKey(std::u16string_view name);

// Reads a REGEDIT4 file's bytes (UTF-8; ANSI files of ASCII text are the
// same) into `data`. Only HKEY_CLASSES_ROOT sections, string values and
// dword values are known; anything else makes the file malformed. False with
// a message naming the line when the file is malformed; `data` then holds
// whatever was read before the fault, which the caller drops.
bool ParseRegedit4(std::string_view bytes, RegistryData& data, std::string& error);

}  // namespace quornel::platform::posix
