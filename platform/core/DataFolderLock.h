#pragma once
// One shell owns a data folder at a time: an advisory lock on <data>/.shell-lock, held for the
// life of this object (the system lets go of it when the process ends, however it ends). The
// lock file holds the owner's process id, so that a second shell can say whom it waits for.
#include <functional>
#include <string>

#include "platform/core/UniqueFd.h"

class DataFolderLock {
 public:
  static constexpr const char* FILE_NAME = ".shell-lock";

  DataFolderLock() = default;
  DataFolderLock(DataFolderLock&&) noexcept = default;
  DataFolderLock& operator=(DataFolderLock&&) noexcept = default;

  // Creates the folder when needed and takes its lock. When another process holds it, `waiting`
  // is called once with a line saying so, then this waits until the lock is free.
  // std::runtime_error when the folder or the lock file cannot be made or locked.
  [[nodiscard]] static DataFolderLock Acquire(const std::string& folder, const std::function<void(const std::string&)>& waiting);

  bool Held() const { return static_cast<bool>(fd_); }

 private:
  UniqueFd fd_;
};
