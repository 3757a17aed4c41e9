// Which converter serves a code page number, and which flags it takes.
//
// - kTable: a byte table, either generated from the vendor files or, for the
//   code pages they lack, built once at run time (built_tables.h): from our
//   932 table by JIS arithmetic (51932), from 949 (51949), from ICU's
//   mapping tables (the OEM, ISO-8859, KOI8 pages and 20932), or by rule
//   (20127).
// - kUtf8: 65001.
// - kStream: the stateful and four-byte code pages, served only through the
//   Decoder and Encoder objects (UTF-7, ISO-2022-JP, HZ, GB18030).
#pragma once

#include "platform/winapi.h"
#include "tables/codepages/codepage_table.h"

namespace quornel::platform::detail {

struct ResolvedCodePage {
  enum Kind { kNone, kTable, kUtf8, kStream } kind = kNone;
  const codepages::CodePageTable* table = nullptr;
  UINT number = 0;  // CP_ACP and CP_OEMCP resolved
  // Windows lets these code pages take no conversion flag but
  // MB_ERR_INVALID_CHARS (and WC_ERR_INVALID_CHARS for 54936 and UTF-8).
  bool plainFlags = false;
};

// CP_ACP and CP_OEMCP stand for the process's ANSI and OEM code pages.
[[nodiscard]] ResolvedCodePage ResolveCodePage(UINT codePage);

// The flag checks of MultiByteToWideChar and WideCharToMultiByte for a
// resolved code page.
[[nodiscard]] bool DecodeFlagsAllowed(const ResolvedCodePage& cp, DWORD flags);
[[nodiscard]] bool EncodeFlagsAllowed(const ResolvedCodePage& cp, DWORD flags);

// Code pages for which WideCharToMultiByte refuses a default character and
// the used-default flag (ERROR_INVALID_PARAMETER): UTF-7 and UTF-8, which can
// write every unit.
[[nodiscard]] bool RefusesDefaultChar(const ResolvedCodePage& cp);

// The largest number of bytes one character takes in a kStream code page.
[[nodiscard]] UINT StreamMaxCharSize(UINT codePage);

}  // namespace quornel::platform::detail
