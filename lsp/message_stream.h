// The base protocol's framing: each message is a header of lines
// ("Content-Length: 52", perhaps "Content-Type: ..."), an empty line, and
// then that many bytes of JSON.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quornel::lsp {

// Cuts the bytes read from a client into message bodies.
class MessageReader {
 public:
  enum class Result { kMessage, kNeedMore, kBadHeader };

  void Append(std::string_view bytes) { buffer_.append(bytes); }

  // The next body, once all of it has come. kBadHeader says why a header
  // cannot be used (no Content-Length, a line that is no header, a length
  // that is no number); what follows it is then skipped up to the next
  // "Content-Length", where reading starts over, so one broken message
  // costs that message only.
  Result Next(std::string& body, std::string& error);

 private:
  void Consume(std::size_t to);
  void SkipToNextHeader();

  std::string buffer_;
  std::size_t start_ = 0;  // where the next message begins in buffer_
  bool skipping_ = false;  // looking for the next Content-Length after a bad header
};

// A body with its header.
std::string Frame(std::string_view body);

// Writes all of `bytes` to `fd`; false once the reader is gone.
[[nodiscard]] bool WriteAll(int fd, std::string_view bytes);

// Writes a body with its header, without copying the body (diagnostics of
// a large document run to megabytes).
[[nodiscard]] bool WriteFramed(int fd, std::string_view body);

}  // namespace quornel::lsp
