// Runs the real `shell-tool serve` and talks to it over 127.0.0.1: the port comes from its
// "listening" line, every request is checked both in its answer and in the line it prints.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/Encryption.h"
#include "net/CCircularBuffer.h"
#include "net/NetFrame.h"
#include "net/UserheartV2.h"
#include "platform/core/ChildProcess.h"
#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"
#include "tests/support/PipedProcess.h"
#include "tests/support/ProgramRun.h"
#include "tools/RateLimiter.h"

namespace {

namespace fs = std::filesystem;

// Every wait on the server is bounded by this, so a broken server fails the test instead of
// hanging it; nothing is asserted about how long anything takes.
constexpr auto PATIENCE = std::chrono::seconds(30);

// Gives the bytes of the file unchanged. A file that cannot be opened reads as empty, so an error
// message built from it still works when the server wrote nothing.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One running `shell-tool serve`, its standard output read through a pipe. Killed if still
// running when it goes away.
class ServeProcess {
 public:
  // Starts the server and returns once its first line has announced the port. From then on the
  // server accepts connections, so no test needs to sleep or retry before its first request.
  ServeProcess(std::vector<std::string> args, const fs::path& errFile)
      : process_(SHELL_TOOL_PATH, Serve(std::move(args)), errFile.string()) {
    const std::optional<std::string> first = NextLine();
    // The dots are escaped and the whole line has to match, so a server on another address, or a
    // changed wording, counts as not started.
    static const std::regex listening(R"(serve: listening on http://127\.0\.0\.1:(\d+))");
    std::smatch match;
    if (!first || !std::regex_match(*first, match, listening)) {
      // A constructor cannot use a fatal gtest assertion, so it throws. process_ is already built
      // at this point, and its destructor runs while the exception leaves.
      throw std::runtime_error("no listening line; got: " + first.value_or("(end of output)") +
                               "; stderr: " + ReadWhole(errFile));
    }
    port_ = std::stoi(match[1]);
  }
  // The object owns a running process, so there must not be two of them for the same child.
  ServeProcess(const ServeProcess&) = delete;
  ServeProcess& operator=(const ServeProcess&) = delete;

  int port() const { return port_; }

  // The next line of output (without its line break); nothing at the end of the output or when
  // none comes in time.
  std::optional<std::string> NextLine() { return process_.NextLine(PATIENCE); }

  // Sends the signal and waits for the exit status.
  int StopWith(int signal) { return process_.StopWith(signal); }
  // For a server that ends by itself, as with --seconds; it sends no signal.
  int Wait() { return process_.Wait(); }

  // Builds a new client for each call, so calls share no connection and several threads can make
  // requests through one ServeProcess.
  httplib::Result Get(const std::string& target, const httplib::Headers& headers = {}) {
    return Client().Get(target.c_str(), headers);
  }
  // The content type can be changed so that a test can also send what the log collector refuses.
  httplib::Result PostForm(const std::string& target, const std::string& body,
                           const std::string& contentType = "application/x-www-form-urlencoded") {
    return Client().Post(target.c_str(), body, contentType.c_str());
  }

  // A status of 0 means that no HTTP/1.1 status line came back, whether the connection failed or
  // the answer was something else.
  struct RawAnswer {
    int status = 0;
    std::string text;  // the whole answer, head and body
  };
  // The request target sent byte for byte as given, which no client library promises.
  RawAnswer RawGet(const std::string& target) const {
    RawAnswer answer;
    // SOCK_CLOEXEC keeps the descriptor out of programs that this process starts.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      return answer;
    }
    // Asks the server to close the connection after the answer. The loop below relies on that,
    // since it reads to the end of the stream and does not look at the announced length.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // With MSG_NOSIGNAL, writing to a closed connection gives an error; otherwise SIGPIPE would
    // end the whole test program.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      // The deadline is set once for the whole answer. A server that sends a few bytes now and
      // then cannot push it back.
      const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
      for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{fd, POLLIN, 0};
        // poll gives 0 when time is up and a negative value on an error. Either way the loop ends
        // with what has arrived so far.
        if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) break;
        answer.text.append(chunk, static_cast<std::size_t>(got));
      }
    }
    ::close(fd);
    // The prefix is 9 characters long, so atoi starts at the digits: "HTTP/1.1 404 Not Found"
    // gives 404.
    if (answer.text.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::atoi(answer.text.c_str() + 9);
    return answer;
  }

 private:
  httplib::Client Client() const {
    // Both timeouts are set so that a server that stops answering leads to an empty result and not
    // to an endless wait.
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(PATIENCE);
    client.set_read_timeout(PATIENCE);
    return client;
  }

  // Puts the command name in front of the options. It is static because it is called while the
  // members are still being initialised.
  static std::vector<std::string> Serve(std::vector<std::string> args) {
    args.insert(args.begin(), "serve");
    return args;
  }

  test_support::PipedProcess process_;
  int port_ = 0;

 public:
  int Port() const { return port_; }
};

