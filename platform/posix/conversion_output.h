// Shared plumbing of MultiByteToWideChar and WideCharToMultiByte: argument
// checks, and the two sinks a conversion writes into (one that only counts,
// for a size query; one that fills the caller's buffer and never passes its
// end). Each conversion loop is a template over the sink, so the size query
// and the real run walk the input the same way.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/winapi.h"

namespace quornel::platform::detail {

enum class ConversionStatus { kOk, kNoRoom, kInvalidChar };

template <typename T>
class CountingSink {
 public:
  [[nodiscard]] bool Put(T) {
    ++count_;
    return true;
  }
  [[nodiscard]] bool PutRun(const T*, std::size_t n) {
    count_ += static_cast<std::int64_t>(n);
    return true;
  }
  [[nodiscard]] std::int64_t count() const { return count_; }

 private:
  std::int64_t count_ = 0;
};

template <typename T>
class BufferSink {
 public:
  BufferSink(T* dst, std::int64_t capacity) : dst_(dst), capacity_(capacity) {}
  [[nodiscard]] bool Put(T value) {
    if (count_ == capacity_) return false;
    dst_[count_++] = value;
    return true;
  }
  // Copies what fits; false when not all of it did.
  [[nodiscard]] bool PutRun(const T* values, std::size_t n) {
    const std::size_t room = Room();
    const std::size_t take = n < room ? n : room;
    for (std::size_t k = 0; k < take; ++k) dst_[count_ + static_cast<std::int64_t>(k)] = values[k];
    count_ += static_cast<std::int64_t>(take);
    return take == n;
  }
  [[nodiscard]] std::int64_t count() const { return count_; }
  [[nodiscard]] std::size_t Room() const { return static_cast<std::size_t>(capacity_ - count_); }
  [[nodiscard]] T* Cursor() const { return dst_ + count_; }
  void Advance(std::size_t n) { count_ += static_cast<std::int64_t>(n); }

 private:
  T* dst_;
  std::int64_t capacity_;
  std::int64_t count_ = 0;
};

// Writes without a bounds check, for stretches the caller has made room for.
template <typename T>
struct UncheckedSink {
  T* at;
  [[nodiscard]] bool Put(T value) {
    *at++ = value;
    return true;
  }
  [[nodiscard]] bool PutRun(const T* values, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) at[k] = values[k];
    at += n;
    return true;
  }
};

// Runs `step(sink)` while `more()`. Each step takes some input and writes at
// most `maxPerStep` items; while the buffer has room for a whole step, steps
// write through an unchecked sink, so the bounds check is paid once per
// stretch rather than once per item. A size query has no bound to check.
template <typename Sink, typename More, typename Step>
[[nodiscard]] ConversionStatus RunSteps(Sink& sink, std::size_t maxPerStep, More&& more,
                                        Step&& step) {
  if constexpr (requires { sink.Cursor(); }) {
    while (more()) {
      std::size_t steps = sink.Room() / maxPerStep;
      if (steps == 0) {
        if (const ConversionStatus status = step(sink); status != ConversionStatus::kOk) {
          return status;
        }
        continue;
      }
      UncheckedSink<std::remove_pointer_t<decltype(sink.Cursor())>> raw{sink.Cursor()};
      const auto* start = raw.at;
      ConversionStatus status = ConversionStatus::kOk;
      while (steps-- != 0 && more()) {
        status = step(raw);
        if (status != ConversionStatus::kOk) break;
      }
      sink.Advance(static_cast<std::size_t>(raw.at - start));
      if (status != ConversionStatus::kOk) return status;
    }
  } else {
    while (more()) {
      if (const ConversionStatus status = step(sink); status != ConversionStatus::kOk) {
        return status;
      }
    }
  }
  return ConversionStatus::kOk;
}

// The checks both calls make before looking at the code page: a missing or
// empty source, a destination that is missing although sized or sized
// negatively, and a destination that is the source.
[[nodiscard]] inline bool CheckBuffers(const void* src, int srcLength, const void* dst,
                                       int dstLength) {
  if (src == nullptr || srcLength == 0 || dstLength < 0 || (dst == nullptr && dstLength != 0) ||
      (dst != nullptr && dst == src)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// Runs `convert(sink)` with the sink that `dstLength` asks for and turns the
// outcome into the call's result and last error.
template <typename T, typename Convert>
[[nodiscard]] int RunConversion(T* dst, int dstLength, Convert&& convert) {
  ConversionStatus status;
  std::int64_t count;
  if (dstLength == 0) {
    CountingSink<T> sink;
    status = convert(sink);
    count = sink.count();
  } else {
    BufferSink<T> sink(dst, dstLength);
    status = convert(sink);
    count = sink.count();
  }
  switch (status) {
    case ConversionStatus::kNoRoom:
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    case ConversionStatus::kInvalidChar:
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    case ConversionStatus::kOk:
      break;
  }
  if (count > INT_MAX) {  // only a size query can get here
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<int>(count);
}

}  // namespace quornel::platform::detail
