// `shell --screenshot` end to end: a real package, a real server on 127.0.0.1, PNG files read back.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "flow/Encryption.h"
#include "platform/render/ScreenshotWriter.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/ShellPackage.h"
#include "tests/support/TestHttpServer.h"

namespace fs = std::filesystem;

namespace {

// Runs the shell to its end with stdin closed; returns the exit code and keeps stderr.
int RunShell(const std::vector<std::string>& args, std::string* errors = nullptr) {
  // Each call reuses this path, so the file is read and removed before returning; two runs at once
  // in one process would mix their output.
  const fs::path errFile = fs::temp_directory_path() / ("shell-screenshot-err-" + std::to_string(getpid()));
  const int code = test_support::RunProgram(SHELL_APP_PATH, args, {.err = errFile});
  if (errors != nullptr) *errors = render_test::ReadAll(errFile);
  fs::remove(errFile);
  return code;
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Every test runs the shell program as a child process against a package and server made afresh
// for it, and judges it by exit code, error text and the files left on disk.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("shell-screenshot-test-" + std::to_string(getpid()));
    test_support::WriteShellPackage(root_, server_);
    // The failing version list is what brings up the retry prompt that the first test looks for.
    server_.SetBody("/versionlist", "unavailable", 500);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::vector<std::string> Args(std::vector<std::string> extra) const {
    std::vector<std::string> args = test_support::ShellPackageArgs(root_, 100);
    // The frame limit ends a run that would otherwise wait at the prompt. Frames count from 0, so
    // the last is 299. A test's own arguments follow these.
    args.insert(args.end(), {"--frames", "300"});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  fs::path root_;
  test_support::TestHttpServer server_;
};

TEST_F(ScreenshotTest, EveryPanelChangeAndTheRetryPromptArePictured) {
  const fs::path shots = root_ / "shots";
  ASSERT_EQ(RunShell(Args({"--screenshot", shots.string(), "--screenshot-at", "299", "--screen-size", "640x360"})), 0);
  const std::vector<std::string> names = Names(shots);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names.front(), "0000-loading-LoadConfiging-0.0pct.png");
  EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.find("-prompt-") != std::string::npos; }))
      << "the retry prompt after the failed version list";
  // Cutting off the four digits leaves the total open, since the number of panel changes is not
  // fixed: "0007-frame-299.png" becomes "-frame-299.png". The last frame's picture must also be
  // the last one numbered.
  EXPECT_EQ(names.back().substr(4), "-frame-299.png") << names.back();
  std::string previous;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string bytes = render_test::ReadAll(shots / names[i]);
    // Pictures taken because something changed must differ from the one before. A picture asked
    // for by frame number is exempt, as nothing need have changed by then.
    if (names[i].find("-frame-") == std::string::npos) {
      EXPECT_NE(bytes, previous) << names[i] << " is the same picture as the one before it";
    }
    previous = bytes;
    char number[24];
    std::snprintf(number, sizeof number, "%04zu", i);
    // The position in the sorted list must equal the prefix, so a gap or a repeated number fails
    // here.
    EXPECT_EQ(names[i].substr(0, 4), number) << "numbered in order";
    const auto picture = Texture::DecodePng(render_test::ReadAll(shots / names[i]));
    EXPECT_EQ(picture->width(), 640);
    EXPECT_EQ(picture->height(), 360);
  }
}

TEST_F(ScreenshotTest, ScreenshotsAreOffUnlessAskedForAndBadSizesAreRefused) {
  ASSERT_EQ(RunShell(Args({})), 0);
  // The relative path is looked up in this test's own working directory.
  EXPECT_FALSE(fs::exists("screenshots")) << "no folder without --screenshot";
  std::string errors;
  // Exit code 2 tells a refused argument from a normal end, which gives 0.
  EXPECT_EQ(RunShell(Args({"--screen-size", "1280by720"}), &errors), 2);
  EXPECT_NE(errors.find("--screen-size takes WIDTHxHEIGHT"), std::string::npos) << errors;
  EXPECT_EQ(RunShell(Args({"--screenshot-at", "ten"}), &errors), 2);
  EXPECT_NE(errors.find("--screenshot-at takes frame numbers"), std::string::npos) << errors;
  // A regular file stands where a parent folder would be needed, so creating the folder fails
  // whatever rights the user running the test has.
  std::ofstream(root_ / "a-file") << "not a folder";
  EXPECT_EQ(RunShell(Args({"--screenshot", (root_ / "a-file" / "shots").string()}), &errors), 2);
  EXPECT_NE(errors.find("cannot make the screenshot folder"), std::string::npos) << errors;
}

TEST(ScreenshotWriter, NamesAreNumberedAndKeptInsideTheFolder) {
  // Neither the outer folder nor "deep" exists at this point, so the writer has to create both
  // levels. Cleanup removes the outer one.
  const fs::path folder = fs::temp_directory_path() / ("shell-writer-test-" + std::to_string(getpid())) / "deep";
  fs::remove_all(folder.parent_path());
  ScreenshotWriter writer(folder);
  Texture pixel(1, 1, {1, 2, 3, 255});
  EXPECT_EQ(writer.Write(pixel, "loading-50.0pct").filename(), "0000-loading-50.0pct.png");
  // Slashes turn into underscores while dots stay, so the result is one plain file name and ".."
  // can't climb out of the folder.
  EXPECT_EQ(writer.Write(pixel, "../../etc/passwd").filename(), "0001-.._.._etc_passwd.png");
  // Replacement works byte by byte: two characters of three UTF-8 bytes each give six underscores.
  EXPECT_EQ(writer.Write(pixel, "加载").filename(), "0002-______.png");
  EXPECT_EQ(Names(folder).size(), 3u) << "nothing written outside, no partial files left";
  // PixelAt packs red into the highest byte and alpha into the lowest, so 1, 2, 3, 255 reads as
  // 0x010203FF.
  EXPECT_EQ(Texture::DecodePng(render_test::ReadAll(folder / "0000-loading-50.0pct.png"))->PixelAt(0, 0), 0x010203FFu);
  fs::remove_all(folder.parent_path());
}

}  // namespace
