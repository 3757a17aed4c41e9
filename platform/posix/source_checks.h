// The checks on source text that the normalization library and the folding
// call make before they touch it, and the library's size guess; they need no
// Unicode data, so every backend's normalization library shares them.
#pragma once

#include <optional>

#include "platform/winapi.h"

namespace quornel::platform::posix {

// The index of the first surrogate unit without its partner, or -1.
int FindUnpairedSurrogate(LPCWSTR text, int length);

// The index of the first unit Windows refuses to normalize, or -1: a
// surrogate without its partner, or (the first unit of) a noncharacter,
// U+FDD0-U+FDEF or the last two code points of a plane.
int FindUnnormalizable(LPCWSTR text, int length);

// The size guess for a zero-length destination. Windows answers with a quick
// guess rather than an upper bound (three times the length for very short
// texts, 64 units for a 56-unit Japanese line whose NFD needed 67), and
// callers have to cope with a guess that is too small. This one gives the
// same two answers: three times the length up to 4 units, the length plus 8
// up to 64 units, the length plus an eighth beyond. Text that expands more
// (decomposed kana, U+FDFA, squared katakana words in NFKD) gets
// ERROR_INSUFFICIENT_BUFFER with the exact size on the next call.
int EstimateNormalizedSize(int length);

// Whether the two unit ranges share memory.
bool Overlap(LPCWSTR a, int aLength, LPCWSTR b, int bLength);

// What every backend's NormalizeString does before it normalizes: refuses a
// form it does not know (`knownForm` false) and bad arguments, measures a
// zero-terminated source (-1), whose terminator then belongs to the text,
// answers a zero-length destination with the size guess, and refuses
// overlapping buffers. The call's result with the last error set when that
// decides it; nothing when the text is to be normalized.
std::optional<int> StartNormalizeString(bool knownForm, LPCWSTR src, int& srcLength, LPCWSTR dst, int dstLength);

// What every backend's CompareStringW refuses before it compares: a missing
// string or a bad length, and a flag other than NORM_IGNORECASE. The call's
// result with the last error set when that decides it; nothing otherwise.
std::optional<int> StartCompareString(DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength);

}  // namespace quornel::platform::posix
