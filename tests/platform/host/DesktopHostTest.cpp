/*
 * Tests the desktop host, which answers named method calls with strings, either built in or taken
 * from a JSON text or file. Answers from JSON go before the built-in ones, and a method found in
 * neither fails with HostCallError. Malformed JSON is refused when the host is made, before a call
 * can reach it. Further tests cover the record of calls, the exchange of the process-wide current
 * host, and the timed events that share the JSON with the answers.
 */
#include "platform/host/DesktopHost.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/core/Errors.h"
#include "platform/host/HostBridge.h"
#include "tests/support/EnvironmentVariable.h"

namespace {

using test_support::EnvironmentVariable;

// A real file in a fresh temporary folder, removed with the folder.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    std::string pattern = (std::filesystem::temp_directory_path() / "desktop-host-XXXXXX").string();
    // mkdtemp writes the generated name over the X characters in place, so pattern must be a
    // writable string and is read only after the call succeeds.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = (folder_ / "answers.json").string();
    // The stream is a temporary that closes at the end of the statement, so the content is on file
    // before a host opens the path.
    std::ofstream(path_, std::ios::binary) << content;
  }
  ~TempFile() {
    std::error_code ignored;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    std::filesystem::remove_all(folder_, ignored);
  }
  // A copy would remove the folder while the other object still names it.
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  std::string folder() const { return folder_.string(); }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

// Turns the expected failure into its message, so that tests can compare the whole text. A call
// that succeeds gives a marker text instead, and an exception of another type passes through and
// fails the test.
std::string CallFailure(DesktopHost& host, const std::string& method, const std::vector<Value>& args = {}) {
  try {
    host.Call(method, args);
  } catch (const HostCallError& e) {
    return e.what();
  }
  return "(no failure)";
}

TEST(DesktopHostTest, BuiltInAnswersDescribeThisMachine) {
  DesktopHost host;
  EXPECT_TRUE(host.HasActivity());
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  // The model is the system name and the machine type with a space between, such as "Linux
  // x86_64", so the expected value is computed on the machine that runs the test.
  EXPECT_EQ(host.Call("getSystemModel", {}), std::string(names.sysname) + " " + names.machine);
  EXPECT_EQ(host.Call("getDeviceBrand", {}), "Desktop");
  EXPECT_EQ(host.Call("getPhoneType", {}), "desktop");
  EXPECT_EQ(host.Call("initSDK", {"app", 3}), "");

  const std::string id = host.Call("getDeviceId", {});
  EXPECT_TRUE(std::regex_match(id, std::regex("desktop-[0-9a-f]{12}"))) << id;
  // A second host must give the same id, so it cannot be random for each object.
  EXPECT_EQ(DesktopHost().Call("getDeviceId", {}), id);
}

TEST(DesktopHostTest, DeviceIdIsAKeyedHashThatDoesNotRevealTheMachineId) {
  // Reference values: HMAC-SHA256 keyed with the application's fixed key, first six bytes.
  EXPECT_EQ(DesktopHost::DeviceIdFrom("abc"), "desktop-6305f9277f61");
  EXPECT_EQ(DesktopHost::DeviceIdFrom("0123456789abcdef0123456789abcdef"), "desktop-a6bc095b2611");
  // 200 bytes are more than one 64-byte SHA-256 block, so the hash has to carry on over several
  // blocks.
  EXPECT_EQ(DesktopHost::DeviceIdFrom(std::string(200, 'x')), "desktop-3645ced2ed57");
  EXPECT_NE(DesktopHost::DeviceIdFrom("abd"), DesktopHost::DeviceIdFrom("abc"));

  std::ifstream machineId("/etc/machine-id");
  std::string raw;
  // Machines without this file, or with a short id, skip the comparison. Reading with >> drops the
  // line end, so equality below also shows that the host hashes the id without it.
  if (machineId >> raw && raw.size() >= 12) {
    const std::string id = DesktopHost().Call("getDeviceId", {});
    EXPECT_EQ(id, DesktopHost::DeviceIdFrom(raw));
    // The id ends in twelve hex digits, so a host that merely copied the start of the machine id
    // would be caught here.
    EXPECT_EQ(id.find(raw.substr(0, 12)), std::string::npos);
  }
}

