/*
 * Closes the held descriptor on destruction or before taking over another one; -1 means that
 * nothing is owned.
 */
#include "tools/OwnedDescriptor.h"

#include <unistd.h>

OwnedDescriptor::~OwnedDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

OwnedDescriptor& OwnedDescriptor::operator=(OwnedDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int OwnedDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}
