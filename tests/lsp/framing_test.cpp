// The base protocol's framing: bodies cut out of the byte stream however
// the reads split it, and a broken header costing its own message only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/message_stream.h"

namespace quornel::lsp {
namespace {

struct Cut {
  std::vector<std::string> bodies;
  int badHeaders = 0;
};

Cut CutInto(const std::string& stream, std::size_t piece) {
  MessageReader reader;
  Cut cut;
  std::string body, error;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Append(std::string_view(stream).substr(at, piece));
    for (MessageReader::Result r; (r = reader.Next(body, error)) != MessageReader::Result::kNeedMore;) {
      if (r == MessageReader::Result::kMessage) {
        cut.bodies.push_back(body);
      } else {
        EXPECT_FALSE(error.empty());
        ++cut.badHeaders;
      }
    }
  }
  return cut;
}

TEST(MessageReader, CutsBodiesOutOfAnySplitOfTheStream) {
  const struct {
    const char* why;
    std::string stream;
    std::vector<std::string> bodies;
    int badHeaders;
  } cases[] = {
      {"two messages back to back", "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull", {"{}", "null"}, 0},
      {"Content-Type and odd case and spacing",
       "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]", {"[1]"}, 0},
      {"the length counts bytes, not characters", "Content-Length: 5\r\n\r\n\"\xE3\x80\x9C\"", {"\"\xE3\x80\x9C\""}, 0},
      {"bare LF line ends", "Content-Length: 2\n\n{}", {"{}"}, 0},
      {"a blank line between messages", "Content-Length: 1\r\n\r\n1\r\nContent-Length: 1\r\n\r\n2", {"1", "2"}, 0},
      {"a length that is no number: skipped to the next header",
       "Content-Length: two\r\n\r\n{}Content-Length: 2\r\n\r\n{}", {"{}"}, 1},
      {"no Content-Length", "Content-Type: x\r\n\r\n{\"a\":1}Content-Length: 2\r\n\r\n[]", {"[]"}, 1},
      {"a line that is no header", "hello\r\nContent-Length: 2\r\n\r\n{}", {"{}"}, 1},
      {"a negative length", "Content-Length: -5\r\n\r\nxxxxxContent-Length: 1\r\n\r\n7", {"7"}, 1},
      {"junk with no header after it", "garbage garbage\r\n\r\n", {}, 1},
      {"an empty body", "Content-Length: 0\r\n\r\n", {""}, 0},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{3}}) {
      SCOPED_TRACE(std::string(c.why) + ", read " + std::to_string(piece) + " bytes at a time");
      const Cut cut = CutInto(c.stream, piece);
      EXPECT_EQ(cut.bodies, c.bodies);
      EXPECT_EQ(cut.badHeaders, c.badHeaders);
    }
  }
}

TEST(MessageReader, WaitsForABodyThatHasNotAllCome) {
  MessageReader reader;
  std::string body, error;
  reader.Append("Content-Length: 10\r\n\r\n12345");
  EXPECT_EQ(reader.Next(body, error), MessageReader::Result::kNeedMore);
  reader.Append("67890");
  ASSERT_EQ(reader.Next(body, error), MessageReader::Result::kMessage);
  EXPECT_EQ(body, "1234567890");
}

TEST(Frame, WritesTheLengthInBytes) {
  EXPECT_EQ(Frame("\"\xE3\x80\x9C\""), "Content-Length: 5\r\n\r\n\"\xE3\x80\x9C\"");
}

}  // namespace
}  // namespace quornel::lsp
