#include "engine/text/messages.h"
#include "lsp/server.h"

#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/code_actions.h"
#include "lsp/uri.h"
#include "platform/unicode_text.h"

#ifndef QUORNEL_VERSION
#define QUORNEL_VERSION "unknown"
#endif

namespace quornel::lsp {
namespace {

using nlohmann::json;

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

// window/showMessage's types.
constexpr int kMessageWarning = 2;

constexpr int kSyncIncremental = 2;

// Params that are not what the method takes: answered with InvalidParams.
class BadParams : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const json& Member(const json& object, const char* key) {
  if (!object.is_object()) throw BadParams(std::string("expected an object holding '") + key + "'");
  const auto found = object.find(key);
  if (found == object.end()) throw BadParams(std::string("'") + key + "' is missing");
  return *found;
}

// A member that may be absent (or null); null json when it is.
const json& Optional(const json& object, const char* key) {
  static const json kNull;
  if (!object.is_object()) return kNull;
  const auto found = object.find(key);
  return found == object.end() ? kNull : *found;
}

std::string String(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_string()) throw BadParams(std::string("'") + key + "' must be a string");
  return value.get<std::string>();
}

std::int64_t Integer(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_number_integer()) throw BadParams(std::string("'") + key + "' must be an integer");
  return value.get<std::int64_t>();
}

std::size_t Unsigned(const json& object, const char* key) {
  const json& value = Member(object, key);
  if (!value.is_number_unsigned()) throw BadParams(std::string("'") + key + "' must be a non-negative integer");
  return value.get<std::size_t>();
}

Position PositionOf(const json& value) { return {Unsigned(value, "line"), Unsigned(value, "character")}; }

TextChange::Range RangeOf(const json& value) {
  return {PositionOf(Member(value, "start")), PositionOf(Member(value, "end"))};
}

std::string Shown(Position p) { return std::to_string(p.line) + ":" + std::to_string(p.character); }

// Whether `path` is a configuration file, whose change can change any
// document's rules.
bool IsConfigFile(const std::optional<std::filesystem::path>& path) {
  return path && path->filename() == ".quornel.toml";
}

std::string Dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

Server::Server(engine::PluginHost& plugin, const ServerOptions& options, std::ostream& log, Send send)
    : options_(options), log_(log), send_(std::move(send)), rules_(plugin) {}

void Server::Handle(const std::string& body) {
  json message;
  try {
    message = json::parse(body);
  } catch (const json::exception& e) {
    Log(std::string("a message that is no JSON: ") + e.what());
    SendError(nullptr, kParseError, std::string("Parse error: ") + e.what());
    return;
  }
  try {
    if (!message.is_object()) {
      SendError(nullptr, kInvalidRequest, "a message must be a JSON object");
      return;
    }
    const json& id = Optional(message, "id");
    const bool hasId = message.contains("id");
    const bool idUsable = id.is_number_integer() || id.is_string();
    const json& method = Optional(message, "method");
    if (method.is_null()) {
      // A response to a request of ours (we send none that need one), or
      // nothing at all.
      if (!hasId || !(message.contains("result") || message.contains("error"))) {
        SendError(idUsable ? id : json(), kInvalidRequest, "a message without 'method'");
      }
      return;
    }
    if (!method.is_string() || (hasId && !idUsable)) {
      SendError(idUsable ? id : json(), kInvalidRequest,
                !method.is_string() ? "'method' must be a string" : "'id' must be an integer or a string");
      return;
    }
    const json& params = Optional(message, "params");
    if (hasId) {
      HandleRequest(id, method.get<std::string>(), params);
    } else {
      HandleNotification(method.get<std::string>(), params);
    }
  } catch (const std::exception& e) {
    Log(std::string("internal error: ") + e.what());
  }
}

