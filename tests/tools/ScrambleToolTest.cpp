// Runs the real shell-tool binary on real files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "flow/Encryption.h"
#include "flow/VersionListSignature.h"
#include "platform/assets/SigningKeys.h"
#include "platform/core/TextUnits.h"
#include "platform/crypto/Ed25519.h"
#include "tests/support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

// Feeds files and standard input to the scramble and unscramble commands and checks the exact
// bytes, messages and exit codes that come back. The fixture gives each test its own temporary
// folder; Write puts the inputs there, and Run captures both output streams there and returns them
// as a ToolRun. Round trips pass the output of one Run to the next. The signing test also decodes
// and verifies the output with library calls, so the tool is not checked against itself alone.
struct ToolRun {
  int exitCode = -1;  // -1: did not exit normally
  std::string out;
  std::string err;
};

class ScrambleTool : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "scramble-tool-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string itself, so afterwards pattern holds the
    // real path. It needs a writable buffer, hence data() on a non-const string.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // the tool is started. Writing a name again replaces its contents.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  ToolRun Run(const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    // Standard input is a file even when a test gives no bytes. A command that reads it then meets
    // the end at once instead of waiting for a terminal.
    const std::string in = Write("stdin.bin", stdinBytes);
    const std::string out = (dir_ / "stdout.bin").string();
    const std::string err = (dir_ / "stderr.bin").string();
    ToolRun run;
    run.exitCode = test_support::RunProgram(SHELL_TOOL_PATH, args, {.in = in, .out = out, .err = err});
    run.out = Read(out);
    run.err = Read(err);
    return run;
  }

  fs::path dir_;
};

// Mixes characters of one, two, three and four bytes in UTF-8, so a scrambler that worked on bytes
// would be found out.
const std::string kSampleJson =
    "{\n  \"ServerUrl\": \"https://cdn.example/res_v2/\",\n  \"Version\": \"1.4.20\",\n"
    "  \"Notice\": \"Zürich — 漢字 😀\",\n  \"List\": [1, 2.5, {\"a_b\": null}]\n}\n";

TEST_F(ScrambleTool, ScrambleThenUnscrambleGivesBackTheFile) {
  std::string big;
  // The 3000 lines come to 70,890 bytes, with a two-byte character and a CR LF in each.
  for (int i = 0; i < 3000; ++i) big += "{\"key" + std::to_string(i) + "\": \"välue\"},\r\n";
  // The row with control bytes gives its length of 10, because a string built from the bare
  // literal would end at the first NUL.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"json with non-ASCII", kSampleJson},
      {"NUL, CR and other control bytes", std::string("a\0b\r\n\x01\x7F{}\0", 10)},
      {"empty", ""},
      {"large", big},
  };
  for (const auto& [what, plain] : cases) {
    const ToolRun scrambled = Run({"scramble", Write("plain.json", plain)});
    ASSERT_EQ(scrambled.exitCode, 0) << what << ": " << scrambled.err;
    EXPECT_EQ(scrambled.err, "") << what;
    // Characters are replaced one for one, so the lengths agree in text units but not in bytes:
    // 'Z' takes one byte and the Ω written for it takes two.
    EXPECT_EQ(TextUnits::FromUtf8(scrambled.out).size(), TextUnits::FromUtf8(plain).size()) << what;
    for (const char c : scrambled.out) {
      // Eight ASCII characters may stay as they are: NUL, CR, LF, 0x01, DEL, space, '!' and '-'.
      // Anything else has to be a byte of a non-ASCII character. The cast is needed because a
      // signed char is never 0x80 or more.
      EXPECT_TRUE(std::string("\0\r\n\x01\x7F !-", 8).find(c) != std::string::npos ||
                  static_cast<unsigned char>(c) >= 0x80)
          << what << ": '" << c << "' left readable";
    }

    const ToolRun fromFile = Run({"unscramble", Write("scrambled.json", scrambled.out)});
    EXPECT_EQ(fromFile.exitCode, 0) << what;
    EXPECT_EQ(fromFile.out, plain) << what;
    // Without a FILE argument the command reads standard input.
    const ToolRun fromStdin = Run({"unscramble"}, scrambled.out);
    EXPECT_EQ(fromStdin.exitCode, 0) << what;
    EXPECT_EQ(fromStdin.out, plain) << what;
  }
}

TEST_F(ScrambleTool, InputsAreWrittenInOrderWithDashForStdin) {
  const std::string a = Write("a.json", "{\"a\": 1}\n");
  const std::string b = Write("b.json", "[\"b\"]\n");
  const ToolRun scrambled = Run({"scramble", a, "-", b}, "\"from stdin\"\n");
  ASSERT_EQ(scrambled.exitCode, 0) << scrambled.err;
  // The "--" ends the options, so what follows is taken as a file. The three texts were scrambled
  // one after another into one stream, which reads back as one text.
  const ToolRun plain = Run({"unscramble", "--", Write("all.json", scrambled.out)});
  EXPECT_EQ(plain.out, "{\"a\": 1}\n\"from stdin\"\n[\"b\"]\n");
}

