/*
 * Opens a zip archive read-only through libzip and unpacks single entries into memory. The archive
 * stays open for the object's lifetime, while an entry's handle lives for one Read call. An absent
 * entry gives nullopt; failures to open or read throw.
 */
#include "platform/assets/ZipBundle.h"

#include <zip.h>

#include <stdexcept>

namespace {

struct EntryClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// zip_discard closes without writing anything back, which suits an archive that is only read.
void ZipBundle::ArchiveClose::operator()(void* archive) const { zip_discard(static_cast<zip_t*>(archive)); }

ZipBundle::ZipBundle(const std::string& path) : path_(path) {
  int error = 0;
  // ZIP_CHECKCONS adds consistency checks, so an archive that fails them is refused here.
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (archive == nullptr) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    // Copied into a string because zip_error_fini releases the text.
    const std::string reason = zip_error_strerror(&detail);
    zip_error_fini(&detail);
    throw std::runtime_error("cannot open the bundle '" + path + "': " + reason);
  }
  archive_.reset(archive);
}

std::optional<std::string> ZipBundle::Read(const std::string& entryName) const {
  auto* archive = static_cast<zip_t*>(archive_.get());
  const zip_int64_t index = zip_name_locate(archive, entryName.c_str(), 0);
  if (index < 0) return std::nullopt;
  const auto fail = [&](const char* what, const char* reason) -> std::runtime_error {
    return std::runtime_error(std::string("cannot ") + what + " '" + entryName + "' in the bundle '" + path_ +
                              "': " + reason);
  };
  const std::unique_ptr<zip_file_t, EntryClose> file(zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0));
  if (!file) throw fail("open", zip_strerror(archive));
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    // Read errors are kept on the entry's handle, opening errors on the archive.
    if (got < 0) throw fail("read", zip_file_strerror(file.get()));
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

