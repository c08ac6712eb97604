#include <cstdio>
#include <exception>

#include "app/ShellApp.h"
#include "platform/net/BackgroundTask.h"

namespace {
// Stops the background tasks (the game connection's network task) once the app and its engine
// are gone, however Run ends, and before the process's statics go.
struct StopTasksOnExit {
  ~StopTasksOnExit() { BackgroundTask::ShutdownAll(); }
};
}  // namespace

int main(int argc, char** argv) {
  // The engine guards every callback; what still gets here is a broken invariant of the shell
  // itself. It is reported, and the exit status says the run failed.
  const StopTasksOnExit stopTasks;
  try {
    ShellApp app;
    return app.Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "shell: stopped by an internal error: %s\n", e.what());
    return 70;
  }
}