// Gives each test its own folder and the means to start servers on files in it. The server's
// output is read in order and unread lines stay in the pipe, so a test that checks lines has to
// take every line it causes. One line skipped or left over shifts all later comparisons.
class ServeTool : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "serve-tool-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Creates the folders on the way and replaces an existing file, which is how a test edits a file
  // under a running server.
  std::string Write(const fs::path& relative, const std::string& bytes) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // Returns when the server is listening, or throws with its output if it did not start.
  std::unique_ptr<ServeProcess> Start(const std::vector<std::string>& args) {
    return std::make_unique<ServeProcess>(args, dir_ / "serve.err");
  }

  // Runs `shell-tool ARGS` to its end.
  struct Finished {
    int exitCode = -1;
    std::string out;
    std::string err;
  };
  // Waits until the command ends, so it suits command lines that are refused, print help or set
  // --seconds. A server without a time limit would keep it waiting.
  Finished RunToEnd(const std::vector<std::string>& args) {
    const fs::path out = dir_ / "run.out";
    const fs::path err = dir_ / "run.err";
    Finished finished;
    finished.exitCode = test_support::RunProgram(SHELL_TOOL_PATH, args, {.out = out, .err = err});
    finished.out = ReadWhole(out);
    finished.err = ReadWhole(err);
    return finished;
  }

  fs::path dir_;
};

// Bytes 0..n-1 of a pattern that differs at every offset within 251 bytes.
std::string Pattern(std::size_t n) {
  std::string bytes(n, '\0');
  // 251 is prime and below 256, so the pattern does not line up with block sizes that are powers
  // of two. Byte 0 is 0 while byte 65536 is 25, so a block taken from the wrong offset shows up.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(i % 251);
  return bytes;
}

// The text holds characters beyond ASCII, so the comparison after decoding also shows that these
// survive the scrambling.
const std::string kVersionList =
    "{\n  \"AppName\": \"Demo\",\n  \"Notice\": \"Zürich — 漢字 😀\",\n  \"VersionList\": [\n"
    "    {\"version\": \"1.0.0\", \"newVersion\": \"1.0.1\", \"cdnVersion\": \"?v=1\"}\n  ]\n}\n";

TEST_F(ServeTool, VersionListIsServedScrambledAndReadAgainForEveryRequest) {
  const std::string file = Write("versions.json", kVersionList);
  auto serve = Start({"--version-list", file});

  const auto first = serve->Get("/versionlist");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  // The member name must not be readable in the body; the next check shows that the body is still
  // the same list once decoded.
  EXPECT_EQ(first->body.find("VersionList"), std::string::npos) << "served in plain text";
  EXPECT_EQ(Encryption::DeEncrypConfig(first->body), kVersionList);
  // The number at the end is the size of the body as sent, that is, of the scrambled text and not
  // of the file.
  EXPECT_EQ(serve->NextLine(), "serve: GET /versionlist -> 200 " + std::to_string(first->body.size()));

  // The operator edits the file while the server runs: the next request gets the new list.
  const std::string edited = "{\"AppName\": \"Edited\", \"VersionList\": []}";
  Write("versions.json", edited);
  const auto second = serve->Get("/versionlist");
  ASSERT_TRUE(second);
  EXPECT_EQ(Encryption::DeEncrypConfig(second->body), edited);
  // Takes the line of the second request, so that the loop below starts with its own.
  serve->NextLine();

  // The reason is expected at the start of the response body and again in a line of output, so the
  // client and the operator read the same explanation.
  struct Bad {
    const char* what;
    std::optional<std::string> contents;  // none: the file is removed
    std::string reason;
  };
  const std::vector<Bad> cases = {
      {"cut short", std::string("{\"AppName\": \"Demo\","), "the version list " + file + " is not valid JSON: "},
      {"not JSON at all", std::string("AppName = Demo\n"), "the version list " + file + " is not valid JSON: "},
      {"holds a cipher character", std::string("{\"AppName\": \"Ωmega\"}"),
       "the version list " + file + " cannot be scrambled: character U+03A9 is one the scrambler writes for 'Z'"},
      {"removed", std::nullopt, "cannot read the version list " + file + ": No such file or directory"},
  };
  for (const Bad& bad : cases) {
    // An absent value stands for a removed file, which is a different case from an empty one.
    if (bad.contents) {
      Write("versions.json", *bad.contents);
    } else {
      fs::remove(file);
    }
    const auto answer = serve->Get("/versionlist");
    ASSERT_TRUE(answer) << bad.what;
    // A list that cannot be used is answered with 500, and the last good list is not sent in its
    // place.
    EXPECT_EQ(answer->status, 500) << bad.what;
    EXPECT_EQ(answer->body.rfind(bad.reason, 0), 0u) << bad.what << ": " << answer->body;
    EXPECT_EQ(serve->NextLine(), "serve: GET /versionlist -> 500 " + std::to_string(answer->body.size())) << bad.what;
    // A failure prints two lines, first the request and then the reason. Only the start is
    // compared, since for broken JSON more detail may follow.
    const std::string note = serve->NextLine().value_or("");
    EXPECT_EQ(note.rfind("serve: versionlist: " + bad.reason, 0), 0u) << bad.what << ": " << note;
  }

  // Also creates the file again, as the last case removed it. The same server process has to
  // recover without a restart.
  Write("versions.json", kVersionList);
  const auto repaired = serve->Get("/versionlist");
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->status, 200);
  EXPECT_EQ(Encryption::DeEncrypConfig(repaired->body), kVersionList);

  // A server started without the option does not know the path at all, which is 404 and not the
  // 500 of a list it cannot read.
  const auto none = Start({});
  const auto unserved = none->Get("/versionlist");
  ASSERT_TRUE(unserved);
  EXPECT_EQ(unserved->status, 404);
}

