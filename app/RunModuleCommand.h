#pragma once
#include <string>

// `shell run-module FILE [--frames N] [--seconds S]`: runs the script entrance's load path on FILE
// in place of the asset "FixData", then frames headless until N frames, S seconds or App.Quit.
// Exit status: App.Quit's code; 1 when the module did not load or any script error was logged
// (the error and its traceback are printed); 2 for a usage error.
class RunModuleCommand {
 public:
  int Run(int argc, const char* const* argv);
};
