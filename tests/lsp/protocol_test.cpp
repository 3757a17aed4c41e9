// The protocol's life cycle and its errors: whatever a client sends, the
// server answers what it can, says what it cannot, and goes on serving.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

#include "lsp/lsp_fixture.h"
#include "lsp/message_stream.h"

namespace quornel::testing {
namespace {

TEST_F(LspTest, ExitSaysWhetherShutdownCameFirst) {
  session_->Initialize();
  EXPECT_EQ(session_->Finish(), 0);

  Restart({});
  session_->Initialize();
  session_->Notify("exit", nullptr);
  EXPECT_EQ(session_->CloseInput(), 1) << "exit without shutdown";

  Restart({});
  session_->Initialize();
  EXPECT_EQ(session_->CloseInput(), 1) << "the input ended";
}

TEST_F(LspTest, AfterShutdownOnlyExitIsTaken) {
  session_->Initialize();
  ASSERT_EQ(session_->Call("shutdown", nullptr)["result"], nullptr);
  EXPECT_EQ(session_->Call("textDocument/codeAction", json::object())["error"]["code"], -32600);
  EXPECT_EQ(session_->Call("shutdown", nullptr)["error"]["code"], -32600);
  session_->Open(kUri, kWaveDash);
  session_->Notify("exit", nullptr);
  EXPECT_EQ(session_->CloseInput(), 0);
  EXPECT_FALSE(session_->Queued([](const json& m) { return m.contains("method"); }))
      << "a document opened after shutdown was checked";
}

TEST_F(LspTest, RequestsBeforeInitializeAreRefused) {
  EXPECT_EQ(session_->Call("textDocument/codeAction", json::object())["error"]["code"], -32002);
  session_->Initialize();
  EXPECT_EQ(session_->Call("initialize", {{"capabilities", json::object()}})["error"]["code"], -32600)
      << "initialize twice";
  EXPECT_EQ(session_->Finish(), 0);
}

// Each row is sent to one server in turn; after each, a request of its own
// must still be answered, with nothing else answered in between. The rows'
// ids are strings, apart from the session's numbered requests.
TEST_F(LspTest, EveryErrorIsAnsweredOrLoggedAndTheServerGoesOn) {
  session_->Initialize();
  session_->Open(kUri, kWaveDash + "\n");
  session_->Diagnostics(kUri);
  const auto frame = [](const std::string& body) { return lsp::Frame(body); };
  const struct {
    const char* why;
    std::string bytes;
    int code;  // the error answered, with id `id`; 0: nothing answered
    json id;
  } cases[] = {
      {"not JSON", frame("{\"jsonrpc\":\"2.0\",\"id\":5,"), -32700, nullptr},
      {"JSON but no object", frame("[1,2]"), -32600, nullptr},
      {"no method", frame(R"({"jsonrpc":"2.0","id":"x"})"), -32600, "x"},
      {"an id that is an object", frame(R"({"jsonrpc":"2.0","id":{},"method":"shutdown"})"), -32600, nullptr},
      {"an unknown method", frame(R"({"jsonrpc":"2.0","id":"m","method":"textDocument/hover","params":{}})"), -32601,
       "m"},
      {"params without the document",
       frame(R"({"jsonrpc":"2.0","id":"p7","method":"textDocument/codeAction","params":{}})"), -32602, "p7"},
      {"a position of the wrong type",
       frame(R"({"jsonrpc":"2.0","id":"p8","method":"textDocument/codeAction","params":{"textDocument":{"uri":")" +
             std::string(kUri) +
             R"("},"range":{"start":{"line":-1,"character":0},"end":{"line":0,"character":"a"}},"context":{}}})"),
       -32602, "p8"},
      {"a range past the end",
       frame(R"({"jsonrpc":"2.0","id":"p9","method":"textDocument/codeAction","params":{"textDocument":{"uri":")" +
             std::string(kUri) + R"("},"range":{"start":{"line":0,"character":0},"end":{"line":5,"character":0}}}})"),
       -32602, "p9"},
      {"an unknown notification", frame(R"({"jsonrpc":"2.0","method":"textDocument/willSave","params":{}})"), 0,
       nullptr},
      {"$/cancelRequest", frame(R"({"jsonrpc":"2.0","method":"$/cancelRequest","params":{"id":3}})"), 0, nullptr},
      {"a notification with bad params", frame(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":7})"), 0,
       nullptr},
      {"a response to no request of ours", frame(R"({"jsonrpc":"2.0","id":"r99","result":null})"), 0, nullptr},
      {"a length that is no number", "Content-Length: many\r\n\r\n{}", 0, nullptr},
      {"no Content-Length", "Content-Type: application/json\r\n\r\n{\"id\":1}", 0, nullptr},
      {"a line that is no header", "\x01\x02 hello\r\n", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    session_->SendRaw(c.bytes);
    const json probe = session_->Call(
        "textDocument/codeAction",
        {{"textDocument", {{"uri", kUri}}}, {"range", Range(0, 0, 0, 1)}, {"context", json::object()}});
    ASSERT_TRUE(probe.contains("result")) << "the server stopped answering: " << probe.dump();
    EXPECT_EQ(probe["result"].size(), 2u);
    const json answer =
        session_->Take([](const json& m) { return !m.contains("method"); }, std::chrono::milliseconds(0));
    if (c.code == 0) {
      EXPECT_TRUE(answer.is_null()) << answer.dump();
    } else {
      ASSERT_FALSE(answer.is_null());
      EXPECT_EQ(answer["error"]["code"], c.code) << answer.dump();
      EXPECT_EQ(answer["id"], c.id);
      EXPECT_FALSE(answer["error"]["message"].get<std::string>().empty());
    }
  }
  EXPECT_EQ(session_->Finish(), 0);
  const std::string log = session_->Log();
  for (const char* said : {"skipped a message: a Content-Length that is no length", "without Content-Length",
                           "not a header line", "textDocument/willSave", "textDocument/didOpen"}) {
    EXPECT_NE(log.find(said), std::string::npos) << said << " in\n" << log;
  }
  EXPECT_EQ(log.find("cancelRequest"), std::string::npos) << "$/ notifications pass silently";
}

// A client that goes away while the server writes: Serve returns, and the
// process is not killed by SIGPIPE.
TEST_F(LspTest, AClientThatStopsReadingEndsTheServerOnly) {
  int toServer[2], fromServer[2];
  ASSERT_EQ(::pipe2(toServer, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(fromServer, O_CLOEXEC), 0);
  ::close(fromServer[0]);
  std::ostringstream log;
  int code = -1;
  std::thread server([&] { code = lsp::Serve(*plugin_, {}, toServer[0], fromServer[1], log); });
  ASSERT_TRUE(lsp::WriteAll(toServer[1], lsp::Frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})")));
  server.join();
  EXPECT_EQ(code, 1);
  EXPECT_NE(log.str().find("stopped reading"), std::string::npos) << log.str();
  for (const int fd : {toServer[0], toServer[1], fromServer[1]}) ::close(fd);
}

}  // namespace
}  // namespace quornel::testing