TEST_F(ServeTool, ContentFilesAndByteRanges) {
  // Larger than one read of the server, so that a range can cross from one read to the next.
  const std::string bundle = Pattern(200000);
  Write("content/Bundles/x.bundle", bundle);
  Write("content/empty.bin", "");
  auto serve = Start({"--content", (dir_ / "content").string()});

  // The table gives the request and the whole expected answer. An empty contentRange means that
  // the header must be absent or empty.
  struct Case {
    std::string path;
    std::string range;  // empty: no Range header
    int status;
    std::string body;
    std::string contentRange;
  };
  // Both ends of a range are included, so 65530-131080 is 131080 - 65530 + 1 = 65551 bytes. A form
  // such as -5 asks for the last 5 bytes, which start at 199995. In an empty file even offset 0
  // lies past the end, hence 416.
  const std::vector<Case> cases = {
      {"/content/Bundles/x.bundle", "", 200, bundle, ""},
      {"/content/Bundles/x.bundle", "bytes=10-19", 206, bundle.substr(10, 10), "bytes 10-19/200000"},
      {"/content/Bundles/x.bundle", "bytes=65530-131080", 206, bundle.substr(65530, 65551), "bytes 65530-131080/200000"},
      {"/content/Bundles/x.bundle", "bytes=199990-", 206, bundle.substr(199990), "bytes 199990-199999/200000"},
      {"/content/Bundles/x.bundle", "bytes=-5", 206, bundle.substr(199995), "bytes 199995-199999/200000"},
      // A range reaching past the end is cut to the file.
      {"/content/Bundles/x.bundle", "bytes=199995-300000", 206, bundle.substr(199995), "bytes 199995-199999/200000"},
      {"/content/Bundles/x.bundle", "bytes=200000-", 416, "", "bytes */200000"},
      // Several ranges are not answered as parts: the whole file is.
      {"/content/Bundles/x.bundle", "bytes=0-1,5-6", 200, bundle, ""},
      {"/content/empty.bin", "", 200, "", ""},
      {"/content/empty.bin", "bytes=0-", 416, "", "bytes */0"},
      {"/content/missing.bin", "", 404, "not found\n", ""},
      {"/content/Bundles", "", 404, "not found\n", ""},
      {"/content/", "", 404, "not found\n", ""},
  };
  for (const Case& c : cases) {
    const std::string label = c.path + " " + c.range;
    httplib::Headers headers;
    if (!c.range.empty()) headers.emplace("Range", c.range);
    const auto answer = serve->Get(c.path, headers);
    ASSERT_TRUE(answer) << label;
    EXPECT_EQ(answer->status, c.status) << label;
    // For 416 the body's text is left open; its size still has to agree with the printed line.
    if (c.status != 416) {
      // Compares inside EXPECT_TRUE so that a mismatch prints a size and not 200,000 bytes of
      // pattern.
      EXPECT_TRUE(answer->body == c.body) << label << ": " << answer->body.size() << " bytes";
    }
    EXPECT_EQ(answer->get_header_value("Content-Range"), c.contentRange) << label;
    EXPECT_EQ(serve->NextLine(), "serve: GET " + c.path + " -> " + std::to_string(c.status) + " " +
                                     std::to_string(answer->body.size()))
        << label;
  }

  const auto none = Start({});
  const auto unserved = none->Get("/content/Bundles/x.bundle");
  ASSERT_TRUE(unserved);
  EXPECT_EQ(unserved->status, 404);
}

