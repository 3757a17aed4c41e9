// The language server's answer to an edit of a 1 MB Japanese document:
// from writing a didChange to reading the publishDiagnostics it causes,
// with the server in a thread over pipes as an editor drives it. The
// baseline is the same megabyte copied through a pipe. The budget is
// 50 ms, the default debounce of 20 ms included.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "bench/bench_plugin.h"
#include "bench/ratio.h"
#include "engine/filters/plugin_host.h"
#include "lsp/language_server.h"
#include "lsp/message_stream.h"
#include "platform/unicode_text.h"

namespace quornel::bench {
namespace {

using nlohmann::json;

constexpr std::size_t kDocumentBytes = 1 << 20;

// Ordinary prose that every rule passes, and every twentieth line one with
// findings: 〜 (a look-alike), 剝 (JIS X 0213 only), 𠮟 and a decomposed が.
std::string SparseDocument() {
  static constexpr const char* kLines[] = {
      "\xE5\x90\xBE\xE8\xBC\xA9\xE3\x81\xAF\xE7\x8C\xAB\xE3\x81\xA7\xE3\x81\x82\xE3\x82\x8B\xE3\x80\x82"
      "\xE5\x90\x8D\xE5\x89\x8D\xE3\x81\xAF\xE3\x81\xBE\xE3\x81\xA0\xE7\x84\xA1\xE3\x81\x84\xE3\x80\x82",
      "\xE3\x81\xA9\xE3\x81\x93\xE3\x81\xA7\xE7\x94\x9F\xE3\x82\x8C\xE3\x81\x9F\xE3\x81\x8B\xE3\x81\xA8"
      "\xE3\x82\x93\xE3\x81\xA8\xE8\xA6\x8B\xE5\xBD\x93\xE3\x81\x8C\xE3\x81\xA4\xE3\x81\x8B\xE3\x81\xAC\xE3\x80\x82"
      " Version 5.0 (2026)",
      "\xE4\xBD\x95\xE3\x81\xA7\xE3\x82\x82\xE8\x96\x84\xE6\x9A\x97\xE3\x81\x84\xE3\x81\x98\xE3\x82\x81"
      "\xE3\x81\x98\xE3\x82\x81\xE3\x81\x97\xE3\x81\x9F\xE6\x89\x80\xE3\x81\xA7\xE3\x83\x8B\xE3\x83\xA3"
      "\xE3\x83\xBC\xE3\x83\x8B\xE3\x83\xA3\xE3\x83\xBC\xE6\xB3\xA3\xE3\x81\x84\xE3\x81\xA6\xE3\x81\x84"
      "\xE3\x81\x9F\xE4\xBA\x8B\xE3\x81\xA0\xE3\x81\x91\xE3\x81\xAF\xE8\xA8\x98\xE6\x86\xB6\xE3\x81\x97"
      "\xE3\x81\xA6\xE3\x81\x84\xE3\x82\x8B\xE3\x80\x82",
  };
  const std::string findings =
      "\xE5\x8D\x88\xE5\xBE\x8C" "3" "\xE6\x99\x82\xE3\x80\x9C" "5" "\xE6\x99\x82\xE3\x80\x81\xE5\x89\x9D\xE9\x9B\xA2"
      "\xE3\x81\x97\xE3\x81\xA6\xF0\xA0\xAE\x9F\xE3\x82\x8B\xE3\x81\x8B\xE3\x82\x99\xE3\x80\x82";
  std::string text;
  for (std::size_t line = 0; text.size() < kDocumentBytes; ++line) {
    text += line % 20 == 19 ? findings : kLines[line % std::size(kLines)];
    text += '\n';
  }
  return text;
}

// The generated corpus, a finding every few dozen characters.
std::string DenseDocument() {
  std::string text = platform::Utf8Lenient(Corpora().front().text);
  text.resize(text.rfind('\n', kDocumentBytes) + 1);
  return text;
}

// A server in a thread and the client's ends of its pipes.
class Session {
 public:
  explicit Session(engine::PluginHost& plugin, std::chrono::milliseconds debounce) {
    if (::pipe2(toServer_, O_CLOEXEC) != 0 || ::pipe2(fromServer_, O_CLOEXEC) != 0) std::abort();
    lsp::ServerOptions options;
    options.debounce = debounce;
    server_ = std::thread([this, &plugin, options] {
      lsp::Serve(plugin, options, toServer_[0], fromServer_[1], log_);
      ::close(fromServer_[1]);
    });
  }
  ~Session() {
    ::close(toServer_[1]);
    server_.join();
    ::close(toServer_[0]);
    ::close(fromServer_[0]);
  }

  bool Send(const json& message) { return lsp::WriteAll(toServer_[1], lsp::Frame(message.dump())); }

