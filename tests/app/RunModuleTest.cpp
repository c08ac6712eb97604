// `shell run-module` and the module tools end to end: real processes, real files, fixture modules.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Texture.h"
#include "tests/support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {
// What one finished process left behind. The code starts at -1, a value that no test here expects,
// so a Result that was never filled in cannot pass for a real exit.
struct Result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

// Gives each test an empty folder and the means to run a program in it. A test writes a module
// with Write, runs it with Shell, or another command with Run, and compares the exit code and
// fragments of the output. Files stay until the test ends, so a later step can run a module that
// an earlier step wrote.
class RunModule : public ::testing::Test {
 protected:
  // The process id in the name keeps test processes that run side by side apart. Tests within one
  // process get the same path one after another, so they depend on TearDown having emptied it.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("run-module-test-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  // Two tests count the pictures in a folder named shots, so files left over from one would spoil
  // the count in the other.
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces a file of the same name and returns its full path, ready to pass to Shell. The stream
  // is a temporary that closes at the end of its statement, so the text is on disk before a child
  // process opens it. The folder must already exist.
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Returns the bytes unchanged, which the key, packed module and PNG checks rely on. A file that
  // cannot be opened gives an empty string, not an error.
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Both streams go to one log in append mode, so neither writes over the other, and the log is
  // read back once the program has ended. Each call reuses out.log, so the text of an earlier run
  // survives only in its Result.
  Result Run(const char* program, const std::vector<std::string>& args) {
    const std::string out = (dir_ / "out.log").string();
    // Because the log is opened for appending, text of the previous run would otherwise stay in
    // it, and the checks that a message is absent would search that text too.
    fs::remove(out);
    Result result;
    result.code = test_support::RunProgram(program, args, {.out = out, .err = out, .append = true});
    result.output = Read(out);
    return result;
  }
  // Puts the caller's options after the fixed ones: Shell("m.lua", {"--frames", "5"}) runs the
  // shell with run-module m.lua --frame-rate 0 --frames 5. Every run needs an end of its own, such
  // as a frame count, a time limit or a call to App.Quit.
  Result Shell(const std::string& module, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"run-module", module, "--frame-rate", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(SHELL_APP_PATH, args);
  }

  // Set in SetUp and removed with all its contents in TearDown. The name out.log in it belongs to
  // Run, so a test must not use it for a file of its own.
  fs::path dir_;
};
}  // namespace

