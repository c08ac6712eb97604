/*
 * Checks where a setting's value comes from and how wrong input is reported. A value given as an
 * option or through Set wins over the environment variable, which wins over the declared default;
 * the typed getters and CheckAll then read that text strictly. Bad values and bad command lines
 * raise SettingsError, while undeclared names and clashing declarations raise std::logic_error.
 * The environment is consulted at the time of a read, so tests place an EnvironmentVariable before
 * reading to keep the variables of the machine they run on out of the result.
 */
#include "platform/core/Settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/EnvironmentVariable.h"

namespace {

using test_support::EnvironmentVariable;

// Fields are name, default, help text and, for a flag, true. Nothing in the entries for aes-key
// and client-secret marks them as secret, yet the help test expects their values to be hidden.
std::vector<SettingSpec> TestSpecs() {
  return {
      {"name", "fallback", "a plain setting"},
      {"wait", "1.5", "a duration"},
      {"verbose", "", "a flag", true},
      {"aes-key", "", "a secret key"},
      {"client-secret", "builtin-secret", "another secret"},
  };
}

// argv as main receives it: program name first.
std::vector<std::string> ParseArgs(Settings& settings, std::vector<const char*> args) {
  // Works on a by-value copy, so the const tables the tests loop over stay unchanged.
  args.insert(args.begin(), "shell");
  return settings.Parse(static_cast<int>(args.size()), args.data());
}

TEST(SettingsTest, CoreSpecsHaveTheDocumentedDefaults) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"help", ""}, {"json-log", ""}, {"max-frame-time", "0.1"}, {"frame-rate", "60"},
  };
  Settings settings;
  std::vector<std::string> names;
  for (const SettingSpec& spec : settings.Specs()) names.push_back(spec.name);
  EXPECT_EQ(names, (std::vector<std::string>{"help", "json-log", "max-frame-time", "frame-rate"}));
  for (const auto& [name, value] : expected) {
    // Shields the check from a variable already set where the test runs, which would win over the
    // default.
    EnvironmentVariable unset(Settings::EnvironmentName(name));
    EXPECT_EQ(settings.Get(name), value) << name;
    EXPECT_EQ(settings.Source(name), "default") << name;
  }
  EXPECT_FALSE(settings.GetFlag("help"));
  EXPECT_FALSE(settings.GetFlag("json-log"));
  EXPECT_DOUBLE_EQ(settings.GetSeconds("max-frame-time"), 0.1);
}

// Layers add their lists after the core's; help lists them in that order, a list declared again
// as it was changes nothing, and a clash refuses the whole list.
TEST(SettingsTest, LayersDeclareTheirSettingsInOrder) {
  Settings settings;
  const std::vector<SettingSpec> upper = {{"name", "fallback", "a plain setting"}, {"verbose", "", "a flag", true}};
  const std::vector<SettingSpec> lower = {{"wait", "1.5", "a duration"}};
  EnvironmentVariable name("SHELL_NAME");
  EnvironmentVariable wait("SHELL_WAIT");
  EXPECT_THROW(settings.Get("name"), std::logic_error);
  settings.Declare(upper);
  settings.Declare(lower);
  // An identical list is accepted a second time and leaves both the entries and their order alone.
  settings.Declare(upper);
  std::vector<std::string> names;
  for (const SettingSpec& spec : settings.Specs()) names.push_back(spec.name);
  EXPECT_EQ(names, (std::vector<std::string>{"help", "json-log", "max-frame-time", "frame-rate", "name", "verbose", "wait"}));
  const std::string help = settings.Help("usage");
  EXPECT_LT(help.find("--frame-rate"), help.find("--name"));
  EXPECT_LT(help.find("--verbose"), help.find("--wait VALUE"));

  // A default taken before a later layer was declared stays valid.
  const std::string& fallback = settings.Get("name");
  // A hundred more entries would make plain contiguous storage move its elements, and a reference
  // into it would dangle.
  for (int i = 0; i < 100; ++i) settings.Declare({{"extra-" + std::to_string(i), "", "more"}});
  EXPECT_EQ(fallback, "fallback");

  // The first entry of each list is fine and the second is not: "wait" comes with default "2"
  // instead of "1.5", and "Bad" has a capital letter. The good entry must not be left behind.
  EXPECT_THROW(settings.Declare({{"other", "", "fine"}, {"wait", "2", "a duration"}}), std::logic_error);
  EXPECT_THROW(settings.Declare({{"another", "", "fine"}, {"Bad", "", ""}}), std::logic_error);
  EXPECT_THROW(settings.Get("other"), std::logic_error) << "a refused list adds nothing";
  EXPECT_THROW(settings.Get("another"), std::logic_error) << "a refused list adds nothing";
  EXPECT_EQ(settings.Get("wait"), "1.5");
}

