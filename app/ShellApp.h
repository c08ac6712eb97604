#pragma once
class ShellStartup;

// The `shell` executable: reads the settings, installs the host, runs the update scene and then
// the game scene frame by frame until the run ends.
class ShellApp {
 public:
  int Run(int argc, const char* const* argv);

 private:
  int RunFrames(ShellStartup& startup);
};
