/*
 * Takes the folder's lock by first trying without blocking, and waits only after telling the
 * caller who holds it. Once it has the lock, it writes its own process id into the file for the
 * next one.
 */
#include "platform/core/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/core/FileIo.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " '" + path + "': " + std::strerror(error));
}

// Returns 0 or the errno of flock. A call interrupted by a signal is repeated; without `wait`, a
// lock held elsewhere gives EWOULDBLOCK.
int LockNow(int fd, bool wait) {
  for (;;) {
    if (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

}  // namespace

DataFolderLock DataFolderLock::Acquire(const std::string& folder, const std::function<void(const std::string&)>& waiting) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot create the data folder '" + folder + "': " + error.message());
  const std::string path = folder + "/" + FILE_NAME;
  DataFolderLock lock;
  // Opened without O_TRUNC, so the present owner's process id stays readable. O_CLOEXEC keeps
  // started programs from inheriting the descriptor, which would hold the lock after this process
  // ended.
  lock.fd_ = UniqueFd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (!lock.fd_) Fail("cannot open the lock file", path, errno);
  int result = LockNow(lock.fd_.get(), false);
  if (result == EWOULDBLOCK) {
    std::string owner;
    if (const std::optional<std::string> text = FileIo::ReadAll(lock.fd_.get()); text && !text->empty()) {
      // Only the first line is used: a file holding 4321 and a newline gives " (process 4321)".
      owner = " (process " + text->substr(0, text->find('\n')) + ")";
    }
    waiting("the data folder '" + folder + "' is in use by another shell" + owner + "; waiting for it to end");
    result = LockNow(lock.fd_.get(), true);
  }
  if (result != 0) Fail("cannot lock", path, result);
  // For the message of the next one that waits; the lock itself does not depend on it.
  if (::ftruncate(lock.fd_.get(), 0) == 0) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    (void)FileIo::WriteAll(lock.fd_.get(), pid, std::int64_t{0});
  }
  return lock;
}