TEST(SettingsTest, EnvironmentNamesFollowTheSettingName) {
  // The rule is the prefix SHELL_, then the name in capitals with each dash turned into an
  // underscore.
  EXPECT_EQ(Settings::EnvironmentName("log-collector"), "SHELL_LOG_COLLECTOR");
  EXPECT_EQ(Settings::EnvironmentName("package"), "SHELL_PACKAGE");
  EXPECT_EQ(Settings::EnvironmentName("max-frame-time"), "SHELL_MAX_FRAME_TIME");

  EnvironmentVariable collector("SHELL_LOG_COLLECTOR", "http://127.0.0.1:9000/logs");
  Settings settings({{"log-collector", "", "address of the log collector"}});
  EXPECT_EQ(settings.Get("log-collector"), "http://127.0.0.1:9000/logs");
}

TEST(SettingsTest, OptionBeatsEnvironmentBeatsDefault) {
  Settings settings(TestSpecs());
  EnvironmentVariable env("SHELL_NAME");
  EXPECT_EQ(settings.Get("name"), "fallback");
  EXPECT_EQ(settings.Source("name"), "default");

  {
    EnvironmentVariable set("SHELL_NAME", "from-env");
    EXPECT_EQ(settings.Get("name"), "from-env");
    EXPECT_EQ(settings.Source("name"), "environment");
    // Parsed while the variable is still set, so the option has to win over it and not merely over
    // the default.
    ParseArgs(settings, {"--name", "from-option"});
    EXPECT_EQ(settings.Get("name"), "from-option");
    EXPECT_EQ(settings.Source("name"), "option");
  }
  EXPECT_EQ(settings.Get("name"), "from-option");

  // An environment variable set to nothing still counts as set.
  Settings fresh(TestSpecs());
  EnvironmentVariable empty("SHELL_NAME", "");
  EXPECT_EQ(fresh.Get("name"), "");
  EXPECT_EQ(fresh.Source("name"), "environment");
}

TEST(SettingsTest, ValuesFromGetStayValidAfterChanges) {
  Settings settings(TestSpecs());
  EnvironmentVariable env("SHELL_NAME", "first");
  const std::string& fromEnv = settings.Get("name");
  // Changes the variable behind the reference taken above, so Get must have returned text that the
  // settings hold themselves, not a view of the environment.
  setenv("SHELL_NAME", "second", 1);
  settings.Set("name", "third");
  const std::string& fromOption = settings.Get("name");
  // Set must not overwrite the old string in place, as callers may still hold a reference to it;
  // "third" stays readable while new reads give "fourth".
  settings.Set("name", "fourth");
  EXPECT_EQ(fromEnv, "first");
  EXPECT_EQ(fromOption, "third");
  EXPECT_EQ(settings.Get("name"), "fourth");
}

TEST(SettingsTest, ParseAcceptsEveryOptionFormAndKeepsPositionalsInOrder) {
  struct Case {
    std::vector<const char*> args;
    std::string name;
    std::string wait;
    std::vector<std::string> positional;
  };
  // The text is split at the first equals sign, so "--name=a=b" gives "a=b". A repeated option
  // keeps its last value. A lone "--" ends the options and is itself dropped, and what follows is
  // positional even if it looks like an option. A single dash does not start an option, so "-1"
  // can be a value.
  const std::vector<Case> cases = {
      {{"--name", "a"}, "a", "1.5", {}},
      {{"--name=a"}, "a", "1.5", {}},
      {{"--name="}, "", "1.5", {}},
      {{"--name=a=b"}, "a=b", "1.5", {}},
      {{"one", "--name", "a", "two", "--wait=3", "three"}, "a", "3", {"one", "two", "three"}},
      {{"--name", "a", "--name", "b"}, "b", "1.5", {}},
      {{"--name", "-1"}, "-1", "1.5", {}},
      {{"-", "-x", "--", "--name", "x"}, "fallback", "1.5", {"-", "-x", "--name", "x"}},
  };
  EnvironmentVariable name("SHELL_NAME");
  EnvironmentVariable wait("SHELL_WAIT");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args.front());
    Settings settings(TestSpecs());
    EXPECT_EQ(ParseArgs(settings, c.args), c.positional);
    EXPECT_EQ(settings.Get("name"), c.name);
    EXPECT_EQ(settings.Get("wait"), c.wait);
  }
}