// --rate paces every /content/ answer together: two files fetched at once take at least as long
// as their bytes need at the rate, and arrive whole. Only a lower bound is checked: a slow machine
// can only make it longer.
TEST_F(ServeTool, RatePacesContentTransfersTogether) {
  const std::string a = Pattern(60000);
  const std::string b = Pattern(40000);
  Write("content/a.bin", a);
  Write("content/b.bin", b);
  auto serve = Start({"--content", (dir_ / "content").string(), "--rate", "200K"});
  const auto start = std::chrono::steady_clock::now();
  std::optional<std::string> first;
  // The second transfer runs in its own thread so that the two overlap and share the rate. The
  // result goes into first, which the main thread does not touch before the join.
  std::thread other([&] {
    if (const auto answer = serve->Get("/content/a.bin")) first = answer->body;
  });
  const auto second = serve->Get("/content/b.bin");
  // The join comes before the assertions. A fatal one returns from the test, and destroying a
  // thread that is still joinable would end the program.
  other.join();
  // Measured when both transfers are done, so it covers all 100,000 bytes. Without the first
  // chunk, 83,616 bytes remain, which need about 0.418 seconds at this rate.
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_TRUE(*first == a);
  EXPECT_TRUE(second->body == b);
  // 100,000 bytes at 200,000 a second; the first chunk of 16 KiB goes at once.
  EXPECT_GE(took, (100000.0 - 16384) / 200000);
  // A range is paced too and cut as without pacing.
  const auto part = serve->Get("/content/a.bin", {{"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_TRUE(part->body == a.substr(100, 100));
}

TEST(RateLimiter, ReservesTheLineInTurnAndSavesNoIdleTime) {
  using Clock = RateLimiter::Clock;
  RateLimiter limiter(1000);  // a byte a millisecond
  // The times are passed in, so the test needs no real waiting and the starting point can be any
  // value.
  const Clock::time_point t0{std::chrono::seconds(100)};
  // Back to back: each reservation starts when the previous one's bytes have gone out.
  EXPECT_EQ(limiter.Reserve(500, t0), t0);
  // The first 500 bytes keep the line busy for 500 ms, so this reservation starts there although
  // it was asked for at t0.
  EXPECT_EQ(limiter.Reserve(250, t0), t0 + std::chrono::milliseconds(500));
  // The line is busy for 500 + 250 = 750 ms. A request made at 600 ms therefore waits until 750.
  EXPECT_EQ(limiter.Reserve(1, t0 + std::chrono::milliseconds(600)), t0 + std::chrono::milliseconds(750));
  // After a pause longer than the queue, the line is free at once and no burst was saved up.
  const Clock::time_point later = t0 + std::chrono::seconds(10);
  // The 2000 bytes may start at once but then occupy the line for two seconds, as the next
  // reservation shows. Credit for the idle time would let that one start earlier.
  EXPECT_EQ(limiter.Reserve(2000, later), later);
  EXPECT_EQ(limiter.Reserve(1, later), later + std::chrono::seconds(2));
  EXPECT_THROW(RateLimiter(0), std::invalid_argument);
}

TEST_F(ServeTool, OneConnectionCarriesManyRequestsAndBurstsOfConnectsAreQueued) {
  Write("content/Bundles/x.bundle", Pattern(1000));
  auto serve = Start({"--content", (dir_ / "content").string()});
  // UniqueFd closes the socket on every way out, including the fatal assertions inside the loop.
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(serve->Port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The request does not ask to close. In HTTP/1.1 the connection then stays open, which is what
  // the test is about.
  const std::string request = "GET /content/Bundles/x.bundle HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  int answered = 0;
  // Lives outside the loop over the requests, so bytes read beyond one answer would be kept for
  // the next.
  std::string pending;
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(FileIo::WriteAll(fd.get(), request)) << "the connection was closed after " << answered << " requests";
    // One whole answer: its head, then the 1000 bytes it announces.
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
      const std::size_t head = pending.find("\r\n\r\n");
      // The blank line that ends the head takes 4 bytes and the file 1000. An answer counts as
      // complete only when all of them have arrived, so a read that stops halfway leads to another
      // one.
      if (head != std::string::npos && pending.size() >= head + 4 + 1000) {
        EXPECT_EQ(pending.rfind("HTTP/1.1 200", 0), 0u) << pending.substr(0, 80);
        EXPECT_EQ(pending.find("Connection: close"), std::string::npos) << "closed after " << i + 1 << " requests";
        pending.erase(0, head + 4 + 1000);
        ++answered;
        break;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd readable{fd.get(), POLLIN, 0};
      // The time left is cut at 0 because poll takes a negative timeout as a wait without end.
      ASSERT_GT(::poll(&readable, 1, static_cast<int>(std::max<long>(left.count(), 0))), 0) << "no answer to request " << i + 1;
      char chunk[4096];
      const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
      ASSERT_GT(got, 0) << "the connection was closed after " << answered << " requests";
      pending.append(chunk, static_cast<std::size_t>(got));
    }
  }
  EXPECT_EQ(answered, 20);
  // The listen queue: `ss` shows a listening socket's backlog as its send queue.
  ChildProcess::Options options;
  options.streams[1] = ChildProcess::Stream::Pipe();
  // Lets ss be found through PATH, as no full path is given.
  options.searchPath = true;
  // The options ask for listening TCP sockets with numeric ports and no header line, and the
  // filter keeps the server's own port.
  const std::vector<std::string> command{"ss", "-ltnH", "sport = :" + std::to_string(serve->Port())};
  ChildProcess ss(command, options);
  // The output is read to its end before waiting for the process. The other way round, a child
  // with more output than the pipe holds would never finish.
  const std::string listing = FileIo::ReadAll(ss.pipe(1)).value_or("");
  ASSERT_EQ(ss.Wait(), 0) << "ss " << command.back();
  const std::string line = listing.substr(0, listing.find('\n'));
  ASSERT_FALSE(line.empty()) << "ss " << command.back();
  std::istringstream fields(line);
  std::string state;
  long received = 0;
  long backlog = 0;
  // The first three columns are the state and the receive and send queues; the address columns
  // after them are not needed.
  fields >> state >> received >> backlog;
  EXPECT_EQ(state, "LISTEN") << line;
  EXPECT_GE(backlog, 128) << "more than a handful of simultaneous connects would wait for a retransmit: " << line;
}

TEST_F(ServeTool, RequestsCannotLeaveTheContentFolder) {
  const std::string secret = "TOP SECRET";
  // The secret lies next to the served folder, one level up, so each path below would reach it if
  // it were followed naively.
  const std::string secretPath = Write("secret.txt", secret);
  Write("served/inside.txt", "inside");
  Write("served/sub/deeper.txt", "deeper");
  // Two links lead out of the folder, one to the file and one to the directory above, and the
  // third stays inside. The rule is about where a link ends, not about links as such.
  fs::create_symlink(secretPath, dir_ / "served/link-out");
  fs::create_directory_symlink(dir_, dir_ / "served/dir-out");
  fs::create_symlink("inside.txt", dir_ / "served/link-in");
  auto serve = Start({"--content", (dir_ / "served").string()});

  // In these targets %2e stands for a dot, %2F for a slash and %00 for a NUL. They cover plain and
  // encoded steps upwards, absolute paths and the two links that lead out.
  const std::vector<std::string> escapes = {
      "/content/../secret.txt",
      "/content/sub/../../secret.txt",
      "/content/%2e%2e/secret.txt",
      "/content/%2E%2E%2Fsecret.txt",
      "/content/sub/%2e%2e%2f%2e%2e%2fsecret.txt",
      "/content/" + secretPath,  // "/content//tmp/.../secret.txt"
      "/content/%2F" + secretPath.substr(1),
      "/content/link-out",
      "/content/dir-out/secret.txt",
      "/content/%00/../secret.txt",
  };
  for (const std::string& target : escapes) {
    // Goes through RawGet so that no client tidies up the dots before the server sees them.
    const auto answer = serve->RawGet(target);
    // Either status is a refusal. The check for the secret is separate, since an error answer must
    // not quote the file either.
    EXPECT_TRUE(answer.status == 400 || answer.status == 404) << target << ": " << answer.text;
    EXPECT_EQ(answer.text.find(secret), std::string::npos) << target;
  }

  // A dot, a doubled slash and a link that stays inside are harmless and have to keep working.
  const std::vector<std::pair<std::string, std::string>> allowed = {
      {"/content/inside.txt", "inside"},
      {"/content/./sub//deeper.txt", "deeper"},
      {"/content/link-in", "inside"},
  };
  for (const auto& [target, body] : allowed) {
    const auto answer = serve->RawGet(target);
    EXPECT_EQ(answer.status, 200) << target;
    // The answer text includes the head, so the body is compared at the end. If the answer is
    // shorter than the body, substr throws and the test fails.
    EXPECT_EQ(answer.text.substr(answer.text.size() - body.size()), body) << target;
  }
}

TEST_F(ServeTool, CentralServerActions) {
  auto serve = Start({});
  // Without --installer the address is made from the server's own port, which differs from run to
  // run and is known only after the start.
  const std::string installer = "http://127.0.0.1:" + std::to_string(serve->port()) + "/installer/shell-latest.apk";
  struct Case {
    std::string target;
    int status;
    std::string body;  // expected start of the body
  };
  const std::vector<Case> cases = {
      {"/center?action=platformbox&pid=3", 200, installer},
      {"/center?action=MobileData&platform=3&type=2&uname=&model=Brand-Model%20X", 200, "ok"},
      {"/center?action=platformbox", 400, "platformbox needs pid=N"},
      {"/center?action=platformbox&pid=three", 400, "platformbox needs pid=N"},
      {"/center?action=Bogus", 400, "unknown action 'Bogus'"},
      {"/center", 400, "no action"},
  };
  for (const Case& c : cases) {
    const auto answer = serve->Get(c.target);
    ASSERT_TRUE(answer) << c.target;
    EXPECT_EQ(answer->status, c.status) << c.target;
    EXPECT_EQ(answer->body.rfind(c.body, 0), 0u) << c.target << ": " << answer->body;
    // A successful answer is taken by the client as it stands, so it has to match in full. For
    // errors the start is enough.
    if (c.status == 200) {
      EXPECT_EQ(answer->body, c.body);
    }
    // The line shows the target as it was sent, with its query and with %20 still encoded.
    EXPECT_EQ(serve->NextLine(), "serve: GET " + c.target + " -> " + std::to_string(c.status) + " " +
                                     std::to_string(answer->body.size()));
  }

  // With --installer the given address is returned unchanged, whatever the port is.
  auto custom = Start({"--installer", "https://downloads.example/shell-2.0.apk"});
  const auto answer = custom->Get("/center?action=platformbox&pid=1");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, "https://downloads.example/shell-2.0.apk");
}

TEST_F(ServeTool, LogCollectorPrintsTheDecodedFields) {
  auto serve = Start({});
  // The form uses both ways to write a space, %20 and '+', and holds a line break (%0A), a
  // backslash (%5C), a tab (%09) and a field without a value.
  const std::string form =
      "roleName=bob%20the%20builder&pformid=1&logString=Null%20reference%0Aat%20Main()&"
      "stackTrace=a%5Cb+c%09d&deviceName=Z%C3%BCrich&empty=";
  const auto answer = serve->PostForm("/log", form);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "ok");
  EXPECT_EQ(serve->NextLine(), "serve: POST /log -> 200 2");
  // After decoding, line break, tab and backslash are printed as \n, \t and \\, so one report
  // stays on one line and the original can be told from it. The fields keep their order and the
  // empty one is still named.
  EXPECT_EQ(serve->NextLine(),
            "serve: log: roleName=bob the builder pformid=1 logString=Null reference\\nat Main() "
            "stackTrace=a\\\\b c\\td deviceName=Zürich empty=");

  // A body of another type is refused with 415 and no log line follows; the next line read below
  // already belongs to the next request.
  const auto typed = serve->PostForm("/log", "{\"roleName\": \"bob\"}", "application/json");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->status, 415);
  EXPECT_EQ(serve->NextLine(), "serve: POST /log -> 415 " + std::to_string(typed->body.size()));

  // The media type is compared without regard to case, and a charset after it is accepted. An
  // empty form is valid and is reported as having no fields.
  const auto charset = serve->PostForm("/log", "", "Application/X-WWW-Form-Urlencoded; charset=UTF-8");
  ASSERT_TRUE(charset);
  EXPECT_EQ(charset->status, 200);
  EXPECT_EQ(serve->NextLine(), "serve: POST /log -> 200 2");
  EXPECT_EQ(serve->NextLine(), "serve: log: (no fields)");
}

