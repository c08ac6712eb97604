// The signed version list: with the version-list key set, a list that is not signed, is signed
// with another key or was changed after signing is refused like one that cannot be read, and the
// installer address must be https on a host the package names; without the key the list is read
// as it always was.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/InstallerHosts.h"
#include "flow/VersionListSignature.h"
#include "platform/crypto/Ed25519.h"
#include "tests/flow/FlowTestSupport.h"
#include "tests/flow/OpenedAddresses.h"
#include "platform/core/JsonValue.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// The error lines logged while it lives.
class Errors {
 public:
  // The handler captures this, so the object must stay where it is; that is why copying is
  // deleted. Each error is ended with a newline, which lets a test search several of them as one
  // string.
  Errors() : handler_([this](const std::string& text, const std::string&, LogType type) {
      if (type == LogType::Error) all += text + "\n";
    }) {
    Log::Hook().Add(handler_);
  }
  // Without the removal the hook would keep calling a handler that writes into a destroyed string.
  ~Errors() { Log::Hook().Remove(handler_); }
  Errors(const Errors&) = delete;
  Errors& operator=(const Errors&) = delete;
  std::string all;

 private:
  Log::Handler handler_;
};

// Fixture that puts a fresh public key and two installer hosts into the shell settings, serves a
// list and starts the scene against it. A test calls ServeList before Start, because Start only
// writes the config with the list's address and runs the scene.
class SignedVersionList : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    // The old values are read before the first Set below, since TearDown can restore only what was
    // saved here.
    for (const char* name : {"version-list-key", "installer-hosts"}) saved_.emplace_back(name, test_support::ShellSettings().Get(name));
    // The setting holds a path, not the key, so a test can swap the key by rewriting this file.
    WriteFile("list.pub", key_.publicPem);
    test_support::ShellSettings().Set("version-list-key", (package_dir() / "list.pub").string());
    test_support::ShellSettings().Set("installer-hosts", "dl.example.com, cdn.example.com");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) test_support::ShellSettings().Set(name, value);
    FlowTest::TearDown();
  }
  std::filesystem::path package_dir() const { return FlowTest::package_; }

  // The list served by the scripted server, scrambled as the version-list server sends it.
  void ServeList(const std::string& plain) { server_.SetBody("/versionlist", Encryption::EncrypConfig(plain)); }
  // Takes an unsigned list only: Sign returns an error for one that is signed already, and value()
  // is called here without a check.
  std::string Signed(const std::string& plain, const Ed25519::KeyPair& key) {
    return VersionListSignature::Sign(plain, {key.privatePem}).value();
  }
  void Start() {
    WriteConfigWithList(server_.Url("/versionlist"));
    StartScene();
  }
  // An open prompt alone does not prove a refusal, as other prompts exist. The state must still be
  // the loading one, the texts must be those of the failed request, and the version dictionary
  // must be unset, so nothing of the refused list was kept.
  bool RefusedWithThePrompt() {
    return RunUntil([this] { return Prompt().IsOpen(); }) && State() == UpdateDataState::LoadConfiging &&
           Panel().Tips() == "请求配置信息错误!" && Prompt().ButtonName() == "重新连接" &&
           !CVersionMgr::Instance()->allVersionInfoDic;
  }

  Ed25519::KeyPair key_ = Ed25519::Generate();
  // A valid pair whose public half is never written to list.pub, so its signatures are well formed
  // but do not match the package's key.
  Ed25519::KeyPair attacker_ = Ed25519::Generate();
  std::vector<std::pair<std::string, std::string>> saved_;
  const std::string list_ = R"({"OpenLog": "1", "VersionList": [)" + std::string(kCurrentEntry) + "]}";
};