TEST(SettingsTest, BadCommandLinesFailClearlyAndChangeNothing) {
  struct Case {
    std::vector<const char*> args;
    std::string message;
  };
  // Each line begins with a valid --name, so finding the default afterwards shows that nothing is
  // applied until the whole line has been accepted. A word starting with two dashes is not taken
  // as the value of --wait, and for an unknown option the message gives the name but not the text
  // after the equals sign.
  const std::vector<Case> cases = {
      {{"--name", "kept", "--nmae", "x"}, "unknown option '--nmae'"},
      {{"--name", "kept", "--nmae=x"}, "unknown option '--nmae'"},
      {{"--name", "kept", "--aes-kye=SECRETVALUE"}, "unknown option '--aes-kye'"},
      {{"--name", "kept", "--wait"}, "option '--wait' needs a value"},
      {{"--name", "kept", "--wait", "--verbose"}, "option '--wait' needs a value"},
      {{"--name", "kept", "--=x"}, "unknown option '--'"},
  };
  EnvironmentVariable name("SHELL_NAME");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Settings settings(TestSpecs());
    try {
      ParseArgs(settings, c.args);
      // Reached only if Parse did not throw; without it a wrongly accepted line would go unnoticed
      // by the catch block.
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      EXPECT_EQ(what.find("SECRETVALUE"), std::string::npos) << what;
    }
    EXPECT_EQ(settings.Get("name"), "fallback");
    EXPECT_EQ(settings.Source("name"), "default");
  }
}

TEST(SettingsTest, FlagsAcceptTheUsualSpellings) {
  struct Case {
    std::string value;
    bool on;
  };
  // Case does not matter, and an empty value means off.
  const std::vector<Case> cases = {
      {"1", true},   {"true", true},   {"TRUE", true}, {"Yes", true}, {"on", true},  {"", false},
      {"0", false},  {"false", false}, {"No", false},  {"off", false}, {"OFF", false},
  };
  EnvironmentVariable verbose("SHELL_VERBOSE");
  for (const Case& c : cases) {
    Settings settings(TestSpecs());
    settings.Set("verbose", c.value);
    EXPECT_EQ(settings.GetFlag("verbose"), c.on) << c.value;
  }
  // Anything else is an error rather than off, including a value with a leading space, as nothing
  // is trimmed.
  for (const char* bad : {"2", "maybe", "enabled", " 1"}) {
    Settings settings(TestSpecs());
    settings.Set("verbose", bad);
    EXPECT_THROW(settings.GetFlag("verbose"), SettingsError) << bad;
  }
}

TEST(SettingsTest, FlagOptionsNeedNoValueAndTakeNoNextArgument) {
  EnvironmentVariable verbose("SHELL_VERBOSE");
  Settings settings(TestSpecs());
  EXPECT_FALSE(settings.GetFlag("verbose"));
  // The word after a flag stays positional, unlike the word after an option that takes a value.
  EXPECT_EQ(ParseArgs(settings, {"--verbose", "file.txt"}), std::vector<std::string>{"file.txt"});
  EXPECT_TRUE(settings.GetFlag("verbose"));
  // A value for a flag can only be attached with an equals sign.
  ParseArgs(settings, {"--verbose=off"});
  EXPECT_FALSE(settings.GetFlag("verbose"));

  EnvironmentVariable on("SHELL_VERBOSE", "yes");
  // Needs fresh settings, because the option parsed above would win over the variable.
  Settings fromEnv(TestSpecs());
  EXPECT_TRUE(fromEnv.GetFlag("verbose"));
}