TEST_F(ServeTool, InjectedFailuresAndDroppedConnections) {
  const std::string list = Write("versions.json", kVersionList);
  Write("content/a.bin", "abc");
  // A fault is given as PATH:N, with an optional status for --fail. Both spellings of --drop are
  // used, and one path has a failure and a drop at different counts.
  auto serve = Start({"--version-list", list, "--content", (dir_ / "content").string(), "--fail",
                      "/versionlist:2", "--fail", "/content/a.bin:1:503", "--drop", "/center:2",
                      "--drop=/content/a.bin:3"});
  struct Step {
    std::string target;
    int status;  // 0: the connection is dropped
    std::string fault;  // the line that follows the request line, if any
  };
  // The order of the steps matters, because each path has its own count. A fault hits one request
  // and the next is answered normally: /versionlist fails at its second request and works at its
  // third.
  const std::vector<Step> steps = {
      {"/versionlist", 200, ""},
      {"/versionlist", 500, "serve: fault: request 2 of /versionlist answers 500 (--fail)"},
      {"/versionlist", 200, ""},
      {"/content/a.bin", 503, "serve: fault: request 1 of /content/a.bin answers 503 (--fail)"},
      {"/content/a.bin", 200, ""},
      {"/content/a.bin", 0, "serve: fault: request 3 of /content/a.bin dropped (--drop)"},
      {"/content/a.bin", 200, ""},
      // Counted by path: the query does not matter.
      {"/center?action=MobileData&type=1", 200, ""},
      {"/center?action=MobileData&type=2", 0, "serve: fault: request 2 of /center dropped (--drop)"},
      {"/center?action=MobileData&type=3", 200, ""},
  };
  for (const Step& step : steps) {
    const auto answer = serve->Get(step.target);
    if (step.status == 0) {
      EXPECT_FALSE(answer) << step.target << " was answered " << answer->status;
      // A dropped request is still printed, with a word in place of the status and a size of 0.
      EXPECT_EQ(serve->NextLine(), "serve: GET " + step.target + " -> dropped 0");
    } else {
      ASSERT_TRUE(answer) << step.target;
      EXPECT_EQ(answer->status, step.status) << step.target;
      if (step.status == 200 && step.target == "/versionlist") {
        EXPECT_EQ(Encryption::DeEncrypConfig(answer->body), kVersionList);
      }
      if (step.status != 200) {
        EXPECT_EQ(answer->body.rfind("injected failure: ", 0), 0u) << answer->body;
      }
      EXPECT_EQ(serve->NextLine(), "serve: GET " + step.target + " -> " + std::to_string(step.status) + " " +
                                       std::to_string(answer->body.size()));
    }
    // The fault has a line of its own after the request's, which has to be taken here or the next
    // step would read it.
    if (!step.fault.empty()) {
      EXPECT_EQ(serve->NextLine(), step.fault) << step.target;
    }
  }
}

