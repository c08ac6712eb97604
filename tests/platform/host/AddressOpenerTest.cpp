/*
 * Tests which addresses may be opened and how the opener program is started. A temporary script
 * takes the opener's place through the shell settings and writes down its arguments, which the
 * test then compares with the address it passed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Settings.h"
#include "tests/support/ShellSettings.h"
#include "platform/host/AddressOpener.h"

namespace {

TEST(AddressOpener, OnlyPlainHttpAndHttpsAddressesAreOpenable) {
  struct Case {
    const char* address;
    bool openable;
  } cases[] = {
      {"http://127.0.0.1/installer.apk", true},
      {"HTTPS://example.org/a?b=c&d=e", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"http://", false},
      {"http:///path-only", false},
      {"https://example.org/a b", false},
      {"https://example.org/\n--option", false},
      {"-o http://example.org", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressOpener::IsOpenable(c.address), c.openable) << c.address;
}

// The opener gets the address as its one argument, without a shell: characters a shell would act
// on reach it unchanged.
TEST(AddressOpener, StartsTheOpenerWithTheAddressAsItsOneArgument) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("opener-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "opener.sh";
  const std::filesystem::path record = dir / "args.txt";
  // The script prints its argument count and then each argument, with a bar after each, because
  // printf repeats its format; one argument gives "1|address|".
  std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > " << record.string() << "\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  // The setting is shared with other tests, so the old value is put back once the opener has been
  // started.
  const std::string previous = test_support::ShellSettings().Get("opener");
  test_support::ShellSettings().Set("opener", script.string());
  // ${IFS} stands in for a space, since an address with a real space is refused.
  const std::string address = "https://example.org/get?a=1;touch${IFS}" + (dir / "pwned").string() + "&b=$(id)";
  EXPECT_TRUE(AddressOpener::Open(address));
  EXPECT_FALSE(AddressOpener::Open("file:///etc/passwd"));
  test_support::ShellSettings().Set("opener", previous);
  std::string recorded;
  // An empty read also means the script has created the file but not yet written it, so the loop
  // goes on for up to 2000 waits of one millisecond.
  for (int i = 0; i < 2000 && recorded.empty(); ++i) {
    std::ifstream in(record);
    std::getline(in, recorded);
    if (recorded.empty()) usleep(1000);  // the opener runs on its own; bounded wait for its file
  }
  EXPECT_EQ(recorded, "1|" + address + "|");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::filesystem::remove_all(dir);
}

}  // namespace
