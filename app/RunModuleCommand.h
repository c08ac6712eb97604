#pragma once
#include <string>

// `shell run-module FILE [--frames N] [--seconds S]`: runs the script entrance's load path on FILE
// in place of the asset "FixData", then frames until N frames, S seconds or App.Quit, through the
// shell's screen front end (headless or --window, --screenshot, --screenshot-at). The --host
// file's timed SDK events count from the moment the module is entered. A shell option that a
// module run does not use is a usage error.
// Exit status: App.Quit's code; 1 when the module did not load or any script error was logged
// (the error and its traceback are printed); 2 for a usage error.
class RunModuleCommand {
 public:
  int Run(int argc, const char* const* argv);
};