void Server::HandleRequest(const json& id, const std::string& method, const json& params) {
  if (shutdown_) {
    SendError(id, kInvalidRequest, "the server has shut down; only 'exit' is left");
    return;
  }
  if (method == "initialize" && initialized_) {
    SendError(id, kInvalidRequest, "'initialize' may come once only");
    return;
  }
  if (method != "initialize" && !initialized_) {
    SendError(id, kServerNotInitialized, "the server has not been initialized");
    return;
  }
  // What the request makes the server say goes after its answer.
  inRequest_ = true;
  try {
    if (method == "initialize") {
      SendResult(id, Initialize(params));
    } else if (method == "shutdown") {
      shutdown_ = true;
      SendResult(id, nullptr);
    } else if (method == "textDocument/codeAction") {
      SendResult(id, CodeAction(params));
    } else {
      SendError(id, kMethodNotFound, "no method '" + method + "'");
    }
  } catch (const BadParams& e) {
    SendError(id, kInvalidParams, method + ": " + e.what());
  } catch (const json::exception& e) {
    SendError(id, kInvalidParams, method + ": " + e.what());
  } catch (const std::exception& e) {
    Log(method + ": internal error: " + e.what());
    SendError(id, kInternalError, method + ": " + e.what());
  }
  inRequest_ = false;
  for (const std::string& body : deferred_) send_(body);
  deferred_.clear();
}

void Server::HandleNotification(const std::string& method, const json& params) {
  if (method == "exit") {
    exitCode_ = shutdown_ ? 0 : 1;
    return;
  }
  if (method.rfind("$/", 0) == 0) return;  // $/cancelRequest, $/setTrace: nothing to do here
  if (!initialized_ || shutdown_) {
    Log("'" + method + "' " + (shutdown_ ? "after shutdown" : "before initialize") + ": ignored");
    return;
  }
  try {
    if (method == "initialized") {
    } else if (method == "textDocument/didOpen") {
      DidOpen(params);
    } else if (method == "textDocument/didChange") {
      DidChange(params);
    } else if (method == "textDocument/didClose") {
      DidClose(params);
    } else if (method == "textDocument/didSave") {
      DidSave(params);
    } else if (method == "workspace/didChangeConfiguration") {
      DidChangeConfiguration(params);
    } else if (method == "workspace/didChangeWatchedFiles") {
      DidChangeWatchedFiles(params);
    } else {
      Log("'" + method + "' is no notification this server knows: ignored");
    }
  } catch (const std::exception& e) {
    // A notification has no answer: the log says what was wrong.
    Log(method + ": " + e.what());
  }
}

json Server::Initialize(const json& params) {
  if (!params.is_object()) throw BadParams("expected an object");
  const json& capabilities = Optional(params, "capabilities");
  const json& encodings = Optional(Optional(capabilities, "general"), "positionEncodings");
  encoding_ = PositionEncoding::kUtf16;
  if (encodings.is_array()) {
    // The client lists them in its order of preference.
    for (const json& name : encodings) {
      if (!name.is_string()) continue;
      if (const std::optional<PositionEncoding> e = ParsePositionEncoding(name.get<std::string>())) {
        encoding_ = *e;
        break;
      }
    }
  }
  const json& documentChanges =
      Optional(Optional(Optional(capabilities, "workspace"), "workspaceEdit"), "documentChanges");
  documentChanges_ = documentChanges.is_boolean() && documentChanges.get<bool>();
  TakeSettings(Optional(params, "initializationOptions"));
  // The messages in the client's language where it says one (VS Code
  // does), else in the one the server's environment asks for, as the
  // command line's.
  const json& locale = Optional(params, "locale");
  writer_.SetLanguage(locale.is_string() && !locale.get<std::string>().empty()
                          ? engine::LanguageOfLocale(locale.get<std::string>())
                          : engine::LanguageOfThisProcess());
  initialized_ = true;
  return json{
      {"capabilities",
       {{"positionEncoding", PositionEncodingName(encoding_)},
        {"textDocumentSync", {{"openClose", true}, {"change", kSyncIncremental}, {"save", {{"includeText", false}}}}},
        {"codeActionProvider",
         {{"codeActionKinds", json::array({"quickfix", kFixAllKind})}, {"resolveProvider", false}}}}},
      {"serverInfo", {{"name", "quornel"}, {"version", QUORNEL_VERSION}}}};
}

