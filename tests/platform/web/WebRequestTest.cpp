/*
 * Exercises the URL encoding helpers and WebRequest, against a local test server, an nginx
 * instance and local files. A typical test starts a request, drives frames by hand until it is
 * done, then checks the error, status and body and what the server received. Results and callbacks
 * are delivered in the frame's Completions phase, so a started request stays pending until the
 * engine is stepped; Release and the engine's destruction end it at once. The tests also change
 * shared settings, which the fixture saves and restores around each one.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/web/UrlEncoding.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebService.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/NginxServer.h"
#include "tests/support/TestHttpServer.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// An engine on the manual clock and a test server; frames are driven until a condition holds.
class WebFixture : public ::testing::Test {
 protected:
  // Reads the four settings that tests in this file overwrite. They live outside the engine and
  // would otherwise carry over from one test into the next.
  void SetUp() override {
    savedConnect_ = test_support::ShellSettings().Get("connect-timeout");
    savedLowSpeed_ = test_support::ShellSettings().Get("low-speed-timeout");
    savedLowSpeedLimit_ = test_support::ShellSettings().Get("low-speed-limit");
    savedDocument_ = test_support::ShellSettings().Get("max-document-size");
  }

  // Runs even when a test stopped at a failed ASSERT, so a setting such as a malformed
  // "connect-timeout" does not reach the next test.
  void TearDown() override {
    // The engine first: it closes the client's connections, so no server thread waits on one.
    t.engine.reset();
    server.Stop();
    test_support::ShellSettings().Set("connect-timeout", savedConnect_);
    test_support::ShellSettings().Set("low-speed-timeout", savedLowSpeed_);
    test_support::ShellSettings().Set("low-speed-limit", savedLowSpeedLimit_);
    test_support::ShellSettings().Set("max-document-size", savedDocument_);
  }

  // Looks the service up through the current engine on each call, so an engine has to exist when
  // this is used.
  static WebService& Service() { return Engine::Current().Service<WebService>(); }

  // Runs frames until `done` holds, at most maxFrames. Between frames it waits (10 ms at most)
  // for network activity, so frames go at the pace of the transfers instead of spinning.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 2000) {
    // With the default 2000 frames and waits of at most 10 ms, the waiting adds up to about 20
    // seconds, so a request that never finishes fails its test instead of hanging it.
    for (int i = 0; i < maxFrames; ++i) {
      // Tested before the wait, so a condition that already holds costs no frame.
      if (done()) return true;
      Service().WaitForActivity(10);
      t.Step();
    }
    // The last Step may have been the one that met the condition, so it is checked once more.
    return done();
  }

  // Returns false when the frames run out, which is why callers wrap it in ASSERT_TRUE before they
  // look at the result.
  bool WaitDone(const WebRequest& request) {
    return StepUntil([&] { return request.IsDone(); });
  }

  // Declared before the engine and so destroyed after it, the same order that TearDown follows.
  test_support::TestHttpServer server;
  TestEngine t;

 private:
  std::string savedConnect_;
  std::string savedLowSpeed_;
  std::string savedLowSpeedLimit_;
  std::string savedDocument_;
};

// A folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  // create_directory returns false when the folder already exists, so the number goes up until a
  // new one is made: if the name ending in -0 is taken, -1 is tried. The process id keeps test
  // processes running side by side apart.
  TempFolder() {
    const auto base = std::filesystem::temp_directory_path();
    for (int i = 0;; ++i) {
      path_ = base / ("web-test-" + std::to_string(::getpid()) + "-" + std::to_string(i));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // Two copies would both delete the same folder, the second after the first had already removed
  // it, so copying is ruled out.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Binary mode and an explicit length keep zero bytes and line ends exactly as given. The full
  // path is returned so that it can be used directly as a request address.
  std::string Write(const std::string& name, const std::string& content) const {
    const auto file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A port on 127.0.0.1 that was just free: bound, then closed, so nothing listens there.
int ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  // Zero-initialised, so the port is 0 and the system picks a free one at bind; getsockname then
  // reads back which one it was.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The result is kept in a variable so that the socket is closed before a failure throws, and the
  // descriptor is released on both paths.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("cannot bind a port on 127.0.0.1");
  // The port is stored in network byte order and has to be converted before it goes into a URL.
  return ntohs(address.sin_port);
}

// ---- percent-encoding

TEST(UrlEncoding, PercentEncodeKeepsOnlyTheUnreservedSet) {
  // Encoding works byte by byte: each of the two Chinese characters is three bytes in UTF-8, which
  // gives six escapes. The last case passes its length explicitly because the string starts with a
  // zero byte, which would otherwise end it.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b", "a%20b"},
      {"&=?#/+%", "%26%3D%3F%23%2F%2B%25"},
      {"北京", "%E5%8C%97%E4%BA%AC"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
  };
  for (const auto& [raw, encoded] : cases) EXPECT_EQ(PercentEncode(raw), encoded) << raw;
}

// The separator depends on the base: "?" when it has no query, "&" when it has one, and nothing
// when it already ends in either. The query goes in front of a fragment, so "#top" stays last.
// Repeated names are kept, and with no parameters the base comes back unchanged.
TEST(UrlEncoding, BuildQueryAppendsEncodedPairsInOrder) {
  struct Case {
    std::string base;
    UrlParams params;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"http://h/p", {{"k", "v"}, {"a", "1"}}, "http://h/p?k=v&a=1"},
      {"http://h/p?x=1", {{"k", "v w"}}, "http://h/p?x=1&k=v%20w"},
      {"http://h/p?", {{"k", "v"}}, "http://h/p?k=v"},
      {"http://h/p?x=1&", {{"k", "v"}}, "http://h/p?x=1&k=v"},
      {"http://h/p#top", {{"k", "v"}}, "http://h/p?k=v#top"},
      {"http://h/p", {{"a b", "&="}, {"a b", ""}}, "http://h/p?a%20b=%26%3D&a%20b="},
      {"http://h/p?x=1", {}, "http://h/p?x=1"},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildQuery(c.base, c.params), c.expected) << c.base;
  // A space becomes %20 in forms as well, not "+".
  EXPECT_EQ(EncodeForm({{"n", "1 2"}, {"n", "3"}}), "n=1%202&n=3");
  EXPECT_EQ(EncodeForm({}), "");
}

// Fields are split at "&" and then at the first "=", so "a=b=c" gives the value "b=c". Empty
// pieces between separators are skipped, but "=v" is a field with an empty name. An escaped
// separator does not split, and an incomplete escape stays as text: in "%%41" the first "%" is
// kept and "%41" becomes "A".
TEST(UrlEncoding, DecodeFormSplitsFieldsAndUndoesTheEscapes) {
  struct Case {
    std::string body;
    UrlParams fields;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"a=1&", {{"a", "1"}}},
      {"&a=1&&b=2&", {{"a", "1"}, {"b", "2"}}},
      {"&", {}},
      {"a=", {{"a", ""}}},
      {"a", {{"a", ""}}},
      {"=v", {{"", "v"}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"n=1&n=2", {{"n", "1"}, {"n", "2"}}},
      {"a+b=c+d%20e", {{"a b", "c d e"}}},
      {"k=%E5%8C%97%e4%ba%ac", {{"k", "北京"}}},
      {"k=%26%3D%2B", {{"k", "&=+"}}},
      {"k=%00", {{"k", std::string(1, '\0')}}},
      {"k=100%", {{"k", "100%"}}},
      {"k=%4", {{"k", "%4"}}},
      {"k=%zz%4g", {{"k", "%zz%4g"}}},
      {"k=%%41", {{"k", "%A"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeForm(c.body), c.fields) << c.body;
  // A round trip through both functions. The last pair has an empty name and an empty value; it is
  // encoded as a lone "=" and therefore survives, where an empty piece would be dropped.
  const UrlParams sent = {{"name", "a b&c=d"}, {"北", "100%+"}, {"", ""}};
  EXPECT_EQ(DecodeForm(EncodeForm(sent)), sent);
}

// ---- handles without an engine

TEST(WebRequestHandle, EmptyHandleIsDoneWithNoRequest) {
  // A default-constructed handle counts as done, so code that waits on it does not wait forever,
  // and it explains itself through Error(). Release on it changes nothing.
  const WebRequest empty;
  EXPECT_TRUE(empty.IsDone());
  EXPECT_EQ(empty.Error(), "no request");
  EXPECT_EQ(empty.ResponseCode(), 0);
  EXPECT_EQ(empty.Text(), "");
  EXPECT_EQ(empty.Url(), "");
  EXPECT_EQ(empty.Progress(), 0.0f);
  empty.Release();
  EXPECT_EQ(empty.Error(), "no request");
}

TEST(WebRequestHandle, StartingNeedsAnEngine) {
  // The two requests below must be made with no engine alive, so an engine left over from another
  // test has to stop this one first. Starting then throws at once instead of returning a request
  // that failed.
  ASSERT_FALSE(Engine::Exists());
  EXPECT_THROW(WebRequest::Get("http://127.0.0.1:1/"), std::logic_error);
  EXPECT_THROW(WebRequest::PostForm("http://127.0.0.1:1/", {}), std::logic_error);
}

// ---- HTTP results

class WebGet : public WebFixture {};

TEST_F(WebGet, ReturnsBodyStatusAndProgress) {
  const WebRequest request = WebRequest::Get(server.Url("/hello"));
  // No frame has run since the start, so the request cannot be done yet, however fast the server
  // answers.
  EXPECT_FALSE(request.IsDone());
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
  EXPECT_EQ(request.ResponseCode(), 200);
  EXPECT_EQ(request.Text(), "hello world");
  EXPECT_EQ(request.Url(), server.Url("/hello"));
  EXPECT_EQ(request.Progress(), 1.0f);
  // "hello world" is 11 bytes long.
  EXPECT_EQ(request.DownloadedBytes(), 11u);
  const auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].path, "/hello");
  EXPECT_EQ(Service().TransferCount(), 0u) << "a finished transfer is freed";
}

// From 400 up the error is "HTTP", the status and its reason phrase, and the body can still be
// read. That differs from a transport failure, which leaves Text() empty.
TEST_F(WebGet, StatusFromFourHundredUpIsAnErrorAndKeepsTheBody) {
  struct Case {
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {203, ""},
      {302, ""},  // no Location: nothing to follow, and not a failure
      {400, "HTTP 400 Bad Request"},
      {404, "HTTP 404 Not Found"},
      {500, "HTTP 500 Internal Server Error"},
  };
  for (const Case& c : cases) {
    const std::string status = std::to_string(c.status);
    const WebRequest request = WebRequest::Get(server.Url("/status/" + status));
    ASSERT_TRUE(WaitDone(request)) << status;
    EXPECT_EQ(request.Error(), c.error) << status;
    EXPECT_EQ(request.ResponseCode(), c.status);
    EXPECT_EQ(request.Text(), "status " + status);
  }
}

// Both requests are in flight together. The first needs exactly five hops and arrives, while the
// second needs one more than allowed and ends with an error.
TEST_F(WebGet, FollowsAtMostFiveRedirects) {
  const WebRequest five = WebRequest::Get(server.Url("/redirect/5"));
  const WebRequest six = WebRequest::Get(server.Url("/redirect/6"));
  ASSERT_TRUE(WaitDone(five));
  ASSERT_TRUE(WaitDone(six));
  EXPECT_EQ(five.Error(), "");
  EXPECT_EQ(five.Text(), "arrived");
  EXPECT_EQ(five.ResponseCode(), 200);
  EXPECT_THAT(six.Error(), HasSubstr("redirect"));
}

// The route sends five of its ten bytes and holds the rest until OpenGate, which gives a stable
// point to look at: 5 of 10 is a progress of 0.5. The text received so far can be read before the
// request is done.
TEST_F(WebGet, ProgressFollowsTheAnnouncedSize) {
  const WebRequest request = WebRequest::Get(server.Url("/gate"));
  ASSERT_TRUE(StepUntil([&] { return request.DownloadedBytes() == 5; }));
  EXPECT_FALSE(request.IsDone());
  EXPECT_EQ(request.Progress(), 0.5f);
  EXPECT_EQ(request.Text(), "01234");
  server.OpenGate();
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
  EXPECT_EQ(request.Text(), "0123456789");
  EXPECT_EQ(request.Progress(), 1.0f);
}

// The order of completion does not matter here. Each request carries its own number in the query
// and the echo must bring the same number back, so answers mixed up between transfers would show.
TEST_F(WebGet, ManyParallelRequestsAllComplete) {
  std::vector<WebRequest> requests;
  for (int i = 0; i < 50; ++i) requests.push_back(WebRequest::Get(server.Url("/echo?n=" + std::to_string(i))));
  ASSERT_TRUE(StepUntil([&] {
    for (const WebRequest& r : requests) {
      if (!r.IsDone()) return false;
    }
    return true;
  }));
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(requests[i].Error(), "") << i;
    EXPECT_EQ(requests[i].Text(), "n=" + std::to_string(i));
  }
  // Fifty arrivals for fifty requests: nothing was sent twice.
  EXPECT_EQ(server.CountFor("/echo"), 50u);
  EXPECT_EQ(Service().TransferCount(), 0u);
}

// ---- transport failures and timeouts

class WebFailure : public WebFixture {};

// These failures end the request through Error() and do not throw at the start. Progress stays
// below 1, so a caller cannot mistake the request for a complete one.
TEST_F(WebFailure, TransportFailuresGiveAnErrorAndNoBody) {
  struct Case {
    std::string name;
    std::string url;
    long code;
    std::string errorPart;
  };
  // "onnect" matches the word with either a capital or a small first letter. An empty errorPart
  // matches any text, so for those rows the check above it, that the error is not empty, is the
  // one that counts.
  const std::vector<Case> cases = {
      {"refused", "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/hello", 0, "onnect"},
      {"dropped", server.Url("/drop"), 0, ""},
      // The status line came, the body was cut short: still a failure.
      {"truncated", server.Url("/truncated"), 200, ""},
      {"other scheme", "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x", 0, "ftp"},
  };
  for (const Case& c : cases) {
    const WebRequest request = WebRequest::Get(c.url);
    ASSERT_TRUE(WaitDone(request)) << c.name;
    EXPECT_THAT(request.Error(), Not(IsEmpty())) << c.name;
    EXPECT_THAT(request.Error(), HasSubstr(c.errorPart)) << c.name;
    EXPECT_EQ(request.ResponseCode(), c.code) << c.name;
    EXPECT_EQ(request.Text(), "") << c.name;
    EXPECT_LT(request.Progress(), 1.0f) << c.name;
  }
  EXPECT_GE(server.CountFor("/drop"), 1u) << "the request reached the server before it was dropped";
}

// The counter and the body part ways on failure: the ten bytes that arrived stay counted, but the
// text is dropped so that a partial body is not taken for a result.
TEST_F(WebFailure, TruncatedBodyCountsWhatArrived) {
  const WebRequest request = WebRequest::Get(server.Url("/truncated"));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_THAT(request.Error(), Not(IsEmpty()));
  EXPECT_EQ(request.DownloadedBytes(), 10u);
  EXPECT_EQ(request.Text(), "");
}

// The settings have to be in place before Get, because a request takes its limits when it starts.
// No status line ever arrives, so the response code stays 0, and the single arrival at the server
// shows that the timeout is not followed by a retry.
TEST_F(WebFailure, StalledServerFailsAfterTheLowSpeedTimeout) {
  test_support::ShellSettings().Set("connect-timeout", "1");
  test_support::ShellSettings().Set("low-speed-timeout", "1");
  const WebRequest request = WebRequest::Get(server.Url("/stall"));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_THAT(request.Error(), HasSubstr("too slow"));
  EXPECT_EQ(request.ResponseCode(), 0);
  EXPECT_EQ(server.CountFor("/stall"), 1u);
}

TEST_F(WebFailure, SlowButSteadyTransferIsNotCutOff) {
  // One byte every 50 ms against a window of 3 s: sixty times the 1 byte/s floor, so a busy
  // machine's scheduling delays cannot make a steady trickle look stalled.
  test_support::ShellSettings().Set("low-speed-timeout", "3");
  // The route's numbers are the count of bytes and the milliseconds between them, here 8 and 50,
  // which is why the body is eight characters long.
  const WebRequest request = WebRequest::Get(server.Url("/trickle/8/50"));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
  EXPECT_EQ(request.Text(), "xxxxxxxx");
}

// The bad value is noticed when a request starts, and no transfer is left behind. The setting is
// read again on the next start, so correcting it is enough and the service needs no restart.
TEST_F(WebFailure, MalformedTimeoutSettingIsRejectedAtStart) {
  test_support::ShellSettings().Set("connect-timeout", "soon");
  EXPECT_THROW(WebRequest::Get(server.Url("/hello")), SettingsError);
  EXPECT_EQ(Service().TransferCount(), 0u);
  test_support::ShellSettings().Set("connect-timeout", "10");
  const WebRequest request = WebRequest::Get(server.Url("/hello"));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
}

// ---- forms and query strings

class WebForm : public WebFixture {};

// Sends names and values that contain separators, spaces, a percent sign and non-ASCII text. The
// repeated "n" arrives as 2 and then 1, which shows that duplicates are kept and not sorted, and
// "empty" shows that a field without a value is still sent.
TEST_F(WebForm, FieldsArriveDecodedAndInOrder) {
  const Fields fields = {
      {"name", "Zhang San"}, {"q", "a&b=c"}, {"city", "北京"}, {"x y", "100%"}, {"n", "2"}, {"n", "1"}, {"empty", ""},
  };
  const WebRequest request = WebRequest::PostForm(server.Url("/echo"), fields);
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
  EXPECT_EQ(request.ResponseCode(), 200);
  const auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  const test_support::TestHttpServer::Received& r = received[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_THAT(r.Header("Content-Type"), HasSubstr("application/x-www-form-urlencoded"));
  // Compared as a list of pairs, so the order of the fields counts as well as their content.
  EXPECT_EQ(r.form, fields);
  EXPECT_EQ(request.Text(), r.body) << "the echo route answers with the body it got";
  // The server library's own decoding agrees.
  EXPECT_EQ(r.params.find("city")->second, "北京");
  EXPECT_EQ(r.params.find("q")->second, "a&b=c");
  EXPECT_EQ(r.params.find("x y")->second, "100%");
  EXPECT_EQ(r.params.count("n"), 2u);
}

// The address already has a query, so the new pairs are joined to it with "&". The "&" inside the
// value of "k" is escaped and must not turn into a separator on the server.
TEST_F(WebForm, QueryBuiltWithBuildQueryArrivesDecoded) {
  const WebRequest request = WebRequest::Get(BuildQuery(server.Url("/echo?fixed=1"), {{"k", "a b&c"}, {"中", "文"}}));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "");
  const auto received = server.Requests();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_THAT(received[0].params,
              ElementsAre(Pair("fixed", "1"), Pair("k", "a b&c"), Pair("中", "文")));
}

// A form needs an HTTP address. Posting to an existing file starts without throwing and ends as a
// failed request, with nothing read from the file.
TEST_F(WebForm, FormToAFileIsAnError) {
  TempFolder folder;
  const WebRequest request = WebRequest::PostForm(folder.Write("f.txt", "x"), {{"a", "b"}});
  ASSERT_TRUE(WaitDone(request));
  EXPECT_THAT(request.Error(), HasSubstr("http"));
  EXPECT_EQ(request.Text(), "");
}

// ---- local files

class WebFile : public WebFixture {};

TEST_F(WebFile, ReadsByFileAddressAndByPath) {
  TempFolder folder;
  // The length is given because the content holds a zero byte: 6 characters, the two special
  // bytes, a line feed and 4 more characters make 13.
  const std::string content("bytes \0\xff\n end", 13);
  const std::string file = folder.Write("a file.bin", content);
  // A path relative to the current directory, so that it resolves from wherever the tests are
  // started.
  const std::string relative = std::filesystem::relative(file, std::filesystem::current_path()).string();
  // Four spellings of the same file: an address with an empty host, one with "localhost", an
  // absolute path and a relative path. The space in the name is written as it is in all of them.
  for (const std::string& address : {"file://" + file, "file://localhost" + file, file, relative}) {
    const WebRequest request = WebRequest::Get(address);
    EXPECT_FALSE(request.IsDone()) << "a read delivers in a Completions phase, like a transfer";
    ASSERT_TRUE(WaitDone(request)) << address;
    EXPECT_EQ(request.Error(), "") << address;
    EXPECT_EQ(request.Text(), content) << address;
    // A file read has no HTTP status, so success is told by the empty error and not by the code.
    EXPECT_EQ(request.ResponseCode(), 0);
    EXPECT_EQ(request.Progress(), 1.0f);
    EXPECT_EQ(request.DownloadedBytes(), content.size());
  }
}

// Failures to read are reported like failed transfers, through Error() once frames have run. The
// expected parts cover a missing file, the path being named in the message, a folder in place of a
// file, and an empty address.
TEST_F(WebFile, MissingOrUnreadableFilesAreErrors) {
  TempFolder folder;
  const std::string missing = folder.Path() + "/missing.txt";
  struct Case {
    std::string address;
    std::string errorPart;
  };
  const std::vector<Case> cases = {
      {missing, "No such file"},
      {"file://" + missing, missing},
      {folder.Path(), "directory"},
      {"", "empty address"},
  };
  for (const Case& c : cases) {
    const WebRequest request = WebRequest::Get(c.address);
    ASSERT_TRUE(WaitDone(request)) << c.address;
    EXPECT_THAT(request.Error(), HasSubstr(c.errorPart)) << c.address;
    EXPECT_EQ(request.Text(), "");
    EXPECT_EQ(request.ResponseCode(), 0);
  }
}

// ---- delivery on the frame thread

// Records which part of the frame is running, for callbacks to look at.
class PhaseProbe : public Component {
 public:
  // Points at a string owned by the test and is written without a null check, so it has to be set
  // before the first frame runs.
  std::string* marker = nullptr;
  WebRequest watched;
  std::vector<std::pair<bool, bool>> doneAt;  // per frame: done in Tick, done in GuiPass

 protected:
  void Tick() override {
    *marker = "tick";
    // Kept until GuiPass, so that one pair in doneAt describes both parts of the same frame.
    tickSawDone_ = watched.IsDone();
  }
  void GuiPass() override {
    *marker = "gui";
    doneAt.emplace_back(tickSawDone_, watched.IsDone());
  }

 private:
  bool tickSawDone_ = false;
};

class WebDelivery : public WebFixture {};

// Proves the point of delivery in two ways. The probe samples IsDone before and after the
// Completions phase of each frame, and the marker, set by whichever part of the frame ran last, is
// written into each callback's record. A file and an HTTP address go through the same checks.
TEST_F(WebDelivery, RequestsBecomeDoneAndCallBackOnlyInTheCompletionsPhase) {
  TempFolder folder;
  const std::string file = folder.Write("f.txt", "file");
  std::string marker;
  // Registered before the service exists, so it runs first in every Completions phase.
  const PhaseHook completions = t.engine->AddPhaseHook(FramePhase::Completions, [&] { marker = "completions"; });
  auto* probe = SceneObject::Create("probe")->AddComponent<PhaseProbe>();
  probe->marker = &marker;
  t.Step();

  for (const std::string& address : {file, server.Url("/hello")}) {
    // Drops the frames of the previous round, including the first step, where the probe still
    // watched an empty handle, which counts as done.
    probe->doneAt.clear();
    std::vector<std::string> calledIn;
    probe->watched = WebRequest::Get(address);
    probe->watched.OnCompleted([&](const WebRequest& r) { calledIn.push_back(marker + " " + r.Text()); });
    ASSERT_TRUE(WaitDone(probe->watched));
    ASSERT_FALSE(probe->doneAt.empty());
    // Done first seen in the GuiPass of the last frame, not yet in its Tick: it flipped in between.
    EXPECT_EQ(probe->doneAt.back(), std::make_pair(false, true)) << address;
    // In the frames before the last one the request must not be done even in GuiPass. Writing i +
    // 1 < size() avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < probe->doneAt.size(); ++i) EXPECT_FALSE(probe->doneAt[i].second);
    EXPECT_THAT(calledIn, ElementsAre("completions " + probe->watched.Text())) << address;
  }
}

class WebCallbacks : public WebFixture {};

// Callbacks run in the order they were attached, once each. Attaching one to a finished request
// does not call it on the spot, so code after OnCompleted can rely on the callback not having run
// yet.
TEST_F(WebCallbacks, RunOnceInOrderAndAlsoWhenAttachedLate) {
  const WebRequest request = WebRequest::Get(server.Url("/hello"));
  std::vector<std::string> calls;
  request.OnCompleted([&](const WebRequest& r) { calls.push_back("first " + r.Text()); });
  request.OnCompleted([&](const WebRequest&) { calls.push_back("second"); });
  ASSERT_TRUE(WaitDone(request));
  EXPECT_THAT(calls, ElementsAre("first hello world", "second"));

  request.OnCompleted([&](const WebRequest& r) { calls.push_back("late " + r.Error() + r.Text()); });
  EXPECT_EQ(calls.size(), 2u) << "a late callback waits for the next Completions phase";
  t.Step();
  EXPECT_THAT(calls, ElementsAre("first hello world", "second", "late hello world"));
  for (int i = 0; i < 5; ++i) t.Step();
  EXPECT_EQ(calls.size(), 3u) << "each callback runs once";

  const WebRequest empty;
  // An empty handle follows the same rule: its callback waits for the next frame and then receives
  // a request whose error is "no request".
  empty.OnCompleted([&](const WebRequest& r) { calls.push_back(r.Error()); });
  t.Step();
  EXPECT_EQ(calls.back(), "no request");
  // An empty function is refused when it is attached, even though this request is already done.
  EXPECT_THROW(request.OnCompleted(nullptr), std::invalid_argument);
}

TEST_F(WebCallbacks, AThrowingCallbackIsLoggedAndTheNextStillRuns) {
  // The log's counter is not reset for a test, so the check uses the difference from this starting
  // value.
  const auto exceptions = Log::Count(LogType::Exception);
  const WebRequest request = WebRequest::Get(server.Url("/hello"));
  bool secondRan = false;
  request.OnCompleted([](const WebRequest&) { throw std::runtime_error("callback failed"); });
  request.OnCompleted([&](const WebRequest&) { secondRan = true; });
  ASSERT_TRUE(WaitDone(request));
  EXPECT_TRUE(secondRan);
  EXPECT_EQ(Log::Count(LogType::Exception), exceptions + 1);
}

// The handle is a temporary and is gone at the end of the statement, yet the request completes: a
// waiting callback keeps it alive. Without one, losing the last handle releases the request, as a
// later test shows.
TEST_F(WebCallbacks, ARequestWithACallbackNeedsNoHandle) {
  std::string text;
  WebRequest::Get(server.Url("/hello")).OnCompleted([&](const WebRequest& r) { text = r.Text(); });
  ASSERT_TRUE(StepUntil([&] { return !text.empty(); }));
  EXPECT_EQ(text, "hello world");
}

// ---- release

class WebRelease : public WebFixture {};

// Release ends a pending request at once, without a frame: it becomes done with the error
// "aborted" and its callbacks are dropped. A second Release changes nothing. The two handles cover
// an HTTP transfer already at the server and a file read.
TEST_F(WebRelease, InFlightRequestIsAbortedAndNeverCallsBack) {
  TempFolder folder;
  const std::string file = folder.Write("f.txt", "file");
  int releasedCalls = 0;
  const WebRequest stalled = WebRequest::Get(server.Url("/stall"));
  stalled.OnCompleted([&](const WebRequest&) { ++releasedCalls; });
  // Waits until the server has seen the request, so the release hits a real transfer and not one
  // still waiting to be sent.
  ASSERT_TRUE(StepUntil([&] { return server.CountFor("/stall") == 1; }));
  const WebRequest unread = WebRequest::Get(file);  // result staged, not delivered yet
  unread.OnCompleted([&](const WebRequest&) { ++releasedCalls; });

  for (const WebRequest* r : {&stalled, &unread}) {
    EXPECT_FALSE(r->IsDone());
    r->Release();
    EXPECT_TRUE(r->IsDone());
    EXPECT_EQ(r->Error(), "aborted");
    EXPECT_EQ(r->ResponseCode(), 0);
    EXPECT_EQ(r->Text(), "");
    r->Release();
    EXPECT_EQ(r->Error(), "aborted");
  }
  EXPECT_EQ(Service().TransferCount(), 0u) << "the transfer is freed at once";

  // Released once done: the result stays, a callback still waiting is dropped.
  const WebRequest read = WebRequest::Get(file);
  ASSERT_TRUE(WaitDone(read));
  // Attached after completion, so it would run in the next Completions phase. Release comes first
  // and removes it, while the text and the empty error remain.
  read.OnCompleted([&](const WebRequest&) { ++releasedCalls; });
  read.Release();
  EXPECT_EQ(read.Text(), "file");
  EXPECT_EQ(read.Error(), "");

  // A request started later finishing shows that every earlier callback had its chance.
  const WebRequest later = WebRequest::Get(server.Url("/hello"));
  ASSERT_TRUE(WaitDone(later));
  t.Step();
  // Covers all three callbacks: two on requests aborted in flight and one on a request released
  // after it was done.
  EXPECT_EQ(releasedCalls, 0);
}

// Two handles refer to one transfer, so the count is 1 inside the block. It falls to 0 when both
// have gone out of scope, without an explicit Release and without another frame.
TEST_F(WebRelease, LastHandleGoingAwayReleases) {
  {
    const WebRequest stalled = WebRequest::Get(server.Url("/stall"));
    ASSERT_TRUE(StepUntil([&] { return server.CountFor("/stall") == 1; }));
    EXPECT_EQ(Service().TransferCount(), 1u);
    const WebRequest copy = stalled;  // copies share the request
    EXPECT_EQ(copy.Url(), stalled.Url());
  }
  EXPECT_EQ(Service().TransferCount(), 0u);
}

// ---- routines

class Fetcher : public Component {
 public:
  // An entry is the error, a bar and the text, so a success starts with the bar, as in "|hello
  // world".
  std::vector<std::string> log;
  // The handle is taken by value so that the coroutine owns a copy while it is suspended. A
  // reference to the temporary passed in by the test would be left dangling at the first co_await.
  Routine Fetch(WebRequest request) {
    co_await request;
    log.push_back(request.Error() + "|" + request.Text());
  }
};

class WebRoutine : public WebFixture {};

TEST_F(WebRoutine, AwaitingRoutineResumesOnceTheRequestIsDone) {
  auto* fetcher = SceneObject::Create("fetcher")->AddComponent<Fetcher>();
  t.Step();
  // The routine's copy is the only handle: it keeps the request alive while it waits.
  const RoutineHandle ok = fetcher->StartRoutine(fetcher->Fetch(WebRequest::Get(server.Url("/hello"))));
  const WebRequest gated = WebRequest::Get(server.Url("/gate"));
  const RoutineHandle waiting = fetcher->StartRoutine(fetcher->Fetch(gated));
  // The gate holds the second request at five bytes while the first one finishes, so there is a
  // moment with one routine done and the other provably still waiting.
  ASSERT_TRUE(StepUntil([&] { return ok.IsDone() && gated.DownloadedBytes() == 5; }));
  EXPECT_THAT(fetcher->log, ElementsAre("|hello world"));
  EXPECT_FALSE(waiting.IsDone());
  server.OpenGate();
  ASSERT_TRUE(StepUntil([&] { return waiting.IsDone(); }));
  EXPECT_THAT(fetcher->log, ElementsAre("|hello world", "|0123456789"));
}

// ---- engine teardown

class WebTeardown : public WebFixture {};

// Sets up requests in different states: three with no answer yet, one partly received, one file
// read not delivered, one owned by a callback, and one that a routine waits on. Destroying the
// engine has to end them all without running a callback.
TEST_F(WebTeardown, DestroyingTheEngineAbortsEverythingInFlight) {
  TempFolder folder;
  const std::string file = folder.Write("f.txt", "file");
  int calls = 0;
  std::vector<WebRequest> requests;
  for (int i = 0; i < 3; ++i) requests.push_back(WebRequest::Get(server.Url("/stall")));
  requests.push_back(WebRequest::Get(server.Url("/gate")));
  // Index 3 is the gated request. Waiting for its first five bytes and for three stalled arrivals
  // makes sure that the transfers are under way before the engine goes.
  ASSERT_TRUE(StepUntil([&] { return server.CountFor("/stall") == 3 && requests[3].DownloadedBytes() == 5; }));
  requests.push_back(WebRequest::Get(file));  // staged, not delivered
  for (const WebRequest& r : requests) r.OnCompleted([&](const WebRequest&) { ++calls; });
  // A callback owning the only handle of another request in flight.
  requests[0].OnCompleted([&calls, other = WebRequest::Get(server.Url("/stall"))](const WebRequest&) { ++calls; });
  // A routine waiting on one of them.
  auto* fetcher = SceneObject::Create("fetcher")->AddComponent<Fetcher>();
  const RoutineHandle waiting = fetcher->StartRoutine(fetcher->Fetch(requests[1]));

  // The handles outlive the engine. Everything below up to the new engine runs without one, so
  // reading, attaching a callback and releasing must all work on a handle alone.
  t.engine.reset();
  EXPECT_TRUE(waiting.IsDone());
  for (const WebRequest& r : requests) {
    EXPECT_TRUE(r.IsDone());
    EXPECT_EQ(r.Error(), "aborted");
    // A callback attached now is accepted without an engine, but it must not be picked up by the
    // next one either; the final count includes it.
    r.OnCompleted([&](const WebRequest&) { ++calls; });
    r.Release();
  }
  // A new engine never sees anything of the old one's requests.
  TestEngine next;
  const WebRequest fresh = WebRequest::Get(server.Url("/hello"));
  // Written out because StepUntil steps the fixture's engine, which no longer exists at this
  // point.
  for (int i = 0; i < 2000 && !fresh.IsDone(); ++i) {
    Engine::Current().Service<WebService>().WaitForActivity(10);
    next.Step();
  }
  EXPECT_EQ(fresh.Error(), "");
  next.Step();
  EXPECT_EQ(calls, 0);
}

// ---- body caps and the minimum rate

class WebLimits : public WebFixture {
 protected:
  // Starts a request with a limit of its own. Requests started without one fall under the
  // "max-document-size" setting.
  static WebRequest GetCapped(const std::string& url, std::uint64_t cap) {
    WebRequest::Options options;
    options.maxBytes = cap;
    return WebRequest::Get(url, options);
  }
};

// The cap itself is still allowed: 1000 bytes fit a cap of 1000 and fail one of 999. A chunked
// body announces no length, so the excess can be noticed only while it arrives, and the endless
// route would never finish if the cap did not stop it.
TEST_F(WebLimits, ABodyPastItsCapFailsAndKeepsNothing) {
  server.SetBody("/announced", std::string(1000, 'a'));
  struct Case {
    std::string name;
    std::string path;
    std::uint64_t cap;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"announced, at the cap", "/announced", 1000, true},
      {"announced, one byte past", "/announced", 999, false},
      {"chunked, at the cap", "/chunked/20000", 20000, true},
      {"chunked, one byte past", "/chunked/20000", 19999, false},
      {"chunked without an end", "/endless", WebRequest::SMALL_RESPONSE_BYTES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WebRequest request = GetCapped(server.Url(c.path), c.cap);
    ASSERT_TRUE(WaitDone(request));
    if (c.fits) {
      EXPECT_EQ(request.Error(), "");
      EXPECT_EQ(request.Text().size(), c.cap);
      continue;
    }
    EXPECT_EQ(request.Error(), "the response is larger than the " + std::to_string(c.cap) + " bytes allowed");
    EXPECT_EQ(request.Text(), "");
    // Whatever arrived past the cap is not counted, so the counter never goes above it.
    EXPECT_LE(request.DownloadedBytes(), c.cap);
  }
}

// The response announces 3000 bytes against a cap of 100. The length in the header is enough to
// refuse it, so not a single byte of the body is counted.
TEST_F(WebLimits, AnAnnouncedLengthPastTheCapIsRefusedBeforeItsBody) {
  const WebRequest request = GetCapped(server.Url("/trickle/3000/1"), 100);
  ASSERT_TRUE(WaitDone(request));
  EXPECT_EQ(request.Error(), "the response is larger than the 100 bytes allowed");
  EXPECT_EQ(request.DownloadedBytes(), 0u);
}

// The same setting limits HTTP answers, local files and the answers to forms. The sizes sit on the
// edge for HTTP: 1024 bytes pass and 1025 fail.
TEST_F(WebLimits, RequestsWithoutACapHaveTheDocumentSizeSetting) {
  test_support::ShellSettings().Set("max-document-size", "1024");
  TempFolder folder;
  server.SetBody("/fits", std::string(1024, 'a'));
  server.SetBody("/too-big", std::string(1025, 'a'));
  const std::string fits = folder.Write("fits.txt", std::string(1024, 'b'));
  const std::string tooBig = folder.Write("too-big.txt", std::string(70 * 1024, 'b'));
  for (const std::string& address : {server.Url("/fits"), fits}) {
    const WebRequest request = WebRequest::Get(address);
    ASSERT_TRUE(WaitDone(request)) << address;
    EXPECT_EQ(request.Error(), "") << address;
    EXPECT_EQ(request.Text().size(), 1024u) << address;
  }
  for (const std::string& address : {server.Url("/too-big"), tooBig, server.Url("/endless")}) {
    const WebRequest request = WebRequest::Get(address);
    ASSERT_TRUE(WaitDone(request)) << address;
    EXPECT_THAT(request.Error(), HasSubstr("the response is larger than the 1024 bytes allowed")) << address;
    EXPECT_EQ(request.Text(), "") << address;
  }
  // A form's answer is capped too.
  const WebRequest posted = WebRequest::PostForm(server.Url("/too-big"), {{"a", "b"}});
  ASSERT_TRUE(WaitDone(posted));
  EXPECT_EQ(posted.Error(), "the response is larger than the 1024 bytes allowed");
  // A value that is not a number is rejected when a request starts, for a file as well as for
  // HTTP.
  test_support::ShellSettings().Set("max-document-size", "huge");
  EXPECT_THROW(WebRequest::Get(fits), SettingsError);
  EXPECT_THROW(WebRequest::Get(server.Url("/fits")), SettingsError);
}

TEST_F(WebLimits, ATrickleBelowTheMinimumRateFails) {
  // 100 bytes a second for four seconds against a floor of 1000 over a window of one second.
  test_support::ShellSettings().Set("low-speed-timeout", "1");
  // The two settings work together: this one is the rate in bytes per second, and the timeout is
  // how long a transfer may stay below it.
  test_support::ShellSettings().Set("low-speed-limit", "1000");
  const WebRequest request = WebRequest::Get(server.Url("/trickle/400/10"));
  ASSERT_TRUE(WaitDone(request));
  EXPECT_THAT(request.Error(), HasSubstr("too slow"));
  EXPECT_EQ(request.Text(), "");
  // The transfer was cut off on the way and not judged after the whole body had come.
  EXPECT_LT(request.DownloadedBytes(), 400u);
}

// ---- cache control and conditional requests

class WebConditional : public WebFixture {};

// Sends the same request with no options, with valid ones and with unusable ones, and reads the
// headers the server received. An unusable validator is left out as a whole, and the request still
// goes ahead and succeeds.
TEST_F(WebConditional, NoCacheAndValidatorsAreSentOnlyWhenAskedAndOnlyWhenSafe) {
  struct Case {
    std::string name;
    WebRequest::Options options;
    std::string cacheControl;
    std::string ifNoneMatch;
    std::string ifModifiedSince;
  };
  WebRequest::Options asked;
  asked.noCache = true;
  asked.ifNoneMatch = "\"5f1e-2a\"";
  asked.ifModifiedSince = "Tue, 05 Jan 2027 04:00:00 GMT";
  // A line break would end the header line and turn the rest of the value into a header of its
  // own. The other value is one character longer than the maximum. X-Injected must therefore never
  // show up at the server.
  WebRequest::Options injected;
  injected.ifNoneMatch = "\"x\"\r\nX-Injected: 1";
  injected.ifModifiedSince = std::string(WebRequest::MAX_VALIDATOR + 1, 'a');
  const std::vector<Case> cases = {
      {"plain", WebRequest::Options{}, "", "", ""},
      {"asked", asked, "no-cache", asked.ifNoneMatch, asked.ifModifiedSince},
      {"a line break or an overlong value", injected, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one route, so the arrival is checked against the count from before, and the
    // newest entry is the one to examine.
    const std::size_t before = server.CountFor("/hello");
    const WebRequest request = WebRequest::Get(server.Url("/hello"), c.options);
    ASSERT_TRUE(WaitDone(request));
    EXPECT_EQ(request.Error(), "");
    ASSERT_EQ(server.CountFor("/hello"), before + 1);
    const auto received = server.RequestsFor("/hello").back();
    EXPECT_EQ(received.Header("Cache-Control"), c.cacheControl);
    EXPECT_EQ(received.Header("If-None-Match"), c.ifNoneMatch);
    EXPECT_EQ(received.Header("If-Modified-Since"), c.ifModifiedSince);
    EXPECT_EQ(received.Header("X-Injected"), "");
  }
}

// Last-Modified counts in whole seconds, so a file served in the second it was changed could
// change again and keep the same date. A pair is settled when the answer's date is at least a
// second later: 04:00:00 against 04:00:01 is, against 04:00:00 is not. A missing or unreadable
// date cannot show this and counts as unsettled.
TEST(WebValidators, OnlyALastModifiedASecondBeforeTheDateIsSettled) {
  struct Case {
    std::string lastModified;
    std::string date;
    bool settled;
  };
  const std::vector<Case> cases = {
      {"", "", true},  // nothing to judge by (an ETag alone)
      {"Tue, 05 Jan 2027 04:00:00 GMT", "Tue, 05 Jan 2027 04:00:01 GMT", true},
      {"Tue, 05 Jan 2027 04:00:00 GMT", "Tue, 05 Jan 2027 04:10:00 GMT", true},
      {"Tue, 05 Jan 2027 04:00:00 GMT", "Tue, 05 Jan 2027 04:00:00 GMT", false},
      {"Tue, 05 Jan 2027 04:00:05 GMT", "Tue, 05 Jan 2027 04:00:00 GMT", false},
      {"Tue, 05 Jan 2027 04:00:00 GMT", "", false},
      {"yesterday-ish", "Tue, 05 Jan 2027 04:00:01 GMT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebRequest::ValidatorsSettled(c.lastModified, c.date), c.settled) << c.lastModified << " / " << c.date;
  }
}

TEST_F(WebConditional, NginxAnswersAConditionalRequestForAnUnchangedFileWith304) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() + "/site");
  const std::string file = folder.Path() + "/site/catalog.hash";
  std::ofstream(file, std::ios::binary) << std::string(64, 'a') << "\n";
  // Dated no earlier than the answers: as a file changed in the second it is served.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(30));
  // Declared after the folder and so destroyed before it, while the files it serves still exist.
  test_support::NginxServer nginx(folder.Path() + "/site", folder.Path() + "/nginx");
  const WebRequest first = WebRequest::Get(nginx.Url("/catalog.hash"));
  ASSERT_TRUE(WaitDone(first));
  ASSERT_EQ(first.Error(), "");
  EXPECT_FALSE(first.NotModified());
  // Both validators are sent back below, so without them the rest of the test would have nothing
  // to ask with.
  ASSERT_THAT(first.ETag(), Not(IsEmpty()));
  ASSERT_THAT(first.LastModified(), HasSubstr("GMT"));
  // A change within that second could keep the same validators.
  EXPECT_FALSE(first.ValidatorsSettled());

  WebRequest::Options byTag;
  byTag.ifNoneMatch = first.ETag();
  WebRequest::Options byDate;
  byDate.ifModifiedSince = first.LastModified();
  // Each validator is tried alone, and either one is enough for a 304. That answer is not an error
  // and brings no body, so a caller has to keep using the copy it already has.
  for (const WebRequest::Options& options : {byTag, byDate}) {
    const WebRequest again = WebRequest::Get(nginx.Url("/catalog.hash"), options);
    ASSERT_TRUE(WaitDone(again));
    EXPECT_EQ(again.Error(), "");
    EXPECT_TRUE(again.NotModified());
    EXPECT_EQ(again.ResponseCode(), 304);
    EXPECT_EQ(again.Text(), "");
    EXPECT_EQ(again.ETag(), first.ETag());
  }
  // Dated 100 seconds back, the file now counts as settled. Its content is the same, but nginx
  // derives the ETag from the modification time and the size, so the tag changes with the date.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(100));
  const WebRequest aged = WebRequest::Get(nginx.Url("/catalog.hash"));
  ASSERT_TRUE(WaitDone(aged));
  EXPECT_TRUE(aged.ValidatorsSettled());
  EXPECT_NE(aged.ETag(), first.ETag());
  // Another object under the name: the whole new file, with its own validators.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(64, 'b') << "\n\n";
  WebRequest::Options byAgedTag;
  // The tag belongs to the content from before the rewrite, so it must not match, and the server
  // has to send the new file in full with status 200.
  byAgedTag.ifNoneMatch = aged.ETag();
  const WebRequest changed = WebRequest::Get(nginx.Url("/catalog.hash"), byAgedTag);
  ASSERT_TRUE(WaitDone(changed));
  EXPECT_FALSE(changed.NotModified());
  EXPECT_EQ(changed.ResponseCode(), 200);
  EXPECT_EQ(changed.Text(), std::string(64, 'b') + "\n\n");
  EXPECT_NE(changed.ETag(), aged.ETag());
  // A 304 to a request that asked nothing confirms no copy.
  server.SetBody("/unasked", "", 304);
  // No validator was sent with this request, so NotModified() stays false although the status is
  // 304: the caller has no copy that the answer could refer to.
  const WebRequest unasked = WebRequest::Get(server.Url("/unasked"));
  ASSERT_TRUE(WaitDone(unasked));
  EXPECT_FALSE(unasked.NotModified());
}

}  // namespace
