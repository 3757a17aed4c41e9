// A client for the language server suites: Serve runs in a thread of the
// test, over two pipes, and a reader thread collects what it writes, so
// neither side can block the other however much is in flight.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/filters/plugin_host.h"
#include "lsp/language_server.h"

namespace quornel::testing {

using nlohmann::json;

class LspSession {
 public:
  explicit LspSession(engine::PluginHost& plugin, lsp::ServerOptions options = {});
  ~LspSession();
  LspSession(const LspSession&) = delete;
  LspSession& operator=(const LspSession&) = delete;

  // Bytes as they are, for framing tests.
  void SendRaw(std::string_view bytes);
  void Send(const json& message);
  void Notify(const std::string& method, json params);
  // Sends a request and waits for its answer (the whole response object);
  // notifications that come meanwhile stay queued.
  json Call(const std::string& method, json params);
  // initialize (with these client capabilities and options) and initialized;
  // the initialize result.
  // The locale is the client's language ("en" keeps the messages English
  // whatever the environment asks for).
  json Initialize(json capabilities = json::object(), json initializationOptions = nullptr,
                  const std::string& locale = "en");

  // Waits for the first message, among those not yet taken, that `match`
  // accepts and takes it; null after the timeout.
  json Take(const std::function<bool(const json&)>& match,
            std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // The diagnostics published for `uri` at `version` (any version: -1).
  json Diagnostics(const std::string& uri, std::int64_t version = -1);
  // Whether a message `match` accepts is queued, without waiting.
  bool Queued(const std::function<bool(const json&)>& match);

  // shutdown and exit; then what Serve returned.
  int Finish();
  // Closes the server's input and returns what Serve returned.
  int CloseInput();
  // What the server logged; complete once Serve has returned.
  std::string Log() const { return log_.str(); }

  // didOpen with the given text (UTF-8).
  void Open(const std::string& uri, const std::string& text, std::int64_t version = 1);

 private:
  void ReadServer();
  int Join();

  int toServer_[2] = {-1, -1};
  int fromServer_[2] = {-1, -1};
  std::ostringstream log_;
  std::thread server_;
  std::thread reader_;
  int exitCode_ = -1;
  bool joined_ = false;
  std::int64_t nextId_ = 1;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<json> messages_;
  bool ended_ = false;
};

// A document's text after `edits` (TextEdit objects, non-overlapping),
// counted in `encoding` ("utf-8", "utf-16", "utf-32"): worked out here
// apart from the server's own position code, as a client would.
std::string ApplyEdits(const std::string& text, const json& edits, const std::string& encoding);

// A file: URI of `path` with every byte but the unreserved ones escaped.
std::string FileUri(const std::string& path);

}  // namespace quornel::testing
