/*
 * Builds a zip archive in one pass from an ordered list of named byte strings. The list is checked
 * before the archive is opened, so a rejected call leaves an existing file as it was. After that,
 * a smart pointer owns the archive and discards it on any throw, until zip_close has done the
 * writing.
 */
#include "platform/assets/ZipBundleWriter.h"

#include <zip.h>

#include <memory>
#include <set>
#include <stdexcept>

namespace {

// 1980-01-01 00:00, the earliest time the format holds; set as DOS fields so that the local
// time zone cannot change the bytes.
constexpr zip_uint16_t DOS_TIME = 0;
// The format packs years since 1980 from bit 9, the month from bit 5 and the day below: 0, 1 and 1
// give 33.
constexpr zip_uint16_t DOS_DATE = (0 << 9) | (1 << 5) | 1;
// Unix attributes keep the file mode in the upper 16 bits, hence the shift.
constexpr zip_uint32_t FILE_ATTRIBUTES = 0100644u << 16;  // a plain file, rw-r--r--

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

void ZipBundleWriter::Write(const std::string& path, const std::vector<Entry>& entries) {
  if (entries.empty()) throw std::invalid_argument("a bundle needs at least one entry: '" + path + "'");
  std::set<std::string> names;
  for (const auto& [name, bytes] : entries) {
    if (!names.insert(name).second) throw std::invalid_argument("entry '" + name + "' is given twice for '" + path + "'");
  }
  int error = 0;
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  if (!archive) {
    zip_error_t detail;
    zip_error_init_with_code(&detail, error);
    // Copied into a string because zip_error_fini releases the detail's own text.
    const std::string reason = zip_error_strerror(&detail);
    zip_error_fini(&detail);
    throw std::runtime_error("cannot create the bundle '" + path + "': " + reason);
  }
  const auto fail = [&](const std::string& what) -> std::runtime_error {
    return std::runtime_error("cannot write the bundle '" + path + "': " + what + ": " + zip_strerror(archive.get()));
  };
  for (const auto& [name, bytes] : entries) {
    // The archive reads the buffer when it is closed; `entries` outlives that.
    zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
    if (source == nullptr) throw fail("entry '" + name + "'");
    // On success the archive takes over the source; on failure it still belongs to this function,
    // which must free it.
    const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      throw fail("entry '" + name + "'");
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive.get(), at, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_dostime(archive.get(), at, DOS_TIME, DOS_DATE, 0) != 0 ||
        zip_file_set_external_attributes(archive.get(), at, 0, ZIP_OPSYS_UNIX, FILE_ATTRIBUTES) != 0) {
      throw fail("entry '" + name + "'");
    }
  }
  // A failed close leaves the archive open, so its message can still be read and the smart pointer
  // discards it.
  if (zip_close(archive.get()) != 0) throw fail("closing");
  (void)archive.release();  // zip_close freed it
}