TEST_F(ServeTool, ConcurrentRequestsAreCountedOnceAndPrintedWhole) {
  const std::string list = Write("versions.json", kVersionList);
  // The seventh request to be counted fails, whichever thread sent it, so the checks below look at
  // totals and not at a certain index.
  auto serve = Start({"--version-list", list, "--fail", "/versionlist:7"});
  constexpr int REQUESTS = 24;
  // Each thread writes to its own element and the vectors keep their size, so no lock is needed.
  std::vector<int> statuses(REQUESTS, 0);
  std::vector<std::string> bodies(REQUESTS);
  // A first request, alone, so that the client library's lazily built state exists before the
  // threads share it.
  ASSERT_TRUE(serve->Get("/center?action=MobileData"));
  // Takes the line of the warm-up request. That request went to another path, so it does not move
  // the count of /versionlist.
  EXPECT_EQ(serve->NextLine(), "serve: GET /center?action=MobileData -> 200 2");
  {
    // A jthread joins in its destructor. The block ends before the results are read, so all the
    // threads have finished by then.
    std::vector<std::jthread> clients;
    for (int i = 0; i < REQUESTS; ++i) {
      clients.emplace_back([&, i] {
        if (const auto answer = serve->Get("/versionlist")) {
          statuses[i] = answer->status;
          bodies[i] = answer->body;
        }
      });
    }
  }
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 200), REQUESTS - 1);
  // A count raced by two threads could give no failure or two. Exactly one is allowed.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 500), 1);
  for (int i = 0; i < REQUESTS; ++i) {
    if (statuses[i] == 200) {
      EXPECT_EQ(Encryption::DeEncrypConfig(bodies[i]), kVersionList) << i;
    }
  }

  // The fault line comes right after the line of the request it belongs to.
  for (int i = 0; i < REQUESTS; ++i) {
    // The loop runs once per request line and the branch takes the fault line as well, so 24
    // rounds read 25 lines. Lines mixed together by two threads would match neither form.
    const std::string line = serve->NextLine().value_or("");
    if (line.rfind("serve: GET /versionlist -> 500 ", 0) == 0) {
      EXPECT_EQ(serve->NextLine(), "serve: fault: request 7 of /versionlist answers 500 (--fail)");
    } else {
      EXPECT_EQ(line.rfind("serve: GET /versionlist -> 200 ", 0), 0u) << line;
    }
  }
}

