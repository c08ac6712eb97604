#pragma once
#include <functional>
#include <string>

// Hands an address to the system to open (normally in the browser). Only http and https
// addresses are accepted, and the opener program (given by the owner, normally "xdg-open") is
// started directly with the address as its one argument, never through a shell.
class AddressOpener {
 public:
  // True when the opener was started (logged as "opening <address> with <opener>"). A refused
  // address or a failed start is logged as an error.
  [[nodiscard]] static bool Open(const std::string& address);
  // The check alone: an http or https address without spaces or control characters.
  [[nodiscard]] static bool IsOpenable(const std::string& address);
  // Where Open finds its program, asked at each Open so a change counts from the next address;
  // an empty program only logs the address. Set by the owner at start-up (and by tests); without
  // a source the program is "xdg-open".
  static void SetProgramSource(std::function<std::string()> source);
};
