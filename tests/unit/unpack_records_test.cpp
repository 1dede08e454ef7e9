// The decoder of packed files read through a byte stream, as the checking
// tools read it: how the data ended, and where a record cut short begins,
// also when the record lies across the end of a stream buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/streams/byte_stream.h"
#include "support/memory_dos.h"
#include "transfer/unpack_records.h"

namespace dosinst {
namespace {

UnpackResult decode(testing::MemoryDos& dos, const std::string& packed) {
  dos.put_file("A:\\DATA.PAK", packed);
  ByteStream source(dos);
  EXPECT_TRUE(source.open("DATA.PAK", OpenMode::read));
  DiscardSink sink;
  return unpack_records(source, sink);
}

TEST(UnpackRecords, TellsHowTheDataEnded) {
  constexpr std::size_t B = STREAM_BUFFER_SIZE;
  const std::string pad(B - 1, '\x80');  // skip bytes up to the last place of the first buffer
  struct Row {
    const char* what;
    std::string packed;
    UnpackEnd end;
    std::uint64_t offset;
    int control;
    unsigned have, want;
    std::uint64_t records, unpacked;
  };
  const Row rows[] = {
      {"whole records across the buffer end",
       pad + std::string("\x03"
                         "abcd\xFEx",
                         7),
       UnpackEnd::whole, 0, 0, 0, 0, 2, 7},
      {"a literal run cut in the next buffer",
       pad + std::string("\x09"
                         "abc",
                         4),
       UnpackEnd::cut, B - 1, 9, 3, 10, 1, 3},
      {"a repeat control at the buffer end", pad + "\xFA", UnpackEnd::cut, B - 1, 250, 0, 1, 1, 0},
      {"a literal control first in the second buffer", pad + std::string("\x80\x7F", 2), UnpackEnd::cut, B,
       127, 0, 128, 1, 0},
      {"a literal run that fills the rest of the file",
       std::string("\x01"
                   "a",
                   2),
       UnpackEnd::cut, 0, 1, 1, 2, 1, 1},
  };
  for (const Row& row : rows) {
    testing::MemoryDos dos;
    const UnpackResult got = decode(dos, row.packed);
    EXPECT_EQ(got.end, row.end) << row.what;
    EXPECT_EQ(got.records, row.records) << row.what;
    EXPECT_EQ(got.unpacked, row.unpacked) << row.what;
    if (row.end == UnpackEnd::cut) {
      EXPECT_EQ(got.cut_offset, row.offset) << row.what;
      EXPECT_EQ(got.cut_control, row.control) << row.what;
      EXPECT_EQ(got.cut_have, row.have) << row.what;
      EXPECT_EQ(got.cut_want, row.want) << row.what;
    }
  }
}

TEST(UnpackRecords, AFailedReadIsNeitherAnEndNorACut) {
  // The first read fails (at a control byte), or the second, inside a literal
  // run that began in the first buffer.
  for (const long fail_after : {4L, static_cast<long>(STREAM_BUFFER_SIZE)}) {
    testing::MemoryDos dos;
    dos.fail_read_after("A:\\DATA.PAK", fail_after);
    const UnpackResult got = decode(dos, std::string(STREAM_BUFFER_SIZE - 2, '\x80') + std::string("\x05"
                                                                                                   "abcdef",
                                                                                                   7));
    EXPECT_EQ(got.end, UnpackEnd::read_failed) << fail_after;
    EXPECT_EQ(got.cut_want, 0u) << fail_after;
  }
}

}  // namespace
}  // namespace dosinst