// Runs a table of small modules first, then runs four of them again to check a second message that
// the table has no column for. The second runs use the files the loop wrote, so they must come
// after it.
TEST_F(RunModule, ExitCodesAndMessages) {
  // Code 0 is a run that reached its end, even if the module caught an error itself, as greedy.lua
  // does with pcall. Code 1 is a module that failed to load, raised an error or was stopped.
  // App.Quit sets the code itself, 7 in quit.lua.
  const struct {
    const char* name;
    const char* source;
    std::vector<std::string> extra;
    int code;
    const char* output;  // a fragment the output must contain
  } cases[] = {
      {"frames.lua", "local G = class('GameEntrance') function G.Initialize() Log.Info('init ran') end",
       {"--frames", "5"}, 0, "[info] GameEntrance.Initialize done"},
      {"quit.lua",
       "local G = class('GameEntrance') function G.Initialize() "
       "local o = SceneObject.new('q') o:AddComponent(Q) end "
       "Q = class('Q') function Q:Tick() if Time.frame >= 3 then App.Quit(7) end end",
       {"--frames", "100"}, 7, "GameEntrance.Initialize done"},
      {"failing.lua",
       "local function helper() error('the module broke') end "
       "local G = class('GameEntrance') function G.Initialize() helper() end",
       {"--frames", "3"}, 1, "stack traceback:"},
      {"syntax.lua", "local G = class('GameEntrance'", {"--frames", "3"}, 1, "')' expected near <eof>"},
      {"noentry.lua", "class('Other')", {"--frames", "3"}, 1, "the script module has no type 'GameEntrance'"},
      {"loop.lua", "local G = class('GameEntrance') function G.Initialize() while true do end end",
       {"--seconds", "0.5"}, 1, "script stopped: still running after the time limit"},
      {"tickfail.lua",
       "local G = class('GameEntrance') function G.Initialize() SceneObject.new('t'):AddComponent(T) end "
       "T = class('T') function T:Tick() local x = nil; x.y = 1 end",
       {"--frames", "3"}, 1, "attempt to index a nil value"},
      {"pcall-loop.lua",
       "local G = class('GameEntrance') function G.Initialize() while true do pcall(function() while true do end end) end end",
       {"--seconds", "0.5", "--script-call-limit", "0"}, 1, "script stopped: still running after the time limit"},
      {"runaway-tick.lua",
       "local G = class('GameEntrance') function G.Initialize() SceneObject.new('s'):AddComponent(S) end "
       "S = class('S') function S:Tick() if not spun then spun = true while true do pcall(function() while true do end end) end end "
       "if Time.frame == 4 then Log.Info('frames go on') end end",
       {"--frames", "6", "--script-call-limit", "0.2"}, 1, "frames go on"},
      {"greedy.lua",
       "local G = class('GameEntrance') function G.Initialize() "
       "local ok, e = pcall(string.rep, 'x', 100000000) Log.Info('greedy: ' .. tostring(e)) end",
       {"--frames", "2", "--script-memory-limit", "8000000"}, 0, "greedy.lua:1: not enough memory: string.rep of 100000000 bytes"},
      {"warn.lua", "local G = class('GameEntrance') function G:Initialize() end function G.ProcessNetwork() end",
       {"--frames", "2"}, 0, "GameEntrance.ProcessNetwork takes 0 parameters; the shell calls it with 1"},
  };
  // The checks are EXPECT, not ASSERT, so one failing module does not hide the results of those
  // after it, and the trace names the module in each failure.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Shell(Write(c.name, c.source), c.extra);
    EXPECT_EQ(r.code, c.code) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
  }
  // The watchdog's stop carries its traceback; the budget's use is in the log at exit.
  const Result runaway = Shell((dir_ / "runaway-tick.lua").string(), {"--frames", "6", "--script-call-limit", "0.2"});
  // The module sets spun before it starts its endless loop, so only its first Tick hangs. The 0.2
  // second limit ends that call, later frames still run up to the log line at frame 4, and the
  // exit code is 1 all the same.
  EXPECT_NE(runaway.output.find("script-call-limit of 0.2 seconds"), std::string::npos) << runaway.output;
  EXPECT_NE(runaway.output.find("stack traceback:"), std::string::npos) << runaway.output;
  const Result greedy = Shell((dir_ / "greedy.lua").string(), {"--frames", "2", "--script-memory-limit", "8000000"});
  // The limit is given in bytes and reported in whole KiB: 8000000 / 1024 is 7812.5, shown as
  // 7812. The refused string of 100000000 bytes is far above it.
  EXPECT_NE(greedy.output.find("KiB of the script-memory-limit of 7812 KiB"), std::string::npos) << greedy.output;
  // A module that does not compile did not load; it is not a script error of a loaded module.
  const Result syntax = Shell((dir_ / "syntax.lua").string(), {"--frames", "3"});
  EXPECT_NE(syntax.output.find("did not load"), std::string::npos) << syntax.output;
  EXPECT_EQ(syntax.output.find("script error"), std::string::npos) << syntax.output;
  // self is not counted, so G:Initialize() still matches (and runs without an instance), with a warning.
  const Result warned = Shell((dir_ / "warn.lua").string(), {"--frames", "2"});
  // warn.lua causes two separate warnings. The loop checked the one about the parameter count of
  // ProcessNetwork, and this is the one about the colon in G:Initialize.
  EXPECT_NE(warned.output.find("GameEntrance.Initialize is declared with self"), std::string::npos) << warned.output;
}