  // Reads messages up to the diagnostics published for `version`; false if
  // the server ends first.
  bool WaitForDiagnostics(std::int64_t version, std::size_t* count = nullptr) {
    const std::string wanted = "\"version\":" + std::to_string(version) + "}";
    std::string body, error;
    char buffer[1 << 16];
    for (;;) {
      while (true) {
        const lsp::MessageReader::Result r = reader_.Next(body, error);
        if (r == lsp::MessageReader::Result::kNeedMore) break;
        // The version is the last member of the params, after the diagnostics.
        if (r == lsp::MessageReader::Result::kMessage && body.find("publishDiagnostics") != std::string::npos &&
            body.compare(body.size() - std::min(body.size(), wanted.size() + 1), wanted.size(), wanted) == 0) {
          if (count != nullptr) *count = json::parse(body)["params"]["diagnostics"].size();
          return true;
        }
      }
      const ssize_t got = ::read(fromServer_[0], buffer, sizeof buffer);
      if (got <= 0) return false;
      reader_.Append(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
  }

 private:
  int toServer_[2];
  int fromServer_[2];
  std::ostringstream log_;
  std::thread server_;
  lsp::MessageReader reader_;
};

const char* kUri = "file:///bench/document.txt";

void ChangeToDiagnostics(benchmark::State& state, const std::string& text, std::chrono::milliseconds debounce) {
  engine::PluginHost* plugin = Plugin(state);
  if (plugin == nullptr) return;
  Session session(*plugin, debounce);
  std::size_t findings = 0;
  const json document{{"uri", kUri}, {"languageId", "plaintext"}, {"version", 1}, {"text", text}};
  const json initialize{{"capabilities", json::object()}};
  if (!session.Send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", initialize}}) ||
      !session.Send(
          {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"}, {"params", {{"textDocument", document}}}}) ||
      !session.WaitForDiagnostics(1, &findings)) {
    state.SkipWithError("the server did not publish the opened document's diagnostics");
    return;
  }
  // Each edit types 〜 at the start of a line in the middle, or takes it out again.
  const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') / 2);
  std::int64_t version = 1;
  for (auto _ : state) {
    ++version;
    const bool insert = version % 2 == 0;
    const json range{{"start", {{"line", line}, {"character", 0}}},
                     {"end", {{"line", line}, {"character", insert ? 0 : 1}}}};
    session.Send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/didChange"},
                  {"params",
                   {{"textDocument", {{"uri", kUri}, {"version", version}}},
                    {"contentChanges", {{{"range", range}, {"text", insert ? "\xE3\x80\x9C" : ""}}}}}}});
    if (!session.WaitForDiagnostics(version)) {
      state.SkipWithError("the server stopped");
      return;
    }
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

// The same megabyte written into a pipe and read out by another thread.
void PipeCopy(benchmark::State& state, const std::string& text) {
  int data[2], done[2];
  if (::pipe2(data, O_CLOEXEC) != 0 || ::pipe2(done, O_CLOEXEC) != 0) std::abort();
  std::thread reader([&] {
    std::string buffer(1 << 16, '\0');
    for (;;) {
      std::size_t left = text.size();
      while (left > 0) {
        const ssize_t got = ::read(data[0], buffer.data(), std::min(left, buffer.size()));
        if (got <= 0) return;
        left -= static_cast<std::size_t>(got);
      }
      if (!lsp::WriteAll(done[1], "!")) return;
    }
  });
  char ack;
  for (auto _ : state) {
    if (!lsp::WriteAll(data[1], text) || ::read(done[0], &ack, 1) != 1) state.SkipWithError("the pipe broke");
  }
  ::close(data[1]);
  reader.join();
  for (const int fd : {data[0], done[0], done[1]}) ::close(fd);
}

const bool registered = [] {
  const auto sparse = std::make_shared<std::string>(SparseDocument());
  const auto dense = std::make_shared<std::string>(DenseDocument());
  using std::chrono::milliseconds;
  const struct {
    const char* name;
    std::shared_ptr<std::string> text;
    milliseconds debounce;
  } cases[] = {
      {"LspChangeToDiagnostics/sparse", sparse, milliseconds(20)},
      {"LspChangeToDiagnostics/sparse_nodebounce", sparse, milliseconds(0)},
      {"LspChangeToDiagnostics/dense", dense, milliseconds(20)},
      {"LspChangeToDiagnostics/dense_nodebounce", dense, milliseconds(0)},
  };
  for (const auto& c : cases) {
    const auto text = c.text;
    const milliseconds debounce = c.debounce;
    benchmark::RegisterBenchmark(c.name, [text, debounce](benchmark::State& state) {
      ChangeToDiagnostics(state, *text, debounce);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
    RegisterRatio(std::string(c.name) + "/real_time", "LspPipeCopy1MB/real_time", 0);
  }
  benchmark::RegisterBenchmark("LspPipeCopy1MB", [sparse](benchmark::State& state) { PipeCopy(state, *sparse); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  return true;
}();

}  // namespace
}  // namespace quornel::bench
