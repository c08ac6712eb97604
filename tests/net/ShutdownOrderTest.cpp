// The way out: the engine's components close the connection, then the shell stops the network
// task, before the process's statics go; a shell run that used the connection ends clean.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/NetTestSupport.h"
#include "tests/support/ProgramRun.h"

namespace nettest {
namespace {

namespace fs = std::filesystem;

// Runs two engine lives against one server. The first ends with its connection closed but its task
// running, and ShutdownAll then ends that task. The second must get a fresh task that still
// carries messages both ways.
TEST(ShutdownOrder, ShutdownAllAfterTheEngineStopsTheNetworkTask_AndALaterConnectStartsANewOne) {
  GameTestServer server;
  // The queues are reached through a static call and do not belong to one component, so anything
  // an earlier test left there is dropped first.
  CNetwork::ClearQueues();
  // Both pointers are declared outside the block so that the task and the client can still be
  // examined after the engine inside it is destroyed.
  std::shared_ptr<BackgroundTask> task;
  std::shared_ptr<TcpClient> client;
  {
    TestEngine test;
    test.Step(1.0);
    auto* object = SceneObject::Create("Network");
    auto* entrance = object->AddComponent<RecordingEntrance>();
    auto* network = object->AddComponent<CNetwork>();
    test.Step(0);
    network->Connect("127.0.0.1", server.Port());
    // The condition steps a frame on each try, because arriving messages are handed to the
    // entrance while the engine steps; waiting without stepping would not see them.
    ASSERT_TRUE(WaitFor([&] {
      test.Step(0);
      return !entrance->messages.empty();
    }));
    task = network->NetTask();
    client = network->TcpClientNow();
    ASSERT_TRUE(WaitFor([&] { return task->Status() == TaskStatus::Running; }));
  }
  // The engine is gone: its component closed the connection, and the task still runs (it
  // survives every close) until the shell stops it.
  EXPECT_TRUE(client->IsClosed());
  EXPECT_EQ(task->Status(), TaskStatus::Running);
  BackgroundTask::ShutdownAll();
  EXPECT_EQ(task->Status(), TaskStatus::RanToCompletion);  // returned, its thread joined

  // A shell started afterwards in the same process gets a running task of its own.
  CNetwork::ClearQueues();
  TestEngine test;
  test.Step(1.0);
  auto* object = SceneObject::Create("Network");
  auto* entrance = object->AddComponent<RecordingEntrance>();
  auto* network = object->AddComponent<CNetwork>();
  test.Step(0);
  network->Connect("127.0.0.1", server.Port());
  // The old task is still held by the local pointer, so its address cannot have been reused and a
  // different pointer really means a different task.
  ASSERT_NE(network->NetTask(), task);
  ASSERT_TRUE(WaitFor([&] {
    test.Step(0);
    return !entrance->messages.empty();
  }));
  EXPECT_TRUE(WaitFor([&] { return network->NetTask()->Status() == TaskStatus::Running; }));
  // Peers are counted from 0 over the server's life, so the second engine's connection is number
  // 1.
  ASSERT_TRUE(server.Peer(1)->Send(Frame(31, Bytes("after"))));
  ASSERT_TRUE(WaitFor([&] {
    test.Step(0);
    return entrance->messages.size() == 2;
  }));
  EXPECT_EQ(entrance->Ids(), (std::vector<std::int32_t>{257, 31}));
}

// Runs the real shell on a small Lua module and judges it by exit code and output. Message 257
// makes the script quit with 0 and 258 with 3, so the code tells which one came.
TEST(ShutdownOrder, AShellRunThatConnectedStopsItsTasksBeforeItEnds) {
  GameTestServer server;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // folder.
  const fs::path dir = fs::temp_directory_path() / ("shutdown-order-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path module = dir / "connect.lua";
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before the shell opens it.
  std::ofstream(module) << "class(\"GameEntrance\")\n"
                           "function GameEntrance.Initialize()\n"
                           "  local network = CNetwork.Instance\n"
                           "  if network == nil then network = SceneObject.new(\"Network\"):AddComponent(CNetwork) end\n"
                           "  network:Connect(\"127.0.0.1\", "
                        << server.Port()
                        << ")\n"
                           "end\n"
                           "function GameEntrance.ProcessNetwork(msg)\n"
                           "  print(\"message \" .. msg.messageID)\n"
                           "  if msg.messageID == 257 then App.Quit(0) end\n"
                           "  if msg.messageID == 258 then App.Quit(3) end\n"
                           "end\n"
                           "function GameEntrance.ProcessServerTime(res) end\n"
                           "function GameEntrance.ProcessAudioSource(id) end\n"
                           "function GameEntrance.ProcessOpenExplainPanel() end\n";
  const fs::path out = dir / "out.log";
  // Both output streams go to one file in append mode, so neither overwrites what the other wrote.
  const int code = test_support::RunProgram(SHELL_APP_PATH,
                                            {"run-module", module.string(), "--frame-rate", "0", "--seconds", "60"},
                                            {.out = out.string(), .err = out.string(), .append = true});
  std::ifstream in(out, std::ios::binary);
  // The log is read into memory before the folder is removed, since the checks below print it when
  // they fail.
  const std::string output{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  fs::remove_all(dir);
  EXPECT_EQ(code, 0) << output;
  EXPECT_NE(output.find("message 257"), std::string::npos) << output;
  EXPECT_EQ(output.find("background tasks were still running at exit"), std::string::npos) << output;
  EXPECT_NE(server.Peer(0), nullptr);
}

}  // namespace
}  // namespace nettest
