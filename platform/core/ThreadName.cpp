#include "platform/core/ThreadName.h"

#if defined(__linux__)
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>
#endif

void NameThisThread(const char* name) {
#if defined(__linux__)
  // Longer names are refused by the system, not cut: cut here.
  const std::string shortName(name, std::min<std::size_t>(std::strlen(name), 15));
  pthread_setname_np(pthread_self(), shortName.c_str());
#else
  (void)name;
#endif
}