// Code 2 means that the command line could not be used, as opposed to 1 for a module that was read
// and then failed. A missing file, a folder, no file and two files all fall under it.
TEST_F(RunModule, UsageErrors) {
  EXPECT_EQ(Run(SHELL_APP_PATH, {"run-module"}).code, 2);
  const Result missing = Run(SHELL_APP_PATH, {"run-module", (dir_ / "absent.lua").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.output.find("cannot read the module file '" + (dir_ / "absent.lua").string() + "': No such file or directory"),
            std::string::npos)
      << missing.output;
  // A folder does exist, so the reason given for the absent file would not fit, and it has a
  // message of its own.
  const Result folder = Run(SHELL_APP_PATH, {"run-module", dir_.string()});
  EXPECT_EQ(folder.code, 2);
  EXPECT_NE(folder.output.find("': is a folder"), std::string::npos) << folder.output;
  EXPECT_EQ(Run(SHELL_APP_PATH, {"run-module", "a.lua", "b.lua"}).code, 2);
}

// An existing key is never replaced by accident: every shell shipped with its public key would
// reject what a new one signs.
TEST_F(RunModule, KeygenKeepsAnExistingKeyUnlessForced) {
  const std::string key = (dir_ / "kept.key").string(), pub = (dir_ / "kept.pub").string();
  // All later checks compare against this first pair, so the test stops here if it was not made.
  ASSERT_EQ(Run(SHELL_TOOL_PATH, {"keygen", key, pub}).code, 0);
  const std::string firstKey = Read(key), firstPub = Read(pub);
  const std::string other = (dir_ / "other.pub").string();
  // The three attempts cover both files present, only the private key present and only the public
  // key present. One existing half is enough for a refusal.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"keygen", key, pub},
                                               std::vector<std::string>{"keygen", key, other},
                                               std::vector<std::string>{"keygen", (dir_ / "other.key").string(), pub}}) {
    const Result again = Run(SHELL_TOOL_PATH, args);
    EXPECT_EQ(again.code, 1) << again.output;
    EXPECT_NE(again.output.find("exists; shells shipped with the old public key would reject what the new key signs (give --force"),
              std::string::npos)
        << again.output;
  }
  // The contents are compared with what was read before the attempts, since an exit code of 1
  // alone would not show that the files were left alone.
  EXPECT_EQ(Read(key), firstKey);
  EXPECT_EQ(Read(pub), firstPub);
  // This path was only named next to a private key that already existed. If the file were there,
  // the public half would have been written before the refusal, leaving a key that matches
  // nothing.
  EXPECT_FALSE(fs::exists(other)) << "nothing of a refused pair is written";
  const Result forced = Run(SHELL_TOOL_PATH, {"keygen", "--force", key, pub});
  EXPECT_EQ(forced.code, 0) << forced.output;
  EXPECT_NE(forced.output.find("(the shell's --module-key or --content-key)"), std::string::npos) << forced.output;
  // A forced run has to generate a new key. The same bytes as before would mean that the old file
  // was kept in spite of the success code.
  EXPECT_NE(Read(key), firstKey);
  // Both files exist at this point, so code 2 instead of 1 shows that the unknown option is turned
  // down before the existing pair matters.
  EXPECT_EQ(Run(SHELL_TOOL_PATH, {"keygen", "--frobnicate", key, pub}).code, 2);
  const Result help = Run(SHELL_TOOL_PATH, {"keygen", "--help"});
  EXPECT_NE(help.output.find("--content-key"), std::string::npos) << help.output;
  EXPECT_NE(help.output.find("--force"), std::string::npos) << help.output;
  // A file that cannot be read says why.
  const Result unreadable = Run(SHELL_TOOL_PATH, {"pack-module", (dir_ / "none.lua").string(), (dir_ / "o.bytes").string(), "--key", key});
  // pack-module reports a missing input file with 1, whereas run-module reports a missing module
  // with 2.
  EXPECT_EQ(unreadable.code, 1);
  EXPECT_NE(unreadable.output.find("none.lua': No such file or directory"), std::string::npos) << unreadable.output;
}