TEST(SettingsTest, IntegersMustBeWholeNumbersInTheirRange) {
  EnvironmentVariable wait("SHELL_WAIT");
  // Both bounds are allowed, and leading zeros do not switch to octal: "007" is 7.
  const std::vector<std::pair<std::string, std::int64_t>> good = {{"0", 0}, {"8", 8}, {"64", 64}, {"007", 7}};
  for (const auto& [text, number] : good) {
    Settings settings(TestSpecs());
    settings.Set("wait", text);
    EXPECT_EQ(settings.GetInteger("wait", 0, 64), number) << text;
  }
  // Signs, spaces, fractions and exponents are refused even where the number would fit. Thirty
  // nines do not fit in 64 bits, so that case checks that overflow is reported and not wrapped
  // into the range.
  const std::vector<std::string> bad = {"", "abc", "65", "-1", "+3", " 3", "3 ", "1.5", "1e2", std::string(30, '9')};
  for (const std::string& text : bad) {
    Settings settings(TestSpecs());
    settings.Set("wait", text);
    try {
      (void)settings.GetInteger("wait", 0, 64);
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("must be a whole number from 0 to 64"), std::string::npos) << e.what();
    }
  }
}

TEST(SettingsTest, SecondsMustBeAPlainNonNegativeNumber) {
  EnvironmentVariable wait("SHELL_WAIT");
  // One side of the point may be empty, as in ".5" and "5.", but a point alone is refused below.
  const std::vector<std::pair<std::string, double>> good = {
      {"10", 10}, {"0", 0}, {"0.1", 0.1}, {".5", 0.5}, {"5.", 5}, {"007", 7}, {"2.25", 2.25}};
  for (const auto& [text, seconds] : good) {
    Settings settings(TestSpecs());
    settings.Set("wait", text);
    EXPECT_DOUBLE_EQ(settings.GetSeconds("wait"), seconds) << text;
  }
  // Covers texts that common number parsers let through, such as "1e3", "inf" and "nan". Four
  // hundred nines exceed the largest double, about 1.8e308, and must fail instead of becoming
  // infinity.
  const std::vector<std::string> bad = {"",    "-1",  "+1",  "abc", "1e3", " 1",        "1 ",
                                        "1.2.3", "inf", "nan", ".",   "1,5", std::string(400, '9')};
  for (const std::string& text : bad) {
    Settings settings(TestSpecs());
    settings.Set("wait", text);
    try {
      settings.GetSeconds("wait");
      ADD_FAILURE() << "accepted '" << text << "'";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find("setting 'wait'"), std::string::npos) << e.what();
    }
  }

  // The message says where the bad value came from.
  EnvironmentVariable env("SHELL_WAIT", "soon");
  Settings settings(TestSpecs());
  try {
    settings.GetSeconds("wait");
    ADD_FAILURE() << "accepted 'soon'";
  } catch (const SettingsError& e) {
    // The value came from the environment, so the message must name the variable for the user to
    // find it.
    EXPECT_NE(std::string(e.what()).find("SHELL_WAIT"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("\"soon\""), std::string::npos) << e.what();
  }
}

TEST(SettingsTest, HelpListsEverySettingAndHidesSecretValues) {
  EnvironmentVariable name("SHELL_NAME");
  // The hidden values reach the help by different ways: this one through the environment,
  // client-secret through Set, and its built-in default through the declaration. None of them may
  // appear.
  EnvironmentVariable key("SHELL_AES_KEY", "0123456789abcdef-from-env");
  Settings settings(TestSpecs());
  settings.Set("name", "chosen");
  settings.Set("client-secret", "hunter2-option");
  const std::string help = settings.Help("usage: shell [options] [scene]");

  // A search backwards that starts at position 0 can only match there, so this tests that the help
  // begins with the usage line.
  EXPECT_EQ(help.rfind("usage: shell [options] [scene]\n", 0), 0u);
  for (const SettingSpec& spec : TestSpecs()) {
    EXPECT_NE(help.find("--" + spec.name), std::string::npos) << spec.name;
    EXPECT_NE(help.find(Settings::EnvironmentName(spec.name)), std::string::npos) << spec.name;
    EXPECT_NE(help.find(spec.help), std::string::npos) << spec.name;
  }
  // The default is still listed although the setting now has another value.
  EXPECT_NE(help.find("\"fallback\""), std::string::npos);
  EXPECT_NE(help.find("now \"chosen\" from the option"), std::string::npos);
  for (const char* hidden : {"0123456789abcdef-from-env", "hunter2-option", "builtin-secret"}) {
    EXPECT_EQ(help.find(hidden), std::string::npos) << hidden;
  }
  // For a secret the help still says that a value is present and where it came from, just not what
  // it is.
  EXPECT_NE(help.find("now (set) from the environment"), std::string::npos);

  Settings shell;
  const std::string shellHelp = shell.Help("usage: shell");
  for (const SettingSpec& spec : Settings::CoreSpecs()) {
    EXPECT_NE(shellHelp.find("--" + spec.name), std::string::npos) << spec.name;
  }
}