TEST_F(ServeTool, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string inOut;
    std::string inErr;
  };
  // An empty expected text matches any output. Exit code 2 is for options that make no sense and 1
  // for a folder or port that cannot be used. 65536 is one above the highest port number.
  const std::vector<Case> cases = {
      {{"serve", "--help"}, 0, "usage: shell-tool serve [options]", ""},
      {{"--help"}, 0, "serve", ""},
      {{"serve", "--bogus"}, 2, "", "shell-tool serve: unknown option '--bogus' (see shell-tool serve --help)"},
      {{"serve", "extra"}, 2, "", "unexpected argument 'extra'"},
      {{"serve", "--host", "0.0.0.0"}, 2, "", "--host '0.0.0.0' is refused: serve listens on 127.0.0.1 only"},
      {{"serve", "--host", "192.168.1.5"}, 2, "", "is refused"},
      {{"serve", "--port", "65536"}, 2, "", "--port '65536' is not a port number"},
      {{"serve", "--port", "-1"}, 2, "", "is not a port number"},
      {{"serve", "--port"}, 2, "", "--port needs a value"},
      {{"serve", "--seconds", "soon"}, 2, "", "is not a number of seconds"},
      {{"serve", "--center=yes"}, 2, "", "--center takes no value"},
      {{"serve", "--fail", "/versionlist"}, 2, "", "is not PATH:N or PATH:N:STATUS"},
      {{"serve", "--fail", "/versionlist:0"}, 2, "", "counted from 1"},
      {{"serve", "--fail", "/versionlist:1:200"}, 2, "", "STATUS must be an HTTP error status"},
      {{"serve", "--fail", "versionlist:1"}, 2, "", "does not start with '/'"},
      {{"serve", "--fail", "/x:1", "--drop", "/x:1"}, 2, "", "request 1 of /x already has a fault"},
      {{"serve", "--rate", "0"}, 2, "", "--rate '0' is not a number of bytes a second"},
      {{"serve", "--rate", "fast"}, 2, "", "--rate 'fast' is not a number of bytes a second"},
      {{"serve", "--rate", "-5K"}, 2, "", "is not a number of bytes a second"},
      {{"serve", "--rate", "2G"}, 2, "", "is not a number of bytes a second"},
      {{"serve", "--content", (dir_ / "missing").string()}, 1, "", "--content " + (dir_ / "missing").string() + ": "},
  };
  for (const Case& c : cases) {
    const Finished run = RunToEnd(c.args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << label << ": " << run.err;
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << label << ": " << run.out;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << label << ": " << run.err;
    // A refused command line must end before the server opens its port, so the listening line may
    // not appear.
    if (c.exitCode != 0) {
      EXPECT_EQ(run.out.find("listening"), std::string::npos) << label;
    }
  }
  const std::string help = RunToEnd({"serve", "--help"}).out;
  for (const char* option : {"--host", "--port", "--content", "--version-list", "--installer", "--center",
                             "--log-collector", "--fail", "--drop", "--seconds", "--rate"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }

  // A port that is taken.
  const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one at bind and getsockname tells which. A fixed
  // number could be in use on the machine that runs the test.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(taken, 1), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(::getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  const Finished busy = RunToEnd({"serve", "--port", port, "--seconds", "0"});
  ::close(taken);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_EQ(busy.err, "shell-tool serve: cannot listen on 127.0.0.1:" + port + " (is the port in use?)\n");

  // A port another serve listens on: no second server shares it.
  auto first = Start({});
  // Linux lets two sockets listen on one port if both allow it with SO_REUSEPORT. Two servers of
  // the same kind are therefore a case of their own beside the plain socket above.
  const std::string firstPort = std::to_string(first->port());
  const Finished second = RunToEnd({"serve", "--port", firstPort, "--seconds", "0"});
  EXPECT_EQ(second.exitCode, 1) << second.out;
  EXPECT_EQ(second.err, "shell-tool serve: cannot listen on 127.0.0.1:" + firstPort + " (is the port in use?)\n");
  // The first server has to be still running and unharmed by the failed start of the second.
  EXPECT_EQ(first->StopWith(SIGTERM), 0);
}

TEST_F(ServeTool, StopsCleanlyOnSignalsAndAfterSeconds) {
  for (const int signal : {SIGTERM, SIGINT}) {
    // The name localhost is accepted, while other addresses are refused by the command line test.
    auto serve = Start({"--host", "localhost"});
    const auto answer = serve->Get("/center?action=MobileData");
    ASSERT_TRUE(answer);
    EXPECT_EQ(serve->NextLine(), "serve: GET /center?action=MobileData -> 200 2");
    EXPECT_EQ(serve->StopWith(signal), 0) << strsignal(signal);
    // Once the process has ended, the pipe gives no further line. The only request line was taken
    // before the signal, so nothing else may be left.
    EXPECT_EQ(serve->NextLine(), std::nullopt) << "output after the stop";
  }
  // The time may be a fraction of a second, and running out of it counts as a normal end with code
  // 0.
  auto timed = Start({"--seconds", "0.2"});
  EXPECT_EQ(timed->Wait(), 0);
}

TEST_F(ServeTool, GamePortAnswersHeartbeatsAndEchoesOtherFrames) {
  // Port 0 asks for a free port, so the number has to be read from the second line of output; the
  // constructor has already taken the first.
  auto serve = Start({"--game-port", "0"});
  const std::optional<std::string> announced = serve->NextLine();
  static const std::regex gameLine(R"(serve: game server listening on 127\.0\.0\.1:(\d+))");
  std::smatch match;
  ASSERT_TRUE(announced && std::regex_match(*announced, match, gameLine)) << announced.value_or("(none)");
  const int gamePort = std::stoi(match[1]);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(gamePort));
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  UserheartV2::ReqHeart request;
  request.SetClientTime(37);
  std::vector<std::uint8_t> out = NetFrame::Encode(1009, &request);
  const std::vector<std::uint8_t> echo = NetFrame::Encode(4242, std::vector<std::uint8_t>{1, 2, 3});
  // Both frames go out in one send, so the server may get them in a single read and has to split
  // them itself.
  out.insert(out.end(), echo.begin(), echo.end());
  ASSERT_EQ(::send(fd, out.data(), out.size(), MSG_NOSIGNAL), static_cast<ssize_t>(out.size()));

  CCircularBuffer<std::uint8_t> cache(64, true);
  std::vector<NetMessage_Byte> frames;
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (frames.size() < 2 && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{fd, POLLIN, 0};
    // Waits in steps of 100 ms so that the loop comes back to check its deadline. Nothing to read
    // yet is not an error.
    if (::poll(&readable, 1, 100) <= 0) continue;
    std::uint8_t chunk[256];
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    ASSERT_GT(got, 0);
    cache.Put(std::span<const std::uint8_t>(chunk, static_cast<std::size_t>(got)), 0, static_cast<int>(got));
    // Decoding runs after every read on the same cache, so a frame that arrives in pieces is
    // completed in a later round.
    NetFrame::DecodeMessage(cache, NetFrame::DEFAULT_MAX_FRAME,
                            [&](NetMessage_Byte&& f) { frames.push_back(std::move(f)); });
  }
  ::close(fd);
  ASSERT_EQ(frames.size(), 2u);
  // The reply to heartbeat 1009 has the id 1010 and brings back the client's time.
  EXPECT_EQ(frames[0].messageID, 1010);
  const auto reply = UserheartV2::ResHeart::Parser().ParseFrom(frames[0].messageData);
  EXPECT_EQ(reply.ClientTime(), 37);
  // The clock is read after the reply came in, so the server's time, in milliseconds since 1970,
  // cannot be later on the same machine. The lower bound is 600,000 ms, ten minutes, which leaves
  // room for a slow run.
  const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GT(reply.NowTime(), nowMs - 600000);
  EXPECT_LE(reply.NowTime(), nowMs);
  // A frame with any other id comes back with the same id and body, here 4242 with three bytes.
  EXPECT_EQ(frames[1].messageID, 4242);
  EXPECT_EQ(frames[1].messageData, (std::vector<std::uint8_t>{1, 2, 3}));

  const auto connected = serve->NextLine();
  ASSERT_TRUE(connected);
  // The client's port is chosen by the system, so only the text before it is compared.
  EXPECT_EQ(connected->rfind("serve: game #1: connected from port ", 0), 0u) << *connected;
  EXPECT_EQ(serve->NextLine(), "serve: game #1: frame 1009 body 2 bytes: ReqHeart clientTime=37 -> ResHeart nowTime=" +
                                   std::to_string(reply.NowTime()));
  EXPECT_EQ(serve->NextLine(), "serve: game #1: frame 4242 body 3 bytes -> echoed");
  // This line appears because the socket was closed before the output is read; with the connection
  // still open, NextLine would wait until its time is up.
  EXPECT_EQ(serve->NextLine(), "serve: game #1: closed by the client");
}

}  // namespace
