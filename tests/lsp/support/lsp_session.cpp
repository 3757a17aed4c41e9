/*
 * Drives an in-process language server for tests. The constructor runs Serve on one thread over
 * two pipes, and a second thread reads its output, cuts it into frames and queues each message
 * under mutex_. Tests write framed JSON-RPC with Send, Notify and Call, and pull replies and
 * notifications out of the queue with Take, which matches by predicate and waits on arrived_. Join
 * closes the server's input, which makes Serve return, close its output and so end the reader; it
 * runs once, whether from Finish, CloseInput or the destructor. ApplyEdits and FileUri are
 * freestanding helpers that work out edited text and file URIs as a client would.
 */
#include "lsp/support/lsp_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "lsp/message_stream.h"

namespace quornel::testing {

// plugin is captured by reference and used on the server thread until Join, so it must outlive the
// session; options is copied into the lambda. If a pipe cannot be made the constructor throws
// before any thread starts.
LspSession::LspSession(engine::PluginHost& plugin, lsp::ServerOptions options) {
  if (::pipe2(toServer_, O_CLOEXEC) != 0 || ::pipe2(fromServer_, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  // Serve reads toServer_[0] and writes fromServer_[1]; exitCode_ is set here and read elsewhere
  // only after Join has joined this thread.
  server_ = std::thread([this, &plugin, options] {
    exitCode_ = lsp::Serve(plugin, options, toServer_[0], fromServer_[1], log_);
    // The client sees the output end once the server is done.
    ::close(fromServer_[1]);
    fromServer_[1] = -1;
  });
  reader_ = std::thread([this] { ReadServer(); });
}

// Join must come first, because the server thread still reads toServer_[0] and the reader reads
// fromServer_[0] until both are joined; the write ends are closed by Join and by the server
// thread.
LspSession::~LspSession() {
  Join();
  for (int fd : {toServer_[0], fromServer_[0]}) {
    if (fd >= 0) ::close(fd);
  }
}

// Runs on reader_ until read returns 0 (the server closed its output) or fails, then sets ended_
// so that Take stops waiting.
void LspSession::ReadServer() {
  lsp::MessageReader reader;
  std::string body, error;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fromServer_[0], buffer, sizeof buffer);
    if (got <= 0) break;
    reader.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
    // One read can hold several frames or part of one; Next is asked until it needs more bytes, so
    // every complete frame is queued at once and a partial one stays in reader for the next read.
    for (lsp::MessageReader::Result r; (r = reader.Next(body, error)) != lsp::MessageReader::Result::kNeedMore;) {
      // A body that is not JSON becomes nlohmann's discarded value instead of throwing, and a bad
      // frame is queued as {"badFrame": error}, so tests can assert on either.
      json message = r == lsp::MessageReader::Result::kMessage ? json::parse(body, nullptr, false)
                                                                : json{{"badFrame", error}};
      const std::lock_guard<std::mutex> lock(mutex_);
      messages_.push_back(std::move(message));
      arrived_.notify_all();
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  ended_ = true;
  arrived_.notify_all();
}

// After Join toServer_[1] is -1, so any send on a joined session throws.
void LspSession::SendRaw(std::string_view bytes) {
  if (toServer_[1] < 0 || !lsp::WriteAll(toServer_[1], bytes)) throw std::runtime_error("the server is gone");
}

void LspSession::Send(const json& message) { SendRaw(lsp::Frame(message.dump())); }

void LspSession::Notify(const std::string& method, json params) {
  Send(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

// Ids start at 1 and rise with each call, so a response is found by its id; a message with that id
// that also has a method is a server request, not this answer, and stays queued. A timed-out Take
// makes this return null.
json LspSession::Call(const std::string& method, json params) {
  const std::int64_t id = nextId_++;
  Send(json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
  return Take([id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
}

// An empty locale leaves the field out, and a null initializationOptions is omitted. initialized
// is sent only after the initialize response has arrived; an error response has no result, so null
// is returned.
json LspSession::Initialize(json capabilities, json initializationOptions, const std::string& locale) {
  json params{{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", std::move(capabilities)}};
  if (!locale.empty()) params["locale"] = locale;
  if (!initializationOptions.is_null()) params["initializationOptions"] = std::move(initializationOptions);
  json response = Call("initialize", std::move(params));
  Notify("initialized", json::object());
  return response.value("result", json());
}

// looked keeps its place across waits, and new messages are appended at the back, so each one is
// tested once. Messages queued before the end are still searched; null comes only once ended_ is
// set or the deadline passes with nothing new.
json LspSession::Take(const std::function<bool(const json&)>& match, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t looked = 0;
  for (;;) {
    for (; looked < messages_.size(); ++looked) {
      if (match(messages_[looked])) {
        json message = std::move(messages_[looked]);
        messages_.erase(messages_.begin() + static_cast<std::ptrdiff_t>(looked));
        return message;
      }
    }
    if (ended_) return nullptr;
    // A wakeup at the deadline still scans whatever came in just before it. For example, with 3
    // queued and none matching, looked is 3; a fourth arriving as time runs out is tested before
    // null is returned.
    if (arrived_.wait_until(lock, deadline) == std::cv_status::timeout && looked == messages_.size()) return nullptr;
  }
}

bool LspSession::Queued(const std::function<bool(const json&)>& match) {
  const std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(messages_.begin(), messages_.end(), match);
}

// A message without params.version counts as -1, so asking for version 1 never matches it, while
// -1 skips the check. Diagnostics for other URIs or versions stay queued.
json LspSession::Diagnostics(const std::string& uri, std::int64_t version) {
  const json message = Take([&](const json& m) {
    return m.value("method", "") == "textDocument/publishDiagnostics" && m["params"]["uri"] == uri &&
           (version < 0 || m["params"].value("version", std::int64_t{-1}) == version);
  });
  // Null when Take timed out or the server ended first; otherwise only the diagnostics array.
  return message.is_null() ? message : message["params"]["diagnostics"];
}

void LspSession::Open(const std::string& uri, const std::string& text, std::int64_t version) {
  Notify("textDocument/didOpen",
         {{"textDocument", {{"uri", uri}, {"languageId", "plaintext"}, {"version", version}, {"text", text}}}});
}

// shutdown must answer with a null result; an error or a missing response returns -1 without
// sending exit, which leaves Join to the destructor.
int LspSession::Finish() {
  const json answer = Call("shutdown", nullptr);
  if (!answer.contains("result") || !answer["result"].is_null()) return -1;
  Notify("exit", nullptr);
  return Join();
}

int LspSession::CloseInput() { return Join(); }

int LspSession::Join() {
  if (joined_) return exitCode_;
  // Set first so that later calls, the destructor's included, return the stored code without
  // closing or joining again.
  joined_ = true;
  ::close(toServer_[1]);
  toServer_[1] = -1;
  // The server thread is joined before the reader because the reader stops only after the server
  // thread has closed its output.
  server_.join();
  reader_.join();
  return exitCode_;
}

namespace {

// The code points of UTF-8 text, well-formed as the server writes it.
std::u32string Decode(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the count of continuation bytes and the mask keeps its
    // payload: for E3 81 82, extra is 2 and c is 0x03, then 0xC1, then 0x3042.
    const int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out += c;
    i += 1 + static_cast<std::size_t>(extra);
  }
  return out;
}

// The inverse of Decode: code points below 0x80, 0x800 and 0x10000 take one, two and three bytes,
// and the rest take four.
std::string Encode(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// How many units of the position encoding one code point takes; any name other than utf-32 or
// utf-16 counts UTF-8 bytes, so U+1F600 counts 1, 2 or 4.
std::size_t Units(char32_t c, const std::string& encoding) {
  if (encoding == "utf-32") return 1;
  if (encoding == "utf-16") return c >= 0x10000 ? 2 : 1;
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The code point index of a position; lines end at LF only here.
std::size_t IndexOf(const std::u32string& text, const json& position, const std::string& encoding) {
  std::size_t line = position["line"].get<std::size_t>();
  std::size_t i = 0;
  for (; line > 0; ++i) {
    if (i >= text.size()) throw std::runtime_error("an edit past the last line");
    if (text[i] == U'\n') --line;
  }
  // The loop stops once counted reaches or passes the target: in UTF-16, "a😀b" with character 3
  // counts 1, then 3, and returns index 2, the b.
  for (std::size_t counted = 0; counted < position["character"].get<std::size_t>(); ++i) {
    if (i >= text.size() || text[i] == U'\n') throw std::runtime_error("an edit past the end of its line");
    counted += Units(text[i], encoding);
  }
  return i;
}

}  // namespace

std::string ApplyEdits(const std::string& text, const json& edits, const std::string& encoding) {
  const std::u32string original = Decode(text);
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // Every position is resolved against the original text, so the order of edits in the array does
  // not matter.
  for (const json& edit : edits) {
    spans.emplace_back(IndexOf(original, edit["range"]["start"], encoding),
                       IndexOf(original, edit["range"]["end"], encoding));
  }
  std::vector<std::size_t> order(edits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Applied by ascending start, then end. An edit starting before the previous one's end throws,
  // while touching ranges such as 2–4 and 4–6 are accepted.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return spans[a] < spans[b]; });
  std::u32string out;
  std::size_t at = 0;
  for (const std::size_t i : order) {
    if (spans[i].first < at) throw std::runtime_error("overlapping edits");
    out.append(original, at, spans[i].first - at);
    // newText is decoded so the output is built from code points and encoded once at the end.
    out += Decode(edits[i]["newText"].get<std::string>());
    at = spans[i].second;
  }
  out.append(original, at);
  return Encode(out);
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      uri += ch;
    } else {
      // Room for the three characters and the terminator that snprintf writes.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

}  // namespace quornel::testing
