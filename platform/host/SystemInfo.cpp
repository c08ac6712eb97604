/*
 * Answers with a fixed renderer name and a memory size worked out from sysconf's page count and
 * page size.
 */
#include "platform/host/SystemInfo.h"

#include <unistd.h>

std::string SystemInfo::GraphicsDeviceName() { return "Software Framebuffer"; }

std::int64_t SystemInfo::SystemMemorySizeMB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  // Widened before multiplying, so a 32-bit long does not overflow; 4194304 pages of 4096 bytes
  // give 16384.
  return static_cast<std::int64_t>(pages) * pageSize / (1024 * 1024);
}