// The answer is "0" for the regions TW, HK and MO and for the script Hant, and "1" for the rest,
// including English and no locale at all. Encoding and modifier suffixes do not count, and a
// region must match as a whole: zh_TWX gives "1".
TEST(DesktopHostTest, TraditionalChineseLocalesAreNotSimplified) {
  struct Case {
    std::optional<std::string> lcAll, lcMessages, lang;
    std::string simplified;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, "zh_CN.UTF-8", "1"},
      {std::nullopt, std::nullopt, "zh_TW.UTF-8", "0"},
      {std::nullopt, std::nullopt, "zh_HK", "0"},
      {std::nullopt, std::nullopt, "zh_MO.Big5@euro", "0"},
      {std::nullopt, std::nullopt, "zh-Hant-SG", "0"},
      {std::nullopt, std::nullopt, "zh_Hans_CN", "1"},
      {std::nullopt, std::nullopt, "en_US.UTF-8", "1"},
      {std::nullopt, std::nullopt, "zh_TWX", "1"},
      {std::nullopt, std::nullopt, std::nullopt, "1"},
      {std::nullopt, "zh_TW.UTF-8", "zh_CN.UTF-8", "0"},   // LC_MESSAGES before LANG
      {"zh_CN.UTF-8", "zh_TW.UTF-8", "zh_TW.UTF-8", "1"},  // LC_ALL first
      {"", "zh_HK.UTF-8", "en_US.UTF-8", "0"},             // empty means unset
  };
  // One host serves all the cases, so it has to read the environment at each call and not keep the
  // first result.
  DesktopHost host;
  for (const Case& c : cases) {
    // The three objects need names: an unnamed temporary would end before the call below.
    EnvironmentVariable lcAll("LC_ALL", c.lcAll);
    EnvironmentVariable lcMessages("LC_MESSAGES", c.lcMessages);
    EnvironmentVariable lang("LANG", c.lang);
    EXPECT_EQ(host.Call("isSimpDeviceLanguage", {}), c.simplified)
        << c.lcAll.value_or("-") << " " << c.lcMessages.value_or("-") << " " << c.lang.value_or("-");
  }
}

TEST(DesktopHostTest, FileAnswersOverrideBuiltInAnswers) {
  // Shows the four forms of an answer: a plain string, an object with "result", one with "error",
  // whose text becomes the exception's message, and one that chooses by the first argument.
  TempFile file(R"({
    "getDeviceBrand": "TestBrand",
    "getSystemModel": {"result": "Model 九"},
    "login": {"error": "login refused: 账号不存在"},
    "getConfig": {"byFirstArgument": {"channel": "official", "7": "seven", "true": "yes"}}
  })");
  DesktopHost host(file.path());
  EXPECT_EQ(host.Call("getDeviceBrand", {}), "TestBrand");
  EXPECT_EQ(host.Call("getDeviceBrand", {"ignored", 1}), "TestBrand");
  EXPECT_EQ(host.Call("getSystemModel", {}), "Model 九");
  EXPECT_EQ(host.Call("getPhoneType", {}), "desktop");  // not in the file
  EXPECT_EQ(host.Call("getConfig", {"channel"}), "official");
  // The first argument is turned into text before the lookup, so the number 7 finds the key "7"
  // and true finds "true"; further arguments are ignored.
  EXPECT_EQ(host.Call("getConfig", {7, "extra"}), "seven");
  EXPECT_EQ(host.Call("getConfig", {true}), "yes");

  EXPECT_EQ(CallFailure(host, "login", {"user"}), "login refused: 账号不存在");
  EXPECT_EQ(CallFailure(host, "getConfig", {"other"}), "host method 'getConfig' has no answer for first argument 'other'");
  // A call without arguments gets its own message, distinct from that for an argument with no
  // entry.
  EXPECT_EQ(CallFailure(host, "getConfig"), "host method 'getConfig' answers by its first argument but got none");
  EXPECT_EQ(CallFailure(host, "pay", {"item", 100}), "no host method named 'pay'");
}

