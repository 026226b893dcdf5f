/*
 * Builds the whole archive in a libzip handle and commits it with one close at the end, so that a
 * failure on the way returns its reason and discards the handle.
 */
#include "links/ZipPackage.h"

#include <zip.h>

#include <memory>

namespace tavi {

namespace {

struct ArchiveDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// A failed open leaves no archive to ask for its error, so the text comes from the code. It is
// copied before the fini call releases what it points to.
std::string openError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

std::optional<std::string> ZipPackage::write(const std::filesystem::path& file,
                                             const std::vector<SlideDeck::Entry>& entries) {
  int code = 0;
  std::unique_ptr<zip_t, ArchiveDiscard> archive(zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) return "cannot open " + file.string() + ": " + openError(code);
  for (const auto& entry : entries) {
    // The buffers live in `entries` until the archive is closed below.
    zip_source_t* source = zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
    if (!source) return "cannot add " + entry.path + ": " + zip_strerror(archive.get());
    const zip_int64_t index = zip_file_add(archive.get(), entry.path.c_str(), source, ZIP_FL_ENC_UTF_8);
    // Once added, the source belongs to the archive; only a failed add leaves it to be freed here.
    if (index < 0) {
      zip_source_free(source);
      return "cannot add " + entry.path + ": " + zip_strerror(archive.get());
    }
    if (!entry.compressed && zip_set_file_compression(archive.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) < 0)
      return "cannot store " + entry.path + ": " + zip_strerror(archive.get());
  }
  // libzip writes a temporary file beside the target and renames it: an error leaves the old file.
  if (zip_close(archive.get()) < 0) return "cannot write " + file.string() + ": " + zip_strerror(archive.get());
  // A successful close has already freed the handle, so the deleter must not discard it again.
  archive.release();
  return std::nullopt;
}

}  // namespace tavi
