#include "platform/host/AddressOpener.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/core/ChildProcess.h"
#include "platform/core/Log.h"
#include "platform/core/SharedValue.h"

bool AddressOpener::IsOpenable(const std::string& address) {
  std::string lower = address.substr(0, 8);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  const bool http = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
  if (!http) return false;
  const std::size_t hostStart = address.find("//") + 2;
  // Rejects an address with nothing after the two slashes, or with a third slash where the host
  // should start.
  if (hostStart >= address.size() || address[hostStart] == '/') return false;
  // Bytes from 0x80 up pass, so UTF-8 text in an address is accepted.
  return std::none_of(address.begin(), address.end(),
                      [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

namespace {

SharedValue<std::function<std::string()>>& ProgramSource() {
  static SharedValue<std::function<std::string()>> source;
  return source;
}

std::string Program() {
  const std::function<std::string()> source = ProgramSource().Get();
  return source ? source() : "xdg-open";
}

}  // namespace

void AddressOpener::SetProgramSource(std::function<std::string()> source) {
  ProgramSource().Set(std::move(source));
}

bool AddressOpener::Open(const std::string& address) {
  if (!IsOpenable(address)) {
    Log::Error("refused to open '" + address + "': only http and https addresses are opened");
    return false;
  }
  const std::string opener = Program();
  if (opener.empty()) {
    Log::Info("opening addresses is switched off; the address is " + address);
    return false;
  }
  ChildProcess::Options options;
  options.searchPath = true;
  std::optional<ChildProcess> child;
  try {
    child.emplace(std::vector<std::string>{opener, address}, options);
  } catch (const std::runtime_error&) {
    Log::Error("cannot start '" + opener + "' to open " + address);
    return false;
  }
  Log::Info("opening " + address + " with " + opener);
  // Reaped off the frame thread: an opener may take its time handing the address over.
  child->Detach();
  return true;
}