// Only the trailer makes a file a packed module; any other file is Lua text, whatever its name.
TEST_F(RunModule, AFileIsPackedOnlyWhenItEndsInTheTrailer) {
  // The module logs a line and then quits with 0, so both the code and the text show that it was
  // compiled and run as Lua.
  const std::string text = "local G = class('GameEntrance') function G.Initialize() Log.Info('text ran') App.Quit(0) end";
  // The names cover an upper-case extension, a foreign one, none at all, and the name that the
  // packing test gives its signed file.
  for (const char* name : {"game.LUA", "game.txt", "game", "module.bytes"}) {
    // No --module-key is passed, so a file mistaken for a packed one would be refused instead of
    // run.
    const Result r = Shell(Write(name, text), {"--frames", "5"});
    EXPECT_EQ(r.code, 0) << name << "\n" << r.output;
    EXPECT_NE(r.output.find("text ran"), std::string::npos) << name << "\n" << r.output;
  }
}

// Follows one module through the whole chain: make a key pair, pack and sign, run with the public
// key, then see the run refused without a key and after a changed byte. The rest covers packing
// with wrong arguments and to awkward places. Each stage uses files from the stages before it,
// hence the ASSERTs on the first ones.
TEST_F(RunModule, KeygenPackAndVerify) {
  const std::string key = (dir_ / "module.key").string(), pub = (dir_ / "module.pub").string();
  ASSERT_EQ(Run(SHELL_TOOL_PATH, {"keygen", key, pub}).code, 0);
  struct stat info {};
  ASSERT_EQ(::stat(key.c_str(), &info), 0);
  // The mask covers the permission bits of group and others. Mode 0600 leaves 0, while 0644 would
  // leave 0044 and fail.
  EXPECT_EQ(info.st_mode & 0077, 0u) << "the private key is readable by others";
  const std::string source = Write("module.lua",
                                   "local G = class('GameEntrance') function G.Initialize() Log.Info('signed ran') end");
  const std::string packed = (dir_ / "module.bytes").string();
  const Result pack = Run(SHELL_TOOL_PATH, {"pack-module", source, packed, "--key", key});
  ASSERT_EQ(pack.code, 0) << pack.output;
  const std::string bytes = Read(packed);
  const std::string text = Read(source);
  // Packing adds 0x5A to a text byte. The source starts with "local", so index 2 is 'c', 0x63,
  // which becomes 0xBD. Both sides are cast because the sum is an int and plain char may be
  // signed; without the casts, 0xBD could compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(bytes[2]), static_cast<unsigned char>(text[2] + 0x5A));
  // The last eight bytes are the trailer that marks a file as packed. With a file shorter than
  // that the subtraction would wrap and substr would throw, which the ASSERT on the pack result
  // guards against.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), "SHMSIG01");

  const Result good = Shell(packed, {"--frames", "2", "--module-key", pub});
  EXPECT_EQ(good.code, 0) << good.output;
  EXPECT_NE(good.output.find("signed ran"), std::string::npos) << good.output;

  // Without a key a packed file is refused as such, not compiled as text.
  const Result unsignedRun = Shell(packed, {"--frames", "2"});
  EXPECT_EQ(unsignedRun.code, 1);
  EXPECT_NE(unsignedRun.output.find("is a packed (signed) module: give its public key with --module-key"),
            std::string::npos)
      << unsignedRun.output;
  // "unexpected symbol" is what Lua's compiler says about bytes that are not source text, so
  // finding it would mean that the packed file had reached the compiler.
  EXPECT_EQ(unsignedRun.output.find("unexpected symbol"), std::string::npos) << unsignedRun.output;

  std::string tampered = bytes;
  // Flips the lowest bit of one byte in the body. The length and the trailer stay the same, so the
  // file still counts as packed and it is the signature check that has to catch the change.
  tampered[5] ^= 1;
  const std::string bad = Write("tampered.bytes", tampered);
  const Result rejected = Shell(bad, {"--frames", "2", "--module-key", pub});
  EXPECT_EQ(rejected.code, 1);
  EXPECT_NE(rejected.output.find("[error] script module rejected: the module's signature does not verify"),
            std::string::npos)
      << rejected.output;
  // The rejection must come before the module runs; an error printed after its log line would be
  // too late.
  EXPECT_EQ(rejected.output.find("signed ran"), std::string::npos);

  // A missing --key is a usage error, 2, while a key that cannot sign and a two-byte module are
  // failures of the work itself, 1. All three name the packed file as output, which is harmless
  // because the runs that needed it are over and its contents are held in bytes.
  EXPECT_EQ(Run(SHELL_TOOL_PATH, {"pack-module", source, packed}).code, 2);
  EXPECT_EQ(Run(SHELL_TOOL_PATH, {"pack-module", source, packed, "--key", pub}).code, 1) << "a public key cannot sign";
  EXPECT_EQ(Run(SHELL_TOOL_PATH, {"pack-module", Write("tiny.lua", "--"), packed, "--key", key}).code, 1);

  // The content folder the module goes in is made when missing, nested too.
  const std::string nested = (dir_ / "src" / "FixData" / "module.bytes").string();
  // Neither src nor FixData exists yet, so both levels have to be made by the tool.
  const Result made = Run(SHELL_TOOL_PATH, {"pack-module", source, nested, "--key", key});
  EXPECT_EQ(made.code, 0) << made.output;
  // Ed25519 uses no random input when signing, so packing the same source with the same key again
  // must give an identical file. This also shows that nothing else that varies, such as a time,
  // gets into it.
  EXPECT_EQ(Read(nested), bytes) << "Ed25519 signs the same bytes the same way";
  // A place that cannot be written says why.
  Write("plain-file", "x");
  // plain-file is a regular file, so it cannot hold m.bytes and the system answers "Not a
  // directory".
  const Result blocked = Run(SHELL_TOOL_PATH, {"pack-module", source, (dir_ / "plain-file" / "m.bytes").string(), "--key", key});
  EXPECT_EQ(blocked.code, 1);
  EXPECT_NE(blocked.output.find("cannot make the folder"), std::string::npos) << blocked.output;
  EXPECT_NE(blocked.output.find("Not a directory"), std::string::npos) << blocked.output;
}