void Server::TakeSettings(const json& settings) {
  std::string error;
  client_ = ParseClientSettings(settings, error);
  if (!error.empty()) {
    Log("settings: " + error);
    ShowMessage(kMessageWarning, "quornel: settings: " + error);
  }
}

json Server::CodeAction(const json& params) {
  const std::string uri = String(Member(params, "textDocument"), "uri");
  const TextChange::Range range = RangeOf(Member(params, "range"));
  const json& context = Optional(params, "context");
  CodeActionRequest request;
  request.uri = uri;
  request.documentChanges = documentChanges_;
  if (const json& only = Optional(context, "only"); !only.is_null()) {
    if (!only.is_array()) throw BadParams("'context.only' must be a list of kinds");
    for (const json& kind : only) {
      if (!kind.is_string()) throw BadParams("'context.only' must be a list of kinds");
      request.only.push_back(kind.get<std::string>());
    }
  }
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return json::array();  // closed meanwhile: nothing to offer
  Document& document = found->second;
  const std::u16string& text = document.text.Text();
  const std::optional<std::size_t> begin = OffsetOf(text, document.text.Lines(), range.start, encoding_);
  const std::optional<std::size_t> end = OffsetOf(text, document.text.Lines(), range.end, encoding_);
  if (!begin || !end) {
    throw BadParams("the range " + Shown(range.start) + "-" + Shown(range.end) + " lies past the document's " +
                    std::to_string(document.text.Lines().LineCount()) + " lines");
  }
  if (*end < *begin) {
    throw BadParams("the range " + Shown(range.start) + "-" + Shown(range.end) + " ends before it starts");
  }
  // The actions must fit the text as it is now, not as it was last checked.
  if (document.due) Check(document);
  if (!document.checked) return json::array();
  request.version = document.version;
  request.begin = *begin;
  request.end = *end;
  return CodeActions(request, document.text, *document.checked, encoding_, document.settings.severity,
                     document.settings.codePage, writer_);
}

void Server::DidOpen(const json& params) {
  const json& item = Member(params, "textDocument");
  const std::string uri = String(item, "uri");
  const std::int64_t version = Integer(item, "version");
  std::u16string text = platform::Utf16Lenient(String(item, "text"));
  if (documents_.count(uri) != 0) Log(uri + ": opened again; the new text replaces the old");
  documents_.erase(uri);
  Document& document =
      documents_.emplace(uri, Document{uri, FilePathOfUri(uri), version, TextDocument(std::move(text)), {}, {}, {}})
          .first->second;
  document.settings = ResolveSettings(options_, client_, document.path);
  Check(document);
}

void Server::DidChange(const json& params) {
  const json& item = Member(params, "textDocument");
  const std::string uri = String(item, "uri");
  const std::int64_t version = Integer(item, "version");
  const json& list = Member(params, "contentChanges");
  if (!list.is_array()) throw BadParams("'contentChanges' must be a list");
  std::vector<TextChange> changes;
  changes.reserve(list.size());
  for (const json& change : list) {
    TextChange c;
    if (const json& range = Optional(change, "range"); !range.is_null()) c.range = RangeOf(range);
    c.text = platform::Utf16Lenient(String(change, "text"));
    changes.push_back(std::move(c));
  }
  const auto found = documents_.find(uri);
  if (found == documents_.end()) {
    Log(uri + ": a change to a document that is not open: ignored");
    return;
  }
  Document& document = found->second;
  std::string error;
  if (!document.text.Apply(changes, encoding_, error)) {
    // The client's text and ours now differ; ours stays as it was, the
    // last text both agreed on, and the user hears how to resync.
    Log(uri + ": version " + std::to_string(version) + ": " + error + "; the document is kept as it was");
    ShowMessage(kMessageWarning, "quornel: " + uri + " is out of step with the editor (" + error +
                                     "); close and reopen it to check it again");
    return;
  }
  document.version = version;
  document.checked.reset();
  document.due = Clock::now() + options_.debounce;
}

