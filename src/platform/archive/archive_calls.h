// The few calls of the archive decoder, as a table of plain functions. The
// decoder (libarchive and what it needs: 2 MiB and a few milliseconds at
// every start) lives in a module of its own, dosinst-archive.so, which the
// installer loads the first time it opens an archive; the fuzz targets link
// it in (archive_linked.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {

// Bumped whenever the table or the entry changes: a module of another
// version is refused, never called.
#define DOSINST_ARCHIVE_CALLS_VERSION 1u
// The name of the function that the module exports, giving its table.
#define DOSINST_ARCHIVE_CALLS_SYMBOL "dosinst_archive_calls"

enum DosinstArchiveStatus { DOSINST_ARCHIVE_OK = 0, DOSINST_ARCHIVE_END = 1, DOSINST_ARCHIVE_FAILED = -1 };
enum DosinstArchiveKind { DOSINST_ARCHIVE_FILE, DOSINST_ARCHIVE_DIRECTORY, DOSINST_ARCHIVE_OTHER };

struct DosinstArchive;

// A member's header, valid until the next header is read.
struct DosinstArchiveEntry {
  const char* path;  // null when it cannot be read
  int kind;          // DosinstArchiveKind
  int link;          // a hard or symbolic link, or of the link type
  int encrypted;
  int size_set;  // the archive declares the size
  std::int64_t size;
  int sparse;  // the member has holes
};

struct DosinstArchiveCalls {
  unsigned version;  // DOSINST_ARCHIVE_CALLS_VERSION
  unsigned size;     // sizeof(DosinstArchiveCalls)
  // A reader of the formats and filters dosinst reads; null without memory.
  DosinstArchive* (*open)();
  // DOSINST_ARCHIVE_OK, or FAILED with the reason in error().
  int (*read_file)(DosinstArchive*, const char* path);
  int (*read_memory)(DosinstArchive*, const void* data, std::size_t size);
  // OK (warnings included), END after the last member, or FAILED.
  int (*next)(DosinstArchive*, DosinstArchiveEntry* entry);
  // OK with the next block of the member's data, END after its last, or FAILED.
  int (*block)(DosinstArchive*, const void** data, std::size_t* size, std::int64_t* offset);
  // The decoder's reason for the last failure; null or empty when it gives none.
  const char* (*error)(DosinstArchive*);
  // Whether the archive read is an ISO 9660 image.
  int (*iso9660)(DosinstArchive*);
  void (*close)(DosinstArchive*);
};

typedef const DosinstArchiveCalls* (*DosinstArchiveCallsFunction)();
}

namespace dosinst {

// The decoder's table, loaded once; null with `why` when it cannot be had.
const DosinstArchiveCalls* archive_calls(std::string& why);

}  // namespace dosinst
