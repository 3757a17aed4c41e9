// The language server's state and its answer to each message: the open
// documents, what the client asked for at initialize, and the checks that
// wait for a document to rest after a change. Serve() feeds it the bytes
// of the client and the clock; it writes through `send`.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/filters/plugin_host.h"
#include "lsp/diagnostics.h"
#include "lsp/language_server.h"
#include "lsp/positions.h"
#include "engine/check/rules_cache.h"
#include "lsp/settings.h"
#include "lsp/text_document.h"

namespace quornel::lsp {

class Server {
 public:
  using Clock = std::chrono::steady_clock;
  // Writes one message body (the framing is the caller's).
  using Send = std::function<void(const std::string& body)>;

  Server(engine::PluginHost& plugin, const ServerOptions& options, std::ostream& log, Send send);

  // Answers one message body. Never throws: whatever is wrong with the
  // message is answered or logged.
  void Handle(const std::string& body);

  // Checks the documents whose changes have rested for the debounce time;
  // returns when the next one will have.
  std::optional<Clock::time_point> CheckDue(Clock::time_point now);

  // Set once `exit` came: 0 after shutdown, 1 without it.
  [[nodiscard]] std::optional<int> ExitCode() const { return exitCode_; }

 private:
  struct Document {
    std::string uri;
    std::optional<std::filesystem::path> path;
    std::int64_t version = 0;
    TextDocument text;
    DocumentSettings settings;
    std::optional<Clock::time_point> due;  // a check waits for the changes to rest
    std::optional<CheckedText> checked;    // the findings in the text as it is, unless due
  };

  void HandleRequest(const nlohmann::json& id, const std::string& method, const nlohmann::json& params);
  void HandleNotification(const std::string& method, const nlohmann::json& params);

  nlohmann::json Initialize(const nlohmann::json& params);
  nlohmann::json CodeAction(const nlohmann::json& params);
  void DidOpen(const nlohmann::json& params);
  void DidChange(const nlohmann::json& params);
  void DidClose(const nlohmann::json& params);
  void DidSave(const nlohmann::json& params);
  void DidChangeConfiguration(const nlohmann::json& params);
  void DidChangeWatchedFiles(const nlohmann::json& params);

  // Reads the client's settings and says what was wrong with them.
  void TakeSettings(const nlohmann::json& settings);
  // Settings or a configuration changed: every document is resolved and
  // checked again.
  void ResolveAll();
  void Check(Document& document);
  // Publishes the diagnostics `write` appends (a JSON array) for the
  // document's version.
  void Publish(const Document& document, const std::function<void(std::string&)>& write);

  void SendResult(const nlohmann::json& id, nlohmann::json result);
  void SendError(const nlohmann::json& id, int code, const std::string& message);
  void SendNotification(const char* method, const nlohmann::json& params);
  // Sends a message body now, or after the answer when a request is being
  // answered.
  void SendBody(std::string body);
  void ShowMessage(int type, const std::string& message);
  void Log(const std::string& text);

  ServerOptions options_;
  std::ostream& log_;
  Send send_;
  engine::RulesCache rules_;
  DiagnosticWriter writer_;
  bool initialized_ = false;
  bool shutdown_ = false;
  std::optional<int> exitCode_;
  PositionEncoding encoding_ = PositionEncoding::kUtf16;
  bool documentChanges_ = false;
  ClientSettings client_;
  std::map<std::string, Document> documents_;
  bool inRequest_ = false;
  std::vector<std::string> deferred_;  // notifications held until the request's answer is out
};

}  // namespace quornel::lsp