// Runs the module kept in the source tree, found through a path set at build time, so a change in
// the shell that breaks the sample shows up here. The line looked for is printed after its
// Initialize has returned.
TEST_F(RunModule, TheSampleModuleRuns) {
  const Result r = Shell(std::string(SHELL_SOURCE_DIR) + "/content/script/GameEntrance.lua", {"--frames", "5"});
  EXPECT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("GameEntrance.Initialize done"), std::string::npos) << r.output;
}

TEST_F(RunModule, LuaApiListsTheBoundClasses) {
  const std::string out = (dir_ / "api.lua").string();
  ASSERT_EQ(Run(SHELL_TOOL_PATH, {"lua-api", out}).code, 0);
  const std::string api = Read(out);
  // One fragment for each shape of entry: a class, a function called with a dot, a method called
  // with a colon, an instance field and a static field.
  for (const char* expected : {"---@class SceneObject", "function SceneObject.new(name) end",
                               "function SceneObject:SetActive(active) end", "---@field name string",
                               "---@class Vector3", "---@field scale number (static)"}) {
    EXPECT_NE(api.find(expected), std::string::npos) << expected;
  }
  // Members whose binding names its parameters and says what it does carry both.
  for (const char* expected :
       {"--- ends the run after this frame; the process exits with `code`\n---@param code integer\nfunction App.Quit(code) end",
        "---@param host string\n---@param port integer\n---@return integer\nfunction CNetwork:Connect(host, port) end",
        "---@overload fun(self: CNetwork, messageID: integer): boolean\n",
        "---@field connected boolean read-only whether the connection is up\n",
        // A read-write property's doc sits on its setter; an overload's doc follows the first form's.
        "---@field minValue number the lowest value\n",
        "--- SendToServer(messageID): frames and writes an empty message with the id `messageID`; false when the frame is refused\n"}) {
    // The fragments with line breaks in them also fix the order: doc line, parameters, return
    // value, then the function, with nothing in between. A failure prints only the first 4000
    // characters, as the full text is long.
    EXPECT_NE(api.find(expected), std::string::npos) << expected << "\n" << api.substr(0, 4000);
  }
}

