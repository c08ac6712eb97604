#include "app/StopSignal.h"

#include <atomic>
#include <stdexcept>

namespace {
// Written by the handler on whichever thread takes the signal; lock-free, so async-signal-safe.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteSignal(int signal) { received.store(signal); }
}  // namespace

StopSignal::StopSignal() {
  received.store(0);
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: the reader threads' polls and reads go on undisturbed.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  if (::sigaction(SIGINT, &action, &previousInt_) != 0 || ::sigaction(SIGTERM, &action, &previousTerm_) != 0) {
    throw std::runtime_error("cannot install the SIGINT and SIGTERM handlers");
  }
}

StopSignal::~StopSignal() {
  ::sigaction(SIGINT, &previousInt_, nullptr);
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
}

int StopSignal::Received() { return received.load(); }

std::string StopSignal::Name(int signal) {
  if (signal == SIGINT) return "SIGINT";
  if (signal == SIGTERM) return "SIGTERM";
  return "signal " + std::to_string(signal);
}