TEST(SettingsTest, ErrorsNeverShowSecretValues) {
  // The second entry is a flag, so both the number path and the flag path build an error message
  // about a secret.
  Settings settings({{"api-key", "", "a key"}, {"signing-secret", "", "a secret", true}});
  EnvironmentVariable key("SHELL_API_KEY");
  EnvironmentVariable secret("SHELL_SIGNING_SECRET");
  settings.Set("api-key", "s3cr3t-value");
  settings.Set("signing-secret", "s3cr3t-flag");
  // The leading plus turns each lambda into a plain function pointer. Without it the two would
  // have different types and could not share one braced list.
  for (auto check : {+[](const Settings& s) { s.GetSeconds("api-key"); },
                     +[](const Settings& s) { s.GetFlag("signing-secret"); }}) {
    try {
      check(settings);
      ADD_FAILURE() << "no error";
    } catch (const SettingsError& e) {
      EXPECT_EQ(std::string(e.what()).find("s3cr3t"), std::string::npos) << e.what();
      // A placeholder stands where the value would be quoted, so the reader can tell a wrong value
      // from a missing one.
      EXPECT_NE(std::string(e.what()).find("(set)"), std::string::npos) << e.what();
    }
  }
}

TEST(SettingsTest, MisuseByTheProgramIsALogicError) {
  Settings settings(TestSpecs());
  EXPECT_THROW(settings.Get("no-such-setting"), std::logic_error);
  EXPECT_THROW(settings.Set("no-such-setting", "x"), std::logic_error);
  EXPECT_THROW(settings.Source("no-such-setting"), std::logic_error);
  // Two equal entries within one list are refused, although declaring a whole list again unchanged
  // is allowed.
  EXPECT_THROW(Settings({{"twice", "", ""}, {"twice", "", ""}}), std::logic_error);
  EXPECT_THROW(Settings({{"Upper", "", ""}}), std::logic_error);
  EXPECT_THROW(Settings({{"", "", ""}}), std::logic_error);
}

TEST(SettingsTest, CurrentIsOneProcessWideInstanceWithTheCoreSpecs) {
  EXPECT_EQ(&Settings::Current(), &Settings::Current());
  EnvironmentVariable rate("SHELL_FRAME_RATE");
  // Only read here: a Set on this shared instance would still be in force for whatever uses it
  // later in the process.
  EXPECT_EQ(Settings::Current().Get("frame-rate"), "60");
}

}  // namespace

namespace {
// A custom check is handed the value alone, so it has to name the setting in its own message.
// Returning means the value is accepted; the empty default has length 0, which is even, and
// passes.
void RefuseOdd(const std::string& value) {
  if (value.size() % 2 != 0) throw SettingsError("setting 'pair' takes an even number of characters");
}
}  // namespace

