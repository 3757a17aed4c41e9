#include "lsp/language_server.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "lsp/message_stream.h"
#include "lsp/server.h"
#include "lsp/stdio.h"

namespace quornel::lsp {
namespace {

// Milliseconds from now to `when`, rounded up so the wait never ends early.
int MillisecondsUntil(Server::Clock::time_point when) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(when - Server::Clock::now()).count();
  return left <= 0 ? 0 : left > 60'000 ? 60'000 : static_cast<int>(left);
}

int ServeLoop(engine::PluginHost& plugin, const ServerOptions& options, int in, int out, std::ostream& log) {
  bool outputOpen = true;
  Server server(plugin, options, log, [&](const std::string& body) {
    if (outputOpen && !WriteFramed(out, body)) {
      outputOpen = false;
      log << "quornel lsp: the client stopped reading: " << std::strerror(errno) << std::endl;
    }
  });
  MessageReader reader;
  std::string body, error;
  std::string buffer(1 << 18, '\0');
  for (;;) {
    for (MessageReader::Result r; (r = reader.Next(body, error)) != MessageReader::Result::kNeedMore;) {
      if (r == MessageReader::Result::kBadHeader) {
        log << "quornel lsp: skipped a message: " << error << std::endl;
        continue;
      }
      server.Handle(body);
      if (const std::optional<int> code = server.ExitCode()) return *code;
    }
    const std::optional<Server::Clock::time_point> due = server.CheckDue(Server::Clock::now());
    if (!outputOpen) return 1;
    const int ready = WaitForInput(in, due ? MillisecondsUntil(*due) : -1);
    if (ready < 0 && errno != EINTR) {
      log << "quornel lsp: cannot wait for input: " << std::strerror(errno) << std::endl;
      return 1;
    }
    if (ready <= 0) continue;
    const std::ptrdiff_t got = ReadInput(in, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      log << "quornel lsp: cannot read input: " << std::strerror(errno) << std::endl;
      return 1;
    }
    if (got == 0) {
      log << "quornel lsp: the input ended without 'exit'" << std::endl;
      return 1;
    }
    reader.Append(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
}

}  // namespace

int Serve(engine::PluginHost& plugin, const ServerOptions& options, int in, int out, std::ostream& log) {
  const StreamsPrepared prepared(in, out);
  try {
    return ServeLoop(plugin, options, in, out, log);
  } catch (const std::exception& e) {
    log << "quornel lsp: stopped: " << e.what() << std::endl;
  } catch (...) {
    log << "quornel lsp: stopped on an unknown error" << std::endl;
  }
  return 1;
}

}  // namespace quornel::lsp