// Every bound function names its parameters and says what it does (an event's Invoke passes the
// event's own arguments, which have no names of their own).
TEST_F(RunModule, LuaApiDocumentsEveryBoundFunction) {
  const std::string out = (dir_ / "api.lua").string();
  ASSERT_EQ(Run(SHELL_TOOL_PATH, {"lua-api", out}).code, 0);
  std::istringstream in(Read(out));
  // Matches a whole parameter made of p and digits, as in "(p1)" or ", p2,". The delimiters on
  // both sides keep names such as "map1" or "p1x" from matching.
  const std::regex placeholder(R"([(, ]p[0-9]+[,)])");
  std::string line;
  std::string lastText;  // the last line above that is not an annotation
  int functions = 0;
  while (std::getline(in, line)) {
    // rfind with position 0 can match only at the start of the line, so it works as a starts-with
    // test.
    if (line.rfind("function ", 0) == 0) {
      ++functions;
      EXPECT_EQ(lastText.rfind("--- ", 0), 0u) << line << " has no doc line";
      if (line.find(":Invoke(") == std::string::npos) {
        EXPECT_FALSE(std::regex_search(line, placeholder)) << line;
      }
    }
    // Skipping annotations lets a doc line stay current across them: after "--- ends the run",
    // "---@param code integer" and then "function App.Quit(code) end", lastText is still the first
    // line. The update must follow the check above, or a function line would be compared with
    // itself. Two functions in a row without docs fail, because lastText is then the first
    // function.
    if (line.rfind("---@", 0) != 0) lastText = line;
  }
  // With an empty or cut-off file the loop would check little or nothing and pass, so a minimum
  // count is required.
  EXPECT_GT(functions, 300);
}