TEST(DesktopHostTest, UnknownMethodsFail) {
  DesktopHost host;
  EXPECT_EQ(CallFailure(host, "openWebView"), "no host method named 'openWebView'");
  EXPECT_EQ(CallFailure(host, ""), "no host method named ''");
}

TEST(DesktopHostTest, BadAnswerTextsAreRejectedNamingTheMethod) {
  struct Case {
    std::string json;
    // Parts of the message that must appear; matching parts leaves the JSON parser's own wording
    // free to vary.
    std::vector<std::string> mentions;
  };
  // An answer object must have exactly one member, so both {} and "result" together with "error"
  // are refused. In the last case a byte that is not valid UTF-8 spoils the whole text, although
  // the entry before it is good.
  const std::vector<Case> cases = {
      {"{\"a\": ", {"host answers text", "is not JSON"}},
      {"not json", {"is not JSON"}},
      {"", {"is not JSON"}},
      {"[\"a\"]", {"must hold an object", "array"}},
      {"{\"m\": 5}", {"method 'm'", "number"}},
      {"{\"m\": null}", {"method 'm'", "null"}},
      {"{\"m\": [\"x\"]}", {"method 'm'", "array"}},
      {"{\"m\": {}}", {"method 'm'", "0 members"}},
      {"{\"m\": {\"result\": \"a\", \"error\": \"b\"}}", {"method 'm'", "2 members"}},
      {"{\"m\": {\"reslt\": \"a\"}}", {"method 'm'", "unknown answer kind \"reslt\""}},
      {"{\"m\": {\"result\": 1}}", {"method 'm'", "\"result\" must be a string"}},
      {"{\"m\": {\"error\": false}}", {"method 'm'", "\"error\" must be a string"}},
      {"{\"m\": {\"byFirstArgument\": \"x\"}}", {"method 'm'", "must be an object"}},
      {"{\"m\": {\"byFirstArgument\": {\"a\": 1}}}", {"method 'm'", "first argument 'a'"}},
      {"{\"ok\": \"fine\", \"m\": \"\xff\"}", {"is not JSON"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    try {
      // The error must come from parsing itself; no method is called here.
      DesktopHost::FromJsonText(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const FormatError& e) {
      for (const std::string& part : c.mentions) EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
  }
}

TEST(DesktopHostTest, BadAnswerFilesFailAtConstructionNamingTheFile) {
  TempFile notJson("{ nope");
  TempFile wrongType("{\"getDeviceId\": 42}");
  // The path lies in a folder just made for this test, so the file surely does not exist.
  const std::string missing = notJson.folder() + "/missing.json";

  try {
    DesktopHost host(missing);
    ADD_FAILURE() << "accepted a missing file";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ENOENT);
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  try {
    // A folder must be refused as a system error too, but its error code is left unchecked, unlike
    // that of the missing file.
    DesktopHost host(notJson.folder());
    ADD_FAILURE() << "accepted a folder";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find(notJson.folder()), std::string::npos) << e.what();
  }
  // From here on the file can be read but its content is wrong, so the type changes from
  // system_error to FormatError.
  try {
    DesktopHost host(notJson.path());
    ADD_FAILURE() << "accepted text that is not JSON";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find(notJson.path()), std::string::npos) << e.what();
  }
  try {
    DesktopHost host(wrongType.path());
    ADD_FAILURE() << "accepted a number as an answer";
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find(wrongType.path()), std::string::npos) << e.what();
    // The message has to name both the file and the method, so that the bad entry can be found.
    EXPECT_NE(std::string(e.what()).find("method 'getDeviceId'"), std::string::npos) << e.what();
  }
}

TEST(DesktopHostTest, EveryCallIsRecordedWithItsArguments) {
  auto host = DesktopHost::FromJsonText(R"({"fail": {"error": "no"}})");
  Bytes bytes{{0x00, 0xab, 0x10}};
  // Arguments are recorded as text: an empty Value as "nil", and bytes as a prefix and two
  // lowercase hex digits each, so 0x00 stays "00".
  host->Call("initSDK", {"appId", 42, 2.5, true, Value(), bytes, std::int64_t{-7}});
  // Calls that throw must be in the record as well, which means recording does not depend on an
  // answer being found.
  EXPECT_THROW(host->Call("fail", {"x"}), HostCallError);
  EXPECT_THROW(host->Call("missing", {}), HostCallError);

  const std::vector<HostCall> expected = {
      {"initSDK", {"appId", "42", "2.5", "true", "nil", "bytes:00ab10", "-7"}},
      {"fail", {"x"}},
      {"missing", {}},
  };
  EXPECT_EQ(host->Calls(), expected);
  host->ClearCalls();
  EXPECT_TRUE(host->Calls().empty());
}

TEST(DesktopHostTest, TheCurrentHostIsADesktopHostUntilAnotherIsInstalled) {
  // The current host is shared by the whole process, so the test starts by dropping whatever an
  // earlier one installed.
  HostBridge::Install(nullptr);
  // This reference is used only before the next Install, which may end the life of the host it
  // names.
  HostBridge& initial = HostBridge::Current();
  EXPECT_NE(dynamic_cast<DesktopHost*>(&initial), nullptr);
  EXPECT_EQ(initial.Call("getDeviceBrand", {}), "Desktop");

  HostBridge::Install(DesktopHost::FromJsonText(R"({"getDeviceBrand": "Installed"})"));
  EXPECT_EQ(HostBridge::Current().Call("getDeviceBrand", {}), "Installed");

  // Installing null brings the default host back, and also keeps the answers above from reaching
  // later tests.
  HostBridge::Install(nullptr);
  EXPECT_EQ(HostBridge::Current().Call("getDeviceBrand", {}), "Desktop");
}

}  // namespace