TEST_F(SignedVersionList, OnlyAListSignedWithThePackagesKeyIsUsedAndTheRealListIsTakenOnRetry) {
  std::string tampered = Signed(list_, key_);
  // Both texts are 13 characters long, so the list stays well-formed JSON of the same length and
  // only the signature can reveal the change.
  tampered.replace(tampered.find("entry-servers"), 13, "evil-servers!");
  struct Case {
    std::string name;
    std::string served;
    std::string reason;
  };
  // In the last row "@@@@" has a length Base64 allows, but the character is outside its alphabet,
  // so decoding fails before any key is tried.
  const std::vector<Case> cases = {
      {"not signed", list_, "it is not signed (no \"ListSignature\" member first)"},
      {"signed with another key", Signed(list_, attacker_), "its signature does not verify against the version-list key"},
      {"changed after signing", tampered, "its signature does not verify against the version-list key"},
      {"a signature that is not Base64", R"({"ListSignature":"@@@@","VersionList": []})", "it does not hold a signature in Base64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's engine goes before the new capture starts, so errors it logs while
    // ending are not counted for this case.
    engine_.reset();
    const Errors errors;
    ServeList(c.served);
    Start();
    ASSERT_TRUE(RefusedWithThePrompt());
    EXPECT_THAT(errors.all, HasSubstr("the version list " + server_.Url("/versionlist") + " cannot be read: " + c.reason));
  }
  // The real server answers again: the retry press takes its list.
  ServeList(Signed(list_, key_));
  // The scene of the last refused case is still running with its prompt open, so this press tests
  // recovery without a restart.
  Prompt().OnBtnDownObjClick();
  ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
  EXPECT_EQ(CVersionMgr::Instance()->GetServerList(), "entry-servers");

  // A key file that cannot be used refuses the list rather than trusting it.
  engine_.reset();
  // The server still holds the correctly signed list from the retry, so the key file is the only
  // possible cause of this refusal.
  WriteFile("list.pub", "not a key\n");
  const Errors errors;
  Start();
  ASSERT_TRUE(RefusedWithThePrompt());
  EXPECT_THAT(errors.all, HasSubstr("the version-list key (--version-list-key): it holds no PUBLIC KEY block"));
}

TEST_F(SignedVersionList, WithoutTheKeySignedAndUnsignedListsAreReadAsBefore) {
  test_support::ShellSettings().Set("version-list-key", "");
  // The second list carries a signature that would fail against list.pub; it passes here because
  // an empty setting turns the check off.
  for (const std::string& served : {list_, Signed(list_, attacker_)}) {
    engine_.reset();
    ServeList(served);
    Start();
    ASSERT_TRUE(RunUntilState(UpdateDataState::CheckUpdateing));
    EXPECT_EQ(CVersionMgr::Instance()->GetServerList(), "entry-servers");
  }
}

// The list announces a new version that needs an installer, the address comes from /center, and
// pressing the prompt's button either opens that address or logs a refusal.
TEST_F(SignedVersionList, TheInstallerMustBeHttpsOnAHostThePackageNames) {
  const std::string needsInstaller = R"({"VersionList": [{"version": "1.0.0", "newVersion": "2.0.0", "DownLoadNewApp": "1"}]})";
  struct Case {
    std::string answer;  // the central server's installer address
    std::string versionListKey;
    bool opened;
    std::string refusal;
  };
  const std::string key = (package_dir() / "list.pub").string();
  // In the third row the text before the @ is user information, so the real host is
  // evil.example.net. The fourth shows that letter case, a port and a trailing newline do not
  // matter. The first and last rows share one address and differ only in the key.
  const std::vector<Case> cases = {
      {"http://127.0.0.1:9/evil-installer.apk", key, false, "must be https"},
      {"https://evil.example.net/game.apk", key, false, "its host 'evil.example.net' is not one of the installer hosts"},
      {"https://dl.example.com@evil.example.net/game.apk", key, false, "names a user"},
      {"https://DL.Example.com:8443/game.apk\n", key, true, ""},
      {"http://127.0.0.1:9/evil-installer.apk", "", true, ""},  // unauthenticated list: as before
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    engine_.reset();
    test_support::ShellSettings().Set("version-list-key", c.versionListKey);
    server_.SetBody("/center", c.answer);
    // The list is validly signed in each case, so a refusal can only come from the address.
    ServeList(Signed(needsInstaller, key_));
    const OpenedAddresses opened;
    const Errors errors;
    Start();
    ASSERT_TRUE(RunUntil([this] { return Prompt().IsOpen() && Prompt().isLoaded; }));
    Prompt().OnBtnDownObjClick();
    if (c.opened) {
      EXPECT_EQ(opened.List().size(), 1u);
    } else {
      EXPECT_THAT(opened.List(), IsEmpty());
      EXPECT_THAT(errors.all, HasSubstr("is refused: "));
      EXPECT_THAT(errors.all, HasSubstr(c.refusal));
      EXPECT_TRUE(Prompt().IsOpen()) << "the prompt stays; a press does nothing";
    }
  }
}

TEST(InstallerHosts, TheRuleTakesHttpsAddressesOnListedHostsOnly) {
  // Commas and spaces both separate hosts, and an IPv6 host is listed in its brackets.
  const std::string hosts = "dl.example.com,cdn.example.com [::1]";
  // The whole host is compared: a listed name as the start of a longer host, or inside the path,
  // does not count. A question mark ends the host just as a slash does.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://dl.example.com/a.apk", true},        {"HTTPS://CDN.example.com", true},
      {"https://dl.example.com:443/a.apk", true},    {"https://[::1]:8443/a.apk", true},
      {"https://dl.example.com?x", true},            {"http://dl.example.com/a.apk", false},
      {"https://dl.example.com.evil.net/a", false},  {"https://evil.net/dl.example.com", false},
      {"https://user@dl.example.com/a", false},      {"https:///a.apk", false},
      {"ftp://dl.example.com/a", false},             {"https://", false},
  };
  for (const auto& [address, allowed] : cases) {
    EXPECT_EQ(InstallerHosts::Check(address, hosts).ok(), allowed) << address;
  }
  EXPECT_FALSE(InstallerHosts::Check("https://dl.example.com/a", "").ok()) << "an empty list names no host";
}