// The screen a module builds goes through the shell's screen front end: a picture of every drawn
// change, and of the frames asked for, each showing what the module drew.
TEST_F(RunModule, ScreenshotsShowTheScreenTheModuleBuilds) {
  // The image is anchored to all corners of the canvas with no size offset, so it fills the screen
  // and a single pixel is enough to tell its colour. It starts red and turns green on the third
  // tick, well before frame 6 and the end at frame 8.
  const std::string module = Write("screen.lua", R"(
local G = class('GameEntrance')
local image
function G.Initialize()
  local canvas = SceneObject.NewUI('Canvas')
  canvas:AddComponent(Canvas)
  local back = SceneObject.NewUI('Back', canvas.transform)
  local t = back.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(1, 1); t.sizeDelta = Vector2.new(0, 0)
  image = back:AddComponent(Image)
  image.color = Color.new(1, 0, 0, 1)
  SceneObject.new('Driver'):AddComponent(Driver)
end
Driver = class('Driver')
local ticks = 0
function Driver:Tick()
  ticks = ticks + 1
  if ticks == 3 then image.color = Color.new(0, 1, 0, 1) end
end
)");
  const fs::path shots = dir_ / "shots";
  const Result r = Shell(module, {"--frames", "8", "--screenshot", shots.string(), "--screenshot-at", "6",
                                  "--screen-size", "320x180"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> names;
  // A directory is listed in no fixed order. The file names begin with a zero-padded number, so
  // sorting them gives the order in which the pictures were taken.
  for (const auto& entry : fs::directory_iterator(shots)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // Decodes one picture and returns its centre pixel, (160, 90) of 320x180. The value reads as
  // red, green, blue, alpha from the top byte down, so opaque red is 0xFF0000FF and opaque green
  // 0x00FF00FF.
  const auto colourOf = [&](const std::string& name) {
    const std::unique_ptr<Texture> picture = Texture::DecodePng(Read((shots / name).string()));
    EXPECT_EQ(picture->width(), 320);
    return picture->PixelAt(160, 90);
  };
  // The canvas made in Initialize draws from its first frame step on: red, then the change to
  // green, then the frame asked for.
  ASSERT_GE(names.size(), 3u) << r.output;
  // One more picture may come before the red one, so the checks below count from the end. At least
  // three names are needed for n - 3 to stay in range.
  ASSERT_LE(names.size(), 4u) << r.output;
  const std::size_t n = names.size();
  for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_NE(names[i].find("-ui-MainScene_HotFix.png"), std::string::npos) << names[i];
  // Pictures are numbered from 0 across both kinds, so the last of three is 0002-frame-6.png and
  // the last of four is 0003-frame-6.png.
  EXPECT_EQ(names[n - 1], "000" + std::to_string(n - 1) + "-frame-6.png");
  EXPECT_EQ(colourOf(names[n - 3]), 0xFF0000FFu) << "the screen the module built is red";
  EXPECT_EQ(colourOf(names[n - 2]), 0x00FF00FFu) << "the change to green";
  // Nothing changed between the green picture and frame 6; this one exists only because
  // --screenshot-at asked for it.
  EXPECT_EQ(colourOf(names[n - 1]), 0x00FF00FFu);
}

// Between one screen going and the next one coming (a scene switch, a module rebuilding its
// canvas) nothing is drawn: the picture shown stays, so no black picture is taken.
TEST_F(RunModule, NoBlackPictureWhileTheNextScreenIsNotThereYet) {
  // The red canvas is destroyed on tick 3 and a green one is built on tick 7, which leaves several
  // frames with no canvas at all. The run lasts 10 frames so that the green one is still drawn.
  // The canvas is held in a local of the whole module because Tick has to destroy what Initialize
  // made.
  const std::string module = Write("switch.lua", R"(
local G = class('GameEntrance')
local canvas
local function screen(colour)
  canvas = SceneObject.NewUI('Canvas')
  canvas:AddComponent(Canvas)
  local back = SceneObject.NewUI('Back', canvas.transform)
  local t = back.transform
  t.anchorMin = Vector2.new(0, 0); t.anchorMax = Vector2.new(1, 1); t.sizeDelta = Vector2.new(0, 0)
  back:AddComponent(Image).color = colour
end
function G.Initialize()
  screen(Color.new(1, 0, 0, 1))
  SceneObject.new('Driver'):AddComponent(Driver)
end
Driver = class('Driver')
local ticks = 0
function Driver:Tick()
  ticks = ticks + 1
  if ticks == 3 then SceneObject.Destroy(canvas) end
  if ticks == 7 then screen(Color.new(0, 1, 0, 1)) end
end
)");
  const fs::path shots = dir_ / "shots";
  const Result r = Shell(module, {"--frames", "10", "--screenshot", shots.string(), "--screen-size", "320x180"});
  ASSERT_EQ(r.code, 0) << r.output;
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(shots)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  // One red and one green picture. A black one for the gap would make three, and since no
  // --screenshot-at is given, no picture comes from a frame request.
  ASSERT_EQ(names.size(), 2u) << r.output;
  EXPECT_EQ(Texture::DecodePng(Read((shots / names[0]).string()))->PixelAt(160, 90), 0xFF0000FFu);
  EXPECT_EQ(Texture::DecodePng(Read((shots / names[1]).string()))->PixelAt(160, 90), 0x00FF00FFu);
}

// The window is asked for, not ignored: without a display the run says so and goes on headless.
// An option that a module run has no use for is a usage error.
TEST_F(RunModule, WindowIsTakenAndUnusedOptionsAreErrors) {
  const std::string module = Write("plain.lua", "local G = class('GameEntrance') function G.Initialize() end");
  const char* display = std::getenv("DISPLAY");
  // getenv returns a pointer into the environment, which need not stay valid after unsetenv, so
  // the text is copied first. Afterwards the pointer is only compared with null.
  const std::string saved = display != nullptr ? display : "";
  ::unsetenv("DISPLAY");
  const Result windowed = Shell(module, {"--frames", "2", "--window"});
  // Puts the variable back for the tests that follow in this process. If it was not set before, it
  // stays unset.
  if (display != nullptr) ::setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(windowed.code, 0) << windowed.output;
  EXPECT_NE(windowed.output.find("--window needs a display"), std::string::npos) << windowed.output;

  const Result opener = Shell(module, {"--frames", "2", "--opener", "firefox"});
  EXPECT_EQ(opener.code, 2);
  EXPECT_NE(opener.output.find("--opener is not used by run-module"), std::string::npos) << opener.output;
  // The option has to be refused before the module is started, not merely reported at the end.
  EXPECT_EQ(opener.output.find("GameEntrance.Initialize done"), std::string::npos) << "nothing ran";
  // One letter more than --screenshot: a near miss must be an error, not be taken for the known
  // option.
  const Result unknown = Shell(module, {"--frames", "2", "--screenshots", "x"});
  EXPECT_EQ(unknown.code, 2) << unknown.output;
  const Result badShot = Shell(module, {"--frames", "2", "--screenshot-at", "two"});
  EXPECT_EQ(badShot.code, 2);
  EXPECT_NE(badShot.output.find("--screenshot-at takes frame numbers"), std::string::npos) << badShot.output;
}

// Each module compiles and loads, then does something in Initialize that could hang or exhaust the
// process. The run must end with code 1 and a message that names the cause, instead of a crash or
// a hang.
TEST_F(RunModule, HostileModulesEndWithAClearScriptError) {
  // Leaves Initialize open, so each source below adds the body and the closing "end".
  const std::string entrance = "local G = class('GameEntrance') function G.Initialize() ";
  const struct {
    const char* name;
    std::string source;
    // The sizes follow from the sources: 1 << 40 is 1099511627776 items, and 2147483647 clones at
    // 1024 bytes each make 2199023254528 bytes.
    const char* output;
    const char* callLimit = "0";  // no limit where the case must not depend on the machine's speed
  } cases[] = {
      {"handler-loop.lua", entrance + "xpcall(function() while true do end end, function() while true do end end) end",
       "script-call-limit of 0.2 seconds", "0.2"},
      {"finalizer-at-exit.lua",
       entrance + "keep = setmetatable({}, {__gc = function() SceneObject.new('late'):AddComponent(Transform) end}) end",
       "a metatable with __gc is refused"},
      {"close-chain.lua",
       entrance + "local prev for i = 1, 20000 do local p = prev local co = coroutine.create(function() "
                  "local x <close> = setmetatable({}, {__close = function() if p then assert(coroutine.close(p)) end end}) "
                  "coroutine.yield() end) coroutine.resume(co) prev = co end assert(coroutine.close(prev)) end",
       "coroutines nested too deeply"},
      {"huge-len.lua", entrance + "Collections.Sort(setmetatable({}, {__len = function() return 1 << 40 end}), nil) end",
       "not enough memory: argument #1 to 'Sort' (a list of 1099511627776 items)"},
      {"huge-grid.lua",
       entrance + "local g = SceneObject.new('g'):AddComponent(UIGridContainer) g.tempObj = SceneObject.new('c') "
                  "g.MaxCount = 2147483647 end",
       "UIGridContainer.MaxCount's clones of 2199023254528 bytes is larger than the largest host allocation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Shell(Write(c.name, c.source), {"--frames", "3", "--script-call-limit", c.callLimit});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find(c.output), std::string::npos) << r.output;
    // The fault lies in a call, not in loading, so the load failure message would be the wrong
    // report.
    EXPECT_EQ(r.output.find("did not load"), std::string::npos) << r.output;
  }
}