namespace {

TEST(DesktopHostEventsTest, TimedEventsAreReadSortedAndCheckedNamingTheEvent) {
  const auto host = DesktopHost::FromJsonText(R"({"getDeviceBrand": "B", "@events": [
      {"at": 3, "entry": "SDKPaySuccess", "text": "p"}, {"at": 1.5, "entry": "SDKLogout"},
      {"at": 3, "entry": "SuspendGame", "text": "1"}]})");
  // Events come out ordered by "at", so 1.5 moves ahead of 3. The two at 3 keep their order in the
  // text, and a missing "text" becomes an empty string.
  EXPECT_EQ(host->Events(), (std::vector<HostEvent>{{1.5, "SDKLogout", ""}, {3, "SDKPaySuccess", "p"},
                                                    {3, "SuspendGame", "1"}}));
  EXPECT_EQ(host->Call("getDeviceBrand", {}), "B");
  EXPECT_THROW(host->Call("@events", {}), HostCallError) << "the events are not a method";
  // Events are counted from 1 in the messages: in the third case the first event is good and the
  // second has a string for "at", which gives "event 2". Unknown members are refused, so a
  // misspelt name cannot pass unnoticed.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"({"@events": {}})", "must be a list of events"},
      {R"({"@events": [1]})", "event 1: an event is an object"},
      {R"({"@events": [{"at": 0, "entry": "A"}, {"at": "1", "entry": "B"}]})", "event 2: \"at\" must be a number"},
      {R"({"@events": [{"at": 0, "entry": ""}]})", "\"entry\" must be a non-empty string"},
      {R"({"@events": [{"at": 0, "entry": "A", "text": 5}]})", "\"text\" must be a string"},
      {R"({"@events": [{"at": 0}]})", "needs \"at\" and \"entry\""},
      {R"({"@events": [{"at": 0, "entry": "A", "when": 1}]})", "unknown member \"when\""},
  };
  for (const auto& [text, message] : bad) {
    try {
      DesktopHost::FromJsonText(text);
      ADD_FAILURE() << text;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
