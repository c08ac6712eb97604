#pragma once
#include <cstdint>
#include <string>

// What the engine knows of the machine it runs on.
class SystemInfo {
 public:
  // The renderer's device name; the headless shell draws into memory.
  static std::string GraphicsDeviceName();
  // Physical memory in megabytes, 0 when the system does not say.
  static std::int64_t SystemMemorySizeMB();
};