TEST(VersionListSignature, SignsAnyObjectAndVerifiesWithAnyKeyOfTheList) {
  const Ed25519::KeyPair a = Ed25519::Generate();
  const Ed25519::KeyPair b = Ed25519::Generate();
  const SigningKeys onlyB = SigningKeys::FromPem(b.publicPem, "the key").value();
  // An empty object, a byte order mark with white space, and an escape beside raw UTF-8: Verify
  // must give back the same bytes, not a reformatted equivalent.
  for (const std::string& plain : {std::string("{}"), std::string("\xEF\xBB\xBF {\n \"VersionList\": []}\n"),
                                   std::string(R"({"a": "\u00e9 é"})")}) {
    const std::string both = VersionListSignature::Sign(plain, {a.privatePem, b.privatePem}).value();
    // One signature that matches a known key is enough; the one made with a is passed over.
    EXPECT_EQ(VersionListSignature::Verify(both, onlyB).value(), plain);
    // Signing leaves the byte order mark in front, so its 3 bytes are skipped before parsing.
    EXPECT_NO_THROW((void)JsonValue::Parse(both.substr(plain.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0)));
    const std::string byA = VersionListSignature::Sign(plain, {a.privatePem}).value();
    EXPECT_FALSE(VersionListSignature::Verify(byA, onlyB));
  }
  EXPECT_THAT(VersionListSignature::Sign("[1]", {a.privatePem}).error(), HasSubstr("must be a JSON object"));
  // Several signatures have to be made in one call, as above, because a second Sign on the result
  // is refused.
  const std::string once = VersionListSignature::Sign("{}", {a.privatePem}).value();
  EXPECT_THAT(VersionListSignature::Sign(once, {a.privatePem}).error(), HasSubstr("signed already"));
  // The raw string ends right after AAAA, so the signature has no closing quote.
  EXPECT_THAT(VersionListSignature::Verify(R"({"ListSignature":"AAAA)", onlyB).error(), HasSubstr("not closed"));
}

}  // namespace
