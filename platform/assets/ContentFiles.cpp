/*
 * Replaces and reads whole files through POSIX descriptors, turning failures into
 * std::runtime_error that carries the path and the system's reason. A write runs strictly in the
 * order create, write, flush, close, rename, flush folder, and a failure before the rename leaves
 * the target untouched. The only failures passed over in silence are those of the final folder
 * flush.
 */
#include "platform/assets/ContentFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/core/FileIo.h"
#include "platform/core/UniqueFd.h"

namespace {

// Combined with the process id, it keeps concurrent writers of one path on separate temporary
// files.
std::atomic<unsigned> gTempCounter{0};

// "a.json" gives ".", "/a.json" gives "/" and "/x/a.json" gives "/x".
std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, int error) {
  throw std::runtime_error(what + " '" + path + "': " + std::strerror(error));
}

}  // namespace

void ContentFiles::WriteAtomically(const std::string& path, std::string_view bytes) {
  const std::string temp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(gTempCounter.fetch_add(1));
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd) Fail("cannot create", temp, errno);
  // Removes the temporary file on every failure path below.
  struct TempGuard {
    const std::string& path;
    bool keep = false;
    ~TempGuard() {
      if (!keep) ::unlink(path.c_str());
    }
  } guard{temp};
  if (!FileIo::WriteAll(fd.get(), bytes)) Fail("cannot write", temp, errno);
  // Must come before the rename: otherwise a crash could leave the final name on a file whose
  // bytes never reached the disk.
  if (::fsync(fd.get()) != 0) Fail("cannot flush", temp, errno);
  if (fd.Close() != 0) Fail("cannot close", temp, errno);
  if (::rename(temp.c_str(), path.c_str()) != 0) Fail("cannot replace", path, errno);
  // The rename has used up the temporary name, so the guard has nothing left to remove.
  guard.keep = true;
  SyncFolder(ParentOf(path));
}

std::optional<std::string> ContentFiles::ReadIfExists(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    // Only a missing file counts as absent; a refused permission, for example, throws instead of
    // passing for "no file".
    if (errno == ENOENT) return std::nullopt;
    Fail("cannot open", path, errno);
  }
  std::optional<std::string> data = FileIo::ReadAll(fd.get());
  if (!data) Fail("cannot read", path, errno);
  return data;
}

void ContentFiles::EnsureFolder(const std::string& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) throw std::runtime_error("cannot create the folder '" + path + "': " + error.message());
  if (!std::filesystem::is_directory(path, error)) {
    throw std::runtime_error("'" + path + "' is not a folder");
  }
}

void ContentFiles::SyncFolder(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}
