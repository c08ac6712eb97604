#include "platform/core/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/FileIo.h"

namespace {

namespace fs = std::filesystem;
using Stream = ChildProcess::Stream;

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("child-process-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir_;
};

TEST_F(ChildProcessTest, PipesCarryInputAndOutputAndTheArgumentsReachTheProgramAsGiven) {
  ChildProcess::Options options;
  options.streams[0] = Stream::Pipe();
  options.streams[1] = Stream::Pipe();
  options.searchPath = true;
  ChildProcess cat({"cat"}, options);
  ASSERT_TRUE(FileIo::WriteAll(cat.pipe(0), "line one\n'quoted' $HOME ; two\n"));
  cat.ClosePipe(0);
  EXPECT_EQ(cat.pipe(0), -1);
  EXPECT_EQ(FileIo::ReadAll(cat.pipe(1)).value_or("?"), "line one\n'quoted' $HOME ; two\n");
  EXPECT_EQ(cat.Wait(), 0);

  // No shell between: quotes, spaces and ';' arrive as one argument each.
  options.streams.erase(0);
  ChildProcess echo({"printf", "%s|", "a b", "'c'", "; d", "$HOME"}, options);
  EXPECT_EQ(FileIo::ReadAll(echo.pipe(1)).value_or("?"), "a b|'c'|; d|$HOME|");
  EXPECT_EQ(echo.Wait(), 0);

  // A pipe on a descriptor above the standard three, next to a file on another one.
  ChildProcess::Options high;
  high.searchPath = true;
  high.streams[1] = Stream::WriteTo(Path("out"));
  high.streams[3] = Stream::Pipe();
  high.streams[4] = Stream::WriteTo(Path("four"));
  ChildProcess sh({"sh", "-c", "echo three >&3; echo four >&4; echo one"}, high);
  EXPECT_EQ(FileIo::ReadAll(sh.pipe(3)).value_or("?"), "three\n");
  EXPECT_EQ(sh.Wait(), 0);
  EXPECT_EQ(Read(Path("out")), "one\n");
  EXPECT_EQ(Read(Path("four")), "four\n");
}

TEST_F(ChildProcessTest, FilesAndTheEnvironmentAreSetUpAsAsked) {
  {
    std::ofstream(Path("in")) << "from a file\n";
    std::ofstream(Path("appended")) << "kept\n";
    std::ofstream(Path("replaced")) << "gone\n";
  }
  ChildProcess::Options options;
  options.searchPath = true;
  options.streams[0] = Stream::ReadFrom(Path("in"));
  options.streams[1] = Stream::AppendTo(Path("appended"));
  EXPECT_EQ(ChildProcess({"cat"}, options).Wait(), 0);
  EXPECT_EQ(Read(Path("appended")), "kept\nfrom a file\n");

  options.streams[1] = Stream::WriteTo(Path("replaced"));
  options.environment = {"CHILD_PROCESS_TEST=first", "PATH=/usr/bin:/bin"};
  EXPECT_EQ(ChildProcess({"printenv", "CHILD_PROCESS_TEST"}, options).Wait(), 0);
  EXPECT_EQ(Read(Path("replaced")), "first\n");

  options.streams[0] = Stream::Null();
  options.streams[1] = Stream::WriteTo(Path("empty"));
  EXPECT_EQ(ChildProcess({"cat"}, options).Wait(), 0);
  EXPECT_EQ(Read(Path("empty")), "");
}

TEST_F(ChildProcessTest, ExitStatusesSignalsAndBoundedWaits) {
  ChildProcess::Options options;
  options.searchPath = true;
  EXPECT_EQ(ChildProcess({"true"}, options).Wait(), 0);
  EXPECT_EQ(ChildProcess({"false"}, options).Wait(), 1);
  EXPECT_EQ(ChildProcess({"sh", "-c", "exit 7"}, options).Wait(), 7);

  ChildProcess sleeper({"sleep", "600"}, options);
  EXPECT_TRUE(sleeper.Running());
  EXPECT_EQ(sleeper.WaitFor(std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_EQ(sleeper.StopWith(SIGTERM), ChildProcess::kSignalled);
  EXPECT_FALSE(sleeper.Running());
  EXPECT_EQ(sleeper.Wait(), ChildProcess::kSignalled) << "a reaped child keeps its status";

  ChildProcess quick({"true"}, options);
  EXPECT_EQ(quick.WaitFor(std::chrono::seconds(30)), 0);
}

TEST_F(ChildProcessTest, AChildStillRunningIsKilledWithItsOwner) {
  ChildProcess::Options options;
  options.searchPath = true;
  pid_t pid = 0;
  {
    ChildProcess sleeper({"sleep", "600"}, options);
    pid = sleeper.pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, 0), 0);
  }
  // Killed and reaped: the process id no longer names a process of ours.
  EXPECT_NE(::kill(pid, 0), 0);

  ChildProcess moved({"sleep", "600"}, options);
  pid = moved.pid();
  ChildProcess owner = std::move(moved);
  EXPECT_EQ(moved.pid(), -1);
  EXPECT_EQ(owner.pid(), pid);
  EXPECT_TRUE(owner.Running());
}

TEST_F(ChildProcessTest, ADetachedChildRunsOnAndAProgramThatCannotStartThrows) {
  ChildProcess::Options options;
  options.streams[1] = Stream::WriteTo(Path("detached"));
  options.searchPath = true;
  {
    ChildProcess child({"sh", "-c", "echo ran"}, options);
    child.Detach();
    EXPECT_EQ(child.pid(), -1);
  }
  // The detached child finishes on its own; a bounded wait for its output.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Read(Path("detached")) != "ran\n" && std::chrono::steady_clock::now() < deadline) {
    ::poll(nullptr, 0, 10);
  }
  EXPECT_EQ(Read(Path("detached")), "ran\n");

  EXPECT_THROW(ChildProcess({Path("no-such-program")}), std::runtime_error);
  EXPECT_THROW(ChildProcess({"no-such-program-anywhere"}, options), std::runtime_error);
  EXPECT_THROW(ChildProcess(std::vector<std::string>{}), std::invalid_argument);
}

}  // namespace
