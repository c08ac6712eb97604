#include <cstdio>
#include <exception>

#include "app/ShellApp.h"

int main(int argc, char** argv) {
  // The engine guards every callback; what still gets here is a broken invariant of the shell
  // itself. It is reported, and the exit status says the run failed.
  try {
    ShellApp app;
    return app.Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell: stopped by an internal error: %s\n", e.what());
    return 70;
  }
}
