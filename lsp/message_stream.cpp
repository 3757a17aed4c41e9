#include "lsp/message_stream.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace quornel::lsp {
namespace {

constexpr std::string_view kLengthName = "Content-Length";
// A header longer than this is not one a client wrote.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Nor is a body of a gigabyte.
constexpr std::uint64_t kMaxBodyBytes = std::uint64_t{1} << 30;

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header line for the log: control bytes shown as '?', and no more than
// a line's worth.
std::string Shown(std::string_view line) {
  std::string out;
  for (const char c : line.substr(0, 80)) out += static_cast<unsigned char>(c) < 0x20 ? '?' : c;
  if (line.size() > 80) out += "...";
  return out;
}

}  // namespace

MessageReader::Result MessageReader::Next(std::string& body, std::string& error) {
  if (skipping_) {
    SkipToNextHeader();
    if (skipping_) return Result::kNeedMore;
  }
  std::optional<std::uint64_t> length;
  bool anyLine = false;
  std::size_t at = start_;
  for (;;) {
    const std::size_t newline = buffer_.find('\n', at);
    if (newline == std::string::npos) {
      if (buffer_.size() - start_ > kMaxHeaderBytes) {
        error = "a header of more than " + std::to_string(kMaxHeaderBytes) + " bytes";
        SkipToNextHeader();
        return Result::kBadHeader;
      }
      return Result::kNeedMore;
    }
    std::string_view line(buffer_.data() + at, newline - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = newline + 1;
    if (line.empty()) {
      if (anyLine) break;
      // A blank line between messages is no header; pass over it.
      start_ = at;
      continue;
    }
    anyLine = true;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
      error = "not a header line: \"" + Shown(line) + "\"";
      SkipToNextHeader();
      return Result::kBadHeader;
    }
    if (SameIgnoringCase(Trimmed(line.substr(0, colon)), kLengthName)) {
      const std::string_view value = Trimmed(line.substr(colon + 1));
      std::uint64_t n = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n > kMaxBodyBytes) {
        error = "a Content-Length that is no length: \"" + Shown(line) + "\"";
        SkipToNextHeader();
        return Result::kBadHeader;
      }
      length = n;
    }
    // Content-Type and any other header: the body is UTF-8 JSON whatever it says.
  }
  if (!length) {
    error = "a header without Content-Length";
    SkipToNextHeader();
    return Result::kBadHeader;
  }
  if (buffer_.size() - at < *length) return Result::kNeedMore;
  body.assign(buffer_, at, static_cast<std::size_t>(*length));
  Consume(at + static_cast<std::size_t>(*length));
  return Result::kMessage;
}

void MessageReader::Consume(std::size_t to) {
  start_ = to;
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1u << 20)) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
}

void MessageReader::SkipToNextHeader() {
  const std::size_t next = buffer_.find(kLengthName, start_ + (skipping_ ? 0 : 1));
  if (next != std::string::npos) {
    skipping_ = false;
    Consume(next);
    return;
  }
  // Keep what could be the start of a "Content-Length" cut by the read.
  skipping_ = true;
  Consume(std::max(start_, buffer_.size() - std::min(buffer_.size(), kLengthName.size() - 1)));
}

std::string Frame(std::string_view body) {
  std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  framed.append(body);
  return framed;
}

}  // namespace quornel::lsp