TEST_F(ScrambleTool, BadInputIsReportedAndTheOthersAreStillWritten) {
  struct Case {
    const char* command;
    std::string bytes;
    std::string message;  // after "shell-tool COMMAND: PATH: "
  };
  // The offsets count bytes from 0. In the first row the text before the bad byte is 7 bytes long,
  // so it is byte 7; it is invalid because '(' cannot continue a two-byte character. The second
  // row encodes a surrogate, which UTF-8 does not allow.
  const std::vector<Case> cases = {
      {"scramble", "{\"a\": \"\xC3(\"}", "invalid UTF-8 at byte 7"},
      {"unscramble", "ok\xED\xA0\x80", "invalid UTF-8 at byte 2"},
      {"scramble", "{\"name\": \"Ωmega\"}",
       "character U+03A9 at byte 10 is one the scrambler writes for 'Z'; it would read back as "
       "'Z', so this text cannot be scrambled"},
  };
  for (const Case& c : cases) {
    const std::string bad = Write("bad.json", c.bytes);
    const std::string good = Write("good.json", "done");
    // The bad file comes first, so the good one is written only if the command goes on after an
    // error. The exit code still reports the failure.
    const ToolRun run = Run({c.command, bad, good});
    EXPECT_EQ(run.exitCode, 1) << c.message;
    EXPECT_EQ(run.err,
              std::string("shell-tool ") + c.command + ": " + bad + ": " + c.message + "\n");
    // Only the good file's text reached the output.
    EXPECT_EQ(TextUnits::FromUtf8(run.out).size(), 4u) << c.message;
  }

  const ToolRun fromStdin = Run({"scramble"}, "\xFF");
  EXPECT_EQ(fromStdin.exitCode, 1);
  EXPECT_EQ(fromStdin.out, "");
  EXPECT_EQ(fromStdin.err, "shell-tool scramble: stdin: invalid UTF-8 at byte 0\n");
}

TEST_F(ScrambleTool, UnreadableFilesFailClearly) {
  const std::string missing = (dir_ / "missing.json").string();
  const ToolRun run = Run({"scramble", missing});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "shell-tool scramble: " + missing + ": No such file or directory\n");

  // On Linux a directory can be opened for reading and the read then fails, so the error text
  // differs from that of an absent file.
  const ToolRun directory = Run({"unscramble", dir_.string()});
  EXPECT_EQ(directory.exitCode, 1);
  EXPECT_EQ(directory.err, "shell-tool unscramble: " + dir_.string() + ": Is a directory\n");
}

TEST_F(ScrambleTool, HelpAndUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string inOut;  // expected in stdout
    std::string inErr;  // expected in stderr
  };
  // An empty expected text is found in any output, so it means that the stream is not checked by
  // that row. The row with x.json shows that --help wins over a file that does not exist.
  const std::vector<Case> cases = {
      {{"--help"}, 0, "scramble", ""},
      {{"scramble", "--help"}, 0, "usage: shell-tool scramble [--sign KEY]... [FILE...]", ""},
      {{"unscramble", "x.json", "--help"}, 0, "usage: shell-tool unscramble [FILE...]", ""},
      {{}, 2, "", "usage: shell-tool <command>"},
      {{"unscramblex"}, 2, "", "unknown command 'unscramblex'"},
      {{"scramble", "--bogus"}, 2, "", "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    const std::string label = testing::PrintToString(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << label;
    EXPECT_NE(run.out.find(c.inOut), std::string::npos) << label << ": " << run.out;
    EXPECT_NE(run.err.find(c.inErr), std::string::npos) << label << ": " << run.err;
    if (c.exitCode == 0) {
      EXPECT_EQ(run.err, "") << label;
    }
  }
  EXPECT_NE(Run({"--help"}).out.find("unscramble"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(ScrambleTool, SignedVersionListsVerifyWithEitherKeyAfterUnscrambling) {
  const Ed25519::KeyPair oldKey = Ed25519::Generate();
  const Ed25519::KeyPair newKey = Ed25519::Generate();
  const std::string oldFile = Write("old.key", oldKey.privatePem);
  const std::string newFile = Write("new.key", newKey.privatePem);
  const std::string plain = "{\"VersionList\": [{\"version\": \"1.0\"}]}\n";
  // Gives --sign twice, once in each spelling, so the list carries a signature for both keys.
  const ToolRun run = Run({"scramble", "--sign", oldFile, "--sign=" + newFile, Write("versions.json", plain)});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string unscrambled = Encryption::DeEncrypConfig(run.out);
  // The signature is added before scrambling and stands as the first member of the object, so it
  // becomes visible once the text is unscrambled.
  EXPECT_EQ(unscrambled.rfind("{\"ListSignature\":\"", 0), 0u) << unscrambled;
  for (const Ed25519::KeyPair* key : {&oldKey, &newKey}) {
    // Each public key is tried alone: a reader that knows just one of the two can verify the list.
    // Verify then gives back the text as it was before signing.
    const SigningKeys keys = SigningKeys::FromPem(key->publicPem, "the key").value();
    EXPECT_EQ(VersionListSignature::Verify(unscrambled, keys).value(), plain);
  }
  // The same through the tool's own unscrambler, as an operator checks a published list.
  const ToolRun back = Run({"unscramble", Write("list.txt", run.out)});
  EXPECT_EQ(back.out, unscrambled);
}

TEST_F(ScrambleTool, SigningRefusesWhatItCannotSignAndWritesNothing) {
  const std::string key = Write("k.key", Ed25519::Generate().privatePem);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // The second row passes a public key, which cannot sign. The row with "[1, 2]" fails because the
  // signature is stored as a member of an object, and an array has no place for one.
  const std::vector<Case> cases = {
      {{"scramble", "--sign"}, 2, "option '--sign' needs a value"},
      {{"scramble", "--sign", Write("pub.key", Ed25519::Generate().publicPem), Write("a.json", "{}")}, 1, "the signing key"},
      {{"scramble", "--sign", (dir_ / "absent.key").string(), Write("b.json", "{}")}, 1, "the signing key"},
      {{"scramble", "--sign", key, Write("c.json", "[1, 2]")}, 1, "must be a JSON object"},
      {{"unscramble", "--sign", key}, 2, "unknown option '--sign'"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Signing is all or nothing: no output appears even where the input itself could have been
    // scrambled.
    EXPECT_EQ(run.out, "") << c.message;
  }
}

}  // namespace
