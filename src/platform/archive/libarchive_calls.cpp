// The archive decoder's table over libarchive: the module dosinst-archive.so,
// and linked into the fuzz targets.
#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>

#include "platform/archive/archive_calls.h"
#include "platform/archive/crc32.h"

struct DosinstArchive {
  archive* a;
};

namespace {

// The formats and filters of the sets people keep; never those that read
// other host files (mtree) or start programs (lrzip, lzop, grzip).
void support_formats(archive* a) {
  archive_read_support_format_7zip(a);
  archive_read_support_format_cab(a);
  archive_read_support_format_iso9660(a);
  archive_read_support_format_lha(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_support_format_tar(a);
  archive_read_support_format_zip(a);
  archive_read_support_filter_bzip2(a);
  archive_read_support_filter_compress(a);
  archive_read_support_filter_gzip(a);
  archive_read_support_filter_lz4(a);
  archive_read_support_filter_lzip(a);
  archive_read_support_filter_lzma(a);
  archive_read_support_filter_xz(a);
  archive_read_support_filter_zstd(a);
}

DosinstArchive* open_reader() {
  archive* a = archive_read_new();
  if (a == nullptr) return nullptr;
  // malloc, not new: the module needs nothing of the C++ runtime.
  auto* reader = static_cast<DosinstArchive*>(std::malloc(sizeof(DosinstArchive)));
  if (reader == nullptr) {
    archive_read_free(a);
    return nullptr;
  }
  reader->a = a;
  support_formats(a);
  return reader;
}

int read_file(DosinstArchive* r, const char* path) {
  return archive_read_open_filename(r->a, path, 64 * 1024) == ARCHIVE_OK ? DOSINST_ARCHIVE_OK
                                                                         : DOSINST_ARCHIVE_FAILED;
}

int read_memory(DosinstArchive* r, const void* data, std::size_t size) {
  return archive_read_open_memory(r->a, data, size) == ARCHIVE_OK ? DOSINST_ARCHIVE_OK
                                                                  : DOSINST_ARCHIVE_FAILED;
}

int next(DosinstArchive* r, DosinstArchiveEntry* out) {
  archive_entry* entry = nullptr;
  const int status = archive_read_next_header(r->a, &entry);
  if (status == ARCHIVE_EOF) return DOSINST_ARCHIVE_END;
  if (status < ARCHIVE_WARN) return DOSINST_ARCHIVE_FAILED;
  *out = DosinstArchiveEntry{};
  if (entry == nullptr) return DOSINST_ARCHIVE_OK;  // a member whose name cannot be read
  const mode_t type = archive_entry_filetype(entry);
  out->path = archive_entry_pathname(entry);
  out->kind = type == AE_IFREG   ? DOSINST_ARCHIVE_FILE
              : type == AE_IFDIR ? DOSINST_ARCHIVE_DIRECTORY
                                 : DOSINST_ARCHIVE_OTHER;
  out->link =
      archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr || type == AE_IFLNK;
  out->encrypted = archive_entry_is_encrypted(entry) != 0;
  out->size_set = archive_entry_size_is_set(entry) != 0;
  out->size = archive_entry_size(entry);
  out->sparse = archive_entry_sparse_count(entry) > 0;
  return DOSINST_ARCHIVE_OK;
}

int block(DosinstArchive* r, const void** data, std::size_t* size, std::int64_t* offset) {
  la_int64_t at = 0;
  const int status = archive_read_data_block(r->a, data, size, &at);
  *offset = at;
  return status == ARCHIVE_EOF  ? DOSINST_ARCHIVE_END
         : status == ARCHIVE_OK ? DOSINST_ARCHIVE_OK
                                : DOSINST_ARCHIVE_FAILED;
}

const char* error(DosinstArchive* r) { return archive_error_string(r->a); }

int iso9660(DosinstArchive* r) { return archive_format(r->a) == ARCHIVE_FORMAT_ISO9660; }

void close_reader(DosinstArchive* r) {
  archive_read_free(r->a);
  std::free(r);
}

const DosinstArchiveCalls calls = {DOSINST_ARCHIVE_CALLS_VERSION,
                                   sizeof(DosinstArchiveCalls),
                                   open_reader,
                                   read_file,
                                   read_memory,
                                   next,
                                   block,
                                   error,
                                   iso9660,
                                   close_reader};

}  // namespace

extern "C" __attribute__((visibility("default"))) const DosinstArchiveCalls* dosinst_archive_calls() {
  return &calls;
}

// libarchive checks each member's CRC-32 (zip, 7z, lha, cab, rar) by
// calling zlib's crc32 for every block it decodes, and zlib's goes a few
// bytes a step: over a set of floppy images that is an eighth of the whole
// read. On x86-64 this module defines the same function, folding with
// carry-less multiplication (elsewhere zlib's, faster than the tables, stays
// alone): the dynamic linker binds libarchive's call to it, because a module
// loaded by dlopen comes before the libraries it needs (libz among them) in
// their lookup order, and the reference is unversioned as zlib's definition
// is. It is zlib's function exactly (the tests hold it to zlib's on every
// length and alignment), so whichever of the two a caller gets, the result
// is the same; were zlib ever in the program's own libraries, the program
// would only be slower.
#if defined(__x86_64__)
extern "C" __attribute__((visibility("default"))) unsigned long crc32(unsigned long crc,
                                                                      const unsigned char* buf,
                                                                      unsigned int len) {
  if (buf == nullptr) return 0;
  return dosinst::crc32_update(static_cast<std::uint32_t>(crc), buf, len);
}
#endif
