#include "platform/core/ThreadChecker.h"

#include <cstdio>
#include <cstdlib>

void ThreadChecker::Fail(const char* what, const char* file, int line) {
  // Straight to stderr: the log queues lines of other threads for the frame thread, which is not
  // the one running here.
  std::fprintf(stderr, "%s:%d: %s called off the frame thread\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

ThreadChecker& FrameThreadChecker() {
  static ThreadChecker checker{std::thread::id()};
  return checker;
}