// Every setting is checked by the kind it declares, each bad value with a message naming it;
// help names the kind after the option.
TEST(SettingsTest, CheckAllReadsEverySettingByItsKind) {
  // Must be a writable array, because mkdtemp replaces the six X characters in place.
  char folder[] = "/tmp/settings-kinds-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/readable";
  { std::FILE* f = std::fopen(file.c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // The last argument of the "room" kind lets an empty value through; "count" lacks it and refuses
  // one. An empty "input", "place" or "where" passes without such an argument.
  const std::vector<SettingSpec> specs = {
      {"plain", "", "any text"},
      {"signing-key", "", "a key file", false, SettingKind::File()},
      {"on", "", "a flag", true},
      {"wait", "1", "a duration", false, SettingKind::Seconds()},
      {"rate", "60", "a rate", false, SettingKind::Number("N")},
      {"count", "8", "1 to 64", false, SettingKind::Integer(1, 64)},
      {"room", "", "bytes or empty", false, SettingKind::Integer(0, 1000, "BYTES", true)},
      {"input", "", "a file", false, SettingKind::File()},
      {"place", "", "a folder", false, SettingKind::Folder()},
      {"where", "", "an address", false, SettingKind::Url()},
      {"pair", "", "even", false, SettingKind::Custom("PAIR", RefuseOdd)},
  };
  // The error is a fragment to be found in the message, so long texts may stop early. A folder
  // that does not exist yet is accepted for "place", while an existing file is not. An address
  // needs a host and no spaces, and its scheme may be in capitals. For "signing-key" the system's
  // reason is shown but the path is left out.
  const struct {
    const char* name;
    std::string value;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"plain", "anything at all", nullptr},
      {"on", "yes", nullptr},
      {"on", "maybe", "setting 'on' (option --on) must be on or off"},
      {"wait", "0.25", nullptr},
      {"wait", "abc", "setting 'wait' (option --wait) must be a non-negative number of seconds"},
      {"rate", "29.97", nullptr},
      {"rate", "fast", "setting 'rate' (option --rate) must be a non-negative number such as 60 or 29.97, not \"fast\""},
      {"count", "64", nullptr},
      {"count", "0", "setting 'count' (option --count) must be a whole number from 1 to 64, not \"0\""},
      {"count", "65", "must be a whole number from 1 to 64, not \"65\""},
      {"count", "", "must be a whole number from 1 to 64, not \"\""},
      {"room", "", nullptr},
      {"room", "1000", nullptr},
      {"room", "lots", "setting 'room' (option --room) must be a whole number from 0 to 1000, not \"lots\""},
      {"input", "", nullptr},
      {"input", file, nullptr},
      {"input", std::string(folder) + "/missing", "setting 'input' (option --input) names a file that cannot be read: '"},
      {"input", folder, "': is a folder"},
      {"signing-key", std::string(folder) + "/secret-name", "setting 'signing-key' (option --signing-key) names a file that cannot be read: No such"},
      {"place", folder, nullptr},
      {"place", std::string(folder) + "/not-yet", nullptr},
      {"place", file, "setting 'place' (option --place) must name a folder, and '"},
      {"where", "", nullptr},
      {"where", "https://logs.example/post", nullptr},
      {"where", "HTTP://127.0.0.1:8080/log", nullptr},
      {"where", "ftp://x", "setting 'where' (option --where) must be an http:// or https:// address, not \"ftp://x\""},
      {"where", "http://", "must be an http:// or https:// address"},
      {"where", "http://a b", "must be an http:// or https:// address"},
      {"pair", "ab", nullptr},
      {"pair", "abc", "setting 'pair' takes an even number of characters"},
  };
  for (const auto& c : cases) {
    Settings settings(specs);
    // Sets each default explicitly, so that no environment variable can take part and only the
    // value under test can fail. This relies on every default passing its own check.
    for (const SettingSpec& spec : specs) settings.Set(spec.name, spec.defaultValue);
    settings.Set(c.name, c.value);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(settings.CheckAll()) << c.name << "=" << c.value;
      continue;
    }
    try {
      settings.CheckAll();
      ADD_FAILURE() << c.name << "=" << c.value << " was accepted";
    } catch (const SettingsError& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << "=" << c.value << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).find("secret-name"), std::string::npos) << "a key's path is not shown: " << e.what();
    }
  }
  const std::string help = Settings(specs).Help("usage");
  // The two spaces close each entry, so a match shows that nothing follows the kind's label;
  // "--on" has none because a flag needs no value.
  for (const char* shown : {"--plain VALUE  ", "--on  ", "--wait SECONDS  ", "--rate N  ", "--count N  ", "--room BYTES  ",
                            "--input FILE  ", "--place DIR  ", "--where URL  ", "--pair PAIR  "}) {
    EXPECT_NE(help.find(shown), std::string::npos) << shown << "\n" << help;
  }
  EXPECT_EQ(Settings(specs).Help("usage", {"room", "pair"}).find("--room"), std::string::npos) << "left out of the help";
  std::filesystem::remove_all(folder);
}

// A layer declared again with another kind for a known name is a programming error.
TEST(SettingsTest, ADeclarationWithAnotherKindIsRefused) {
  Settings settings(std::vector<SettingSpec>{{"wait", "1", "a duration", false, SettingKind::Seconds()}});
  EXPECT_NO_THROW(settings.Declare({{"wait", "1", "a duration", false, SettingKind::Seconds()}}));
  // Name, default and help are the same as before and only the kind is left off, so the kind alone
  // causes the clash.
  EXPECT_THROW(settings.Declare({{"wait", "1", "a duration"}}), std::logic_error);
}
