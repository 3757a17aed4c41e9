#include "platform/posix/utf8_codec.h"

#include <algorithm>
#include <cstdint>

#include "platform/posix/conversion_output.h"
#include "platform/utf8_kernel.h"
#include "platform/utf8_rules.h"

namespace quornel::platform::detail {
namespace {

constexpr WCHAR kReplacement = 0xFFFD;

// Where a conversion writes: the caller's buffer, or nowhere for a size
// query. Unlike the sinks of conversion_output.h it hands out the free part
// of the buffer, so the kernel writes its runs straight into it.
template <typename T>
class RunOutput {
 public:
  RunOutput(T* dst, int capacity) : dst_(dst), capacity_(capacity) {}
  [[nodiscard]] bool Put(T value) {
    if (dst_ != nullptr) {
      if (count_ == capacity_) return false;
      dst_[count_] = value;
    }
    ++count_;
    return true;
  }
  [[nodiscard]] bool counting() const { return dst_ == nullptr; }
  [[nodiscard]] T* free() const { return dst_ + count_; }
  [[nodiscard]] std::size_t room() const { return static_cast<std::size_t>(capacity_ - count_); }
  void Advance(std::size_t n) { count_ += static_cast<std::int64_t>(n); }
  [[nodiscard]] std::int64_t count() const { return count_; }

 private:
  T* dst_;
  std::int64_t capacity_;
  std::int64_t count_ = 0;
};

// The runs the kernel can take from s[0..n), into `out`; the bytes taken.
// With a buffer the run is cut to fit the room left, so a run never writes
// what the rules below would not have; the rest then goes a character at a
// time, which reports the buffer full where it is.
std::size_t TakeRuns(const BYTE* s, std::size_t n, RunOutput<WCHAR>& out) {
  const Utf8Progress p = out.counting() ? CountUtf8Run(s, n)
                                        : DecodeUtf8Run(s, std::min(n, out.room()), out.free());
  out.Advance(p.written);
  return p.read;
}

std::size_t TakeRuns(const WCHAR* s, std::size_t n, RunOutput<char>& out) {
  const Utf8Progress p =
      out.counting() ? CountUtf16Run(s, n)
                     : EncodeUtf8Run(s, std::min(n, out.room() / 3),
                                     reinterpret_cast<std::uint8_t*>(out.free()));
  out.Advance(p.written);
  return p.read;
}

// Runs `convert(out)` and turns the outcome into the call's result and last
// error, as RunConversion does for the plain sinks.
template <typename T, typename Convert>
[[nodiscard]] int RunWithKernel(T* dst, int dstLength, Convert&& convert) {
  RunOutput<T> out(dstLength == 0 ? nullptr : dst, dstLength);
  const ConversionStatus status = convert(out);
  const bool tooLong = status == ConversionStatus::kOk && out.count() > INT_MAX;  // a size query
  if (status == ConversionStatus::kNoRoom || tooLong) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (status == ConversionStatus::kInvalidChar) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(out.count());
}

// Decoding ill-formed input. Every U+FFFD stands for one of these:
// - a byte that cannot begin a well-formed sequence (a stray continuation
//   byte 80-BF, or C0, C1, F5-FF) on its own;
// - a lead byte C2-F4 whose next byte is a continuation byte outside the
//   range the lead allows (utf8_rules.h), together with that one byte;
// - a lead byte with the continuation bytes it took before a byte that is not
//   one, or before the end of the input.
// So C3 A9 FF E3 81 gives 00E9 FFFD FFFD, ED A0 80 gives FFFD FFFD (ED A0,
// then the stray 80), and C0 80 gives FFFD FFFD, as the reference platform does.
// Only the second case parts from the rules' maximal subpart, which ends
// before the out-of-range byte (ICU writes ED A0 80 as three U+FFFD).
template <typename Sink>
ConversionStatus DecodeUtf8(const BYTE* s, std::size_t n, bool terminated, bool strict,
                            Sink& sink) {
  std::size_t i = 0;
  while (i < n) {
    i += TakeRuns(s + i, n - i, sink);
    if (i >= n) break;
    const Utf8Sequence sequence = ReadUtf8Sequence(s + i, n - i);
    if (!sequence.WellFormed()) {
      std::size_t taken = sequence.prefix;
      if (taken == 1 && Utf8LeadLength(s[i]) > 1 && i + 1 < n && IsUtf8Trail(s[i + 1])) taken = 2;
      i += taken;
      if (strict) return ConversionStatus::kInvalidChar;
      if (!sink.Put(kReplacement)) return ConversionStatus::kNoRoom;
      continue;
    }
    i += sequence.length;
    char32_t c = sequence.value;
    if (c < 0x10000) {
      if (!sink.Put(static_cast<WCHAR>(c))) return ConversionStatus::kNoRoom;
    } else {
      c -= 0x10000;
      if (!sink.Put(static_cast<WCHAR>(0xD800 | (c >> 10))) ||
          !sink.Put(static_cast<WCHAR>(0xDC00 | (c & 0x3FF)))) {
        return ConversionStatus::kNoRoom;
      }
    }
  }
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

// An unpaired surrogate becomes U+FFFD (EF BF BD), or fails the call under
// WC_ERR_INVALID_CHARS.
template <typename Sink>
ConversionStatus EncodeUtf8(const WCHAR* s, std::size_t n, bool terminated, bool strict,
                            Sink& sink) {
  auto put = [&sink](char32_t v) { return sink.Put(static_cast<char>(v)); };
  for (std::size_t i = 0; i < n; ++i) {
    i += TakeRuns(s + i, n - i, sink);
    if (i >= n) break;
    char32_t c = s[i];
    bool ok = true;
    if (c < 0x80) {
      ok = put(c);
    } else if (c < 0x800) {
      ok = put(0xC0 | c >> 6) && put(0x80 | (c & 0x3F));
    } else {
      if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
          c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        } else if (strict) {
          return ConversionStatus::kInvalidChar;
        } else {
          c = kReplacement;
        }
      }
      if (c >= 0x10000) {
        ok = put(0xF0 | c >> 18) && put(0x80 | (c >> 12 & 0x3F)) && put(0x80 | (c >> 6 & 0x3F)) &&
             put(0x80 | (c & 0x3F));
      } else {
        ok = put(0xE0 | c >> 12) && put(0x80 | (c >> 6 & 0x3F)) && put(0x80 | (c & 0x3F));
      }
    }
    if (!ok) return ConversionStatus::kNoRoom;
  }
  if (terminated && !sink.Put(0)) return ConversionStatus::kNoRoom;
  return ConversionStatus::kOk;
}

}  // namespace

int Utf8ToWide(const BYTE* src, std::size_t length, bool terminated, DWORD flags, WCHAR* dst,
               int dstLength) {
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  return RunWithKernel(dst, dstLength, [&](auto& sink) {
    return DecodeUtf8(src, length, terminated, strict, sink);
  });
}

int WideToUtf8(const WCHAR* src, std::size_t length, bool terminated, DWORD flags, char* dst,
               int dstLength) {
  const bool strict = (flags & WC_ERR_INVALID_CHARS) != 0;
  return RunWithKernel(dst, dstLength, [&](auto& sink) {
    return EncodeUtf8(src, length, terminated, strict, sink);
  });
}

}  // namespace quornel::platform::detail