void Server::DidClose(const json& params) {
  const std::string uri = String(Member(params, "textDocument"), "uri");
  if (documents_.erase(uri) == 0) return;
  SendNotification("textDocument/publishDiagnostics", json{{"uri", uri}, {"diagnostics", json::array()}});
}

void Server::DidSave(const json& params) {
  if (IsConfigFile(FilePathOfUri(String(Member(params, "textDocument"), "uri")))) ResolveAll();
}

void Server::DidChangeConfiguration(const json& params) {
  const json& settings = Optional(params, "settings");
  // Clients send either the section of this server or every setting they
  // have; without a section of ours nor a key we know, nothing changes.
  if (settings.is_object() && settings.contains("quornel")) {
    TakeSettings(settings["quornel"]);
  } else if (settings.is_object() &&
             (settings.contains("rules") || settings.contains("codepage") || settings.contains("severity"))) {
    TakeSettings(settings);
  } else {
    return;
  }
  ResolveAll();
}

void Server::DidChangeWatchedFiles(const json& params) {
  const json& changes = Member(params, "changes");
  if (!changes.is_array()) throw BadParams("'changes' must be a list");
  for (const json& change : changes) {
    if (IsConfigFile(FilePathOfUri(String(change, "uri")))) {
      ResolveAll();
      return;
    }
  }
}

void Server::ResolveAll() {
  for (auto& [uri, document] : documents_) {
    document.settings = ResolveSettings(options_, client_, document.path);
    document.checked.reset();
    document.due = Clock::now();
  }
}

std::optional<Server::Clock::time_point> Server::CheckDue(Clock::time_point now) {
  std::optional<Clock::time_point> next;
  for (auto& [uri, document] : documents_) {
    if (!document.due) continue;
    if (*document.due <= now) {
      Check(document);
    } else if (!next || *document.due < *next) {
      next = document.due;
    }
  }
  return next;
}

void Server::Check(Document& document) {
  document.due.reset();
  document.checked.reset();
  const DocumentSettings& settings = document.settings;
  if (!settings.error.empty()) {
    Publish(document, [&](std::string& out) { out += Dump(json::array({ProblemDiagnostic(settings.error)})); });
    return;
  }
  if (settings.excluded) {
    Publish(document, [](std::string& out) { out += "[]"; });
    return;
  }
  std::string error;
  std::shared_ptr<const engine::CheckRules> rules = rules_.Get(settings.rules, settings.codePage, error);
  if (!rules) {
    const std::string where = settings.configFile.empty() ? "the settings" : settings.configFile.string();
    Publish(document, [&](std::string& out) { out += Dump(json::array({ProblemDiagnostic(where + ": " + error)})); });
    return;
  }
  document.checked = CheckText(std::move(rules), document.text.Text());
  // A megabyte of text can hold thousands of findings: their diagnostics
  // are written straight into the message, not built as JSON values first.
  Publish(document, [&](std::string& out) {
    writer_.AppendAll(out, document.text, *document.checked, encoding_, settings.severity, settings.codePage);
  });
}

void Server::Publish(const Document& document, const std::function<void(std::string&)>& write) {
  // The members in the order nlohmann writes them, as every other message.
  std::string body = R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":)";
  write(body);
  body += ",\"uri\":";
  AppendJsonString(body, document.uri);
  body += ",\"version\":" + std::to_string(document.version) + "}}";
  SendBody(std::move(body));
}

void Server::SendResult(const json& id, json result) {
  send_(Dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}}));
}

void Server::SendError(const json& id, int code, const std::string& message) {
  send_(Dump(json{{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}}));
}

void Server::SendNotification(const char* method, const json& params) {
  SendBody(Dump(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", params}}));
}

void Server::SendBody(std::string body) {
  if (inRequest_) {
    deferred_.push_back(std::move(body));
  } else {
    send_(body);
  }
}

void Server::ShowMessage(int type, const std::string& message) {
  SendNotification("window/showMessage", json{{"type", type}, {"message", message}});
}

void Server::Log(const std::string& text) { log_ << "quornel lsp: " << text << std::endl; }

}  // namespace quornel::lsp
