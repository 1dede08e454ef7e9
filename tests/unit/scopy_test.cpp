// SCOPY and DELETE on the in-memory machine: decoding, streaming across
// buffer ends, staged open, read, write and close failures, field widths.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/simulated_pc.h"
#include "platform/streams/byte_stream.h"
#include "support/memory_dos.h"
#include "support/test_run.h"
#include "transfer/delete.h"
#include "transfer/scopy.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

// These tests run the SCOPY and DELETE commands on an in-memory DOS machine and compare the
// outcome, the exact screen output and the files left behind. A test first sets the current
// target, then puts files on the disks, injects faults or keyboard input, and only then issues the
// command. SCOPY checks its parameters, then the disk label, then opens both files and unpacks one
// into the other. The fixed line numbers 7 and 9 given to the commands reappear in their error
// messages.
struct Machine : testing::TestRun<> {
  // Destination names and "@" sources are expanded against this path. Without this call they come
  // out with just a leading backslash, as the two NoCurrentTarget tests show.
  void target(const char* path) { define("", path); }
  Outcome scopy(const std::string& parameters) { return command("SCOPY", parameters, 7); }
  Outcome del(const std::string& parameters) { return command("DELETE", parameters, 9); }
};

// Builds packed data from numbers, so control bytes above 127 and zero bytes can be written
// plainly; a zero in a plain string literal would end the text early.
std::string bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(static_cast<char>(b));
  return s;
}

// A control byte of 0 to 127 is followed by that many plus one literal bytes, 128 is skipped, and
// 129 to 255 repeat the next byte 257 minus control times. In the first row 02 copies 41 42 43, FD
// repeats 2A 257 - 253 = 4 times, 80 gives nothing, and 00 copies the single byte 0A. Input that
// ends inside a record is no error: what was there is kept.
TEST(Scopy, DecodesEveryKindOfRecord) {
  struct Row {
    const char* what;
    std::string packed;
    std::string unpacked;
  };
  const std::string run128(128, 'x');
  std::string literal128;
  // The bytes run from 255 down to 128, all values that would mean repeat or skip as control
  // bytes, so a decoder that loses its place in the run gives a different result.
  for (int i = 0; i < 128; ++i) literal128.push_back(static_cast<char>(255 - i));
  const Row rows[] = {
      {"the example", bytes({0x02, 0x41, 0x42, 0x43, 0xFD, 0x2A, 0x80, 0x00, 0x0A}),
       bytes({0x41, 0x42, 0x43, 0x2A, 0x2A, 0x2A, 0x2A, 0x0A})},
      {"an empty file", "", ""},
      {"skip bytes only", std::string(5, '\x80'), ""},
      {"longest literal run", bytes({127}) + literal128, literal128},
      {"longest repeat run", bytes({129, 'x'}), run128},
      {"control 255 repeats twice", bytes({255, 0}), bytes({0, 0})},
      {"a skip byte is data inside a run", bytes({1, 0x80, 0x80, 0xFF, 0x80}),
       bytes({0x80, 0x80, 0x80, 0x80})},
      {"literal run cut by the end", bytes({5, 'a', 'b'}), "ab"},
      {"repeat control as last byte", bytes({0, 'z', 0xFE}), "z"},
      {"control byte with no data at the end", bytes({0, 'z', 0x00}), "z"},
  };
  for (const Row& row : rows) {
    Machine m;
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", row.packed);
    m.dos.put_file("C:\\APP\\OUT.DAT", std::string(1000, '#'));  // replaced whole
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::go_on) << row.what;
    EXPECT_EQ(m.dos.output, "Copy DATA.PAK -> C:\\APP\\OUT.DAT ... complete\n") << row.what;
    EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), row.unpacked) << row.what;
    EXPECT_EQ(m.dos.open_handles(), 0) << row.what;
  }
}

// Records that straddle the ends of the stream buffers, on both sides, and
// files much larger than a buffer.
TEST(Scopy, StreamsAcrossBufferEnds) {
  // The leading skip bytes produce no output and only shift the first record. With SIZE - 1 its
  // control byte is the last one in the first buffer, with SIZE - 2 one data byte still follows it
  // there, and with SIZE it starts the second buffer.
  for (std::size_t pad : {STREAM_BUFFER_SIZE - 1, STREAM_BUFFER_SIZE - 2, STREAM_BUFFER_SIZE}) {
    std::string packed(pad, '\x80');
    std::string unpacked;
    // Literal runs of 128 and repeat runs of 128 until the output has passed
    // several write buffers.
    for (int i = 0; unpacked.size() < 5 * STREAM_BUFFER_SIZE + 3; ++i) {
      // Each round adds 129 + 2 = 131 packed bytes and 256 unpacked ones, so record ends keep
      // moving against the ends of the read buffer.
      packed.push_back(127);
      for (int k = 0; k < 128; ++k) {
        // The value depends on both the round and the position, so that lost, doubled or swapped
        // stretches show up in the comparison.
        const char c = static_cast<char>((i * 131 + k * 7) & 0xFF);
        packed.push_back(c);
        unpacked.push_back(c);
      }
      packed.push_back(static_cast<char>(129));
      packed.push_back(static_cast<char>(i));
      unpacked.append(128, static_cast<char>(i));
    }
    packed.push_back(3);  // cut short: two of four bytes
    packed += "xy";
    unpacked += "xy";
    Machine m;
    m.target("C:\\APP");
    m.dos.put_file("A:\\BIG.PAK", packed);
    EXPECT_EQ(m.scopy("DISK1 BIG.PAK BIG.DAT"), Outcome::go_on) << "pad " << pad;
    // Compared with == inside EXPECT_TRUE, so a failure does not print two large binary strings.
    EXPECT_TRUE(m.dos.file("C:\\APP\\BIG.DAT") == unpacked) << "pad " << pad;
  }
}

TEST(Scopy, AtSourceIsReadFromTheCurrentTargetAfterTheLabelCheck) {
  Machine m;
  m.target("C:\\APP");
  // 0xFE repeats the next byte 257 - 254 = 3 times, hence "qqq" below.
  m.dos.put_file("C:\\APP\\DATA.PAK", bytes({0xFE, 'q'}));
  // Enter answers the prompt for DISK2. The label is checked even though the "@" source lies on
  // drive C and not on the floppy.
  m.dos.input = "\r";
  EXPECT_EQ(m.scopy("disk2 @DATA.PAK OUT.DAT"), Outcome::go_on);
  EXPECT_EQ(m.dos.output,
            "\nInsert floppy disk \"DISK2\" and press Enter (Esc - exit)\n"
            "Copy C:\\APP\\DATA.PAK -> C:\\APP\\OUT.DAT ... complete\n");
  EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), "qqq");

  Machine esc;
  esc.target("C:\\APP");
  esc.dos.put_file("C:\\APP\\DATA.PAK", "");
  esc.dos.input = "\x1b";
  EXPECT_EQ(esc.scopy("DISK2 @DATA.PAK OUT.DAT"), Outcome::exit_user);
  EXPECT_FALSE(esc.dos.file("C:\\APP\\OUT.DAT")) << "nothing is opened before the disk is there";
}

// The cases fix the order of opening. A missing source still leaves a new, empty destination, so
// the destination is created first; an existing one keeps its content, so it may be truncated only
// once the source is open. None of these failures prints the "Copy" line, which appears only after
// both files are open.
TEST(Scopy, FilesThatCannotBeOpened) {
  {
    Machine m;  // missing source: a new destination is left empty
    m.target("C:\\APP");
    EXPECT_EQ(m.scopy("DISK1 @NONE.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output, "\n    Copy error C:\\APP\\NONE.PAK -> C:\\APP\\OUT.DAT\n");
    EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), "");
    EXPECT_EQ(m.dos.open_handles(), 0);
  }
  {
    Machine m;  // missing source: an existing destination keeps its content
    m.target("C:\\APP");
    m.dos.put_file("C:\\APP\\OUT.DAT", "old");
    EXPECT_EQ(m.scopy("DISK1 NONE.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output, "\n    Copy error NONE.PAK -> C:\\APP\\OUT.DAT\n");
    EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), "old");
  }
  {
    Machine m;  // the destination's directory is missing
    // No directory C:\GONE is made on this machine, so the destination cannot be created there.
    m.target("C:\\GONE");
    m.dos.put_file("A:\\DATA.PAK", bytes({0, 'a'}));
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output, "\n    Copy error DATA.PAK -> C:\\GONE\\OUT.DAT\n");
    EXPECT_EQ(m.dos.open_handles(), 0);
  }
  {
    Machine m;  // the destination refuses to open: the source is not opened
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", bytes({0, 'a'}));
    m.dos.fail_open("C:\\APP\\OUT.DAT");
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output, "\n    Copy error DATA.PAK -> C:\\APP\\OUT.DAT\n");
  }
}

// The two names are compared as files and not as text: different case, a "." component or a full
// path in place of "@" must not hide that they are the same. The messages still show each name as
// it was put together.
TEST(Scopy, DestinationThatIsTheSourceIsRefused) {
  const std::string packed = bytes({0xFD, 'k'});
  struct Row {
    const char* parameters;
    const char* output;
  };
  const Row rows[] = {
      {"DISK1 @DATA.PAK DATA.PAK",
       "\n    File <C:\\APP\\DATA.PAK> open error (write)\n\n    Copy error C:\\APP\\DATA.PAK -> "
       "C:\\APP\\DATA.PAK\n"},
      {"DISK1 @data.pak .\\Data.Pak",
       "\n    File <C:\\APP\\.\\Data.Pak> open error (write)\n\n    Copy error C:\\APP\\data.pak -> "
       "C:\\APP\\.\\Data.Pak\n"},
      {"DISK1 C:\\APP\\DATA.PAK data.pak",
       "\n    File <C:\\APP\\data.pak> open error (write)\n\n    Copy error C:\\APP\\DATA.PAK -> "
       "C:\\APP\\data.pak\n"},
  };
  for (const Row& row : rows) {
    Machine m;
    m.target("C:\\APP");
    m.dos.put_file("C:\\APP\\DATA.PAK", packed);
    EXPECT_EQ(m.scopy(row.parameters), Outcome::stop) << row.parameters;
    EXPECT_EQ(m.dos.output, row.output) << row.parameters;
    // Truncating the destination would destroy the source before it was read, so the refusal has
    // to come first.
    EXPECT_EQ(m.dos.file("C:\\APP\\DATA.PAK"), packed) << row.parameters;
    EXPECT_EQ(m.dos.open_handles(), 0) << row.parameters;
  }
}

TEST(Scopy, WriteFailuresStopTheInstallation) {
  std::string packed;
  // 129 repeats its byte 257 - 129 = 128 times, and 100 such records give 12800 bytes from 200
  // packed ones.
  for (int i = 0; i < 100; ++i) packed += bytes({129, i});  // 12800 bytes
  {
    Machine m;  // the disk fills up in the middle
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", packed);
    m.dos.drive_volume('C').room = 1000;
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output,
              "Copy DATA.PAK -> C:\\APP\\OUT.DAT ... \n    !!! Write error\n"
              "\n    Copy error DATA.PAK -> C:\\APP\\OUT.DAT\n");
    // A write that fits only in part keeps its first bytes, and the command does not remove the
    // incomplete file.
    EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT")->size(), 1000u) << "what fitted stays";
    EXPECT_EQ(m.dos.open_handles(), 0);
  }
  {
    Machine m;  // the last, partly filled buffer does not fit
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", packed);
    // One byte less than the 12800 needed, so the failure shows only when the rest of the output
    // is flushed at the end.
    m.dos.drive_volume('C').room = 12799;
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    EXPECT_NE(m.dos.output.find("\n    !!! Write error\n"), std::string::npos);
  }
  {
    Machine m;  // a full disk: not one byte fits
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", bytes({0, 'a'}));
    m.dos.drive_volume('C').room = 0;
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    // Creating the file needs no room, so the "Copy" line is already on the screen when the first
    // write fails.
    EXPECT_NE(m.dos.output.find("... \n    !!! Write error\n"), std::string::npos);
  }
  {
    Machine m;  // the data does not reach the disk when the file is closed
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", bytes({0, 'a'}));
    // The write itself succeeds here, so the result of closing has to be checked before "complete"
    // may be printed.
    m.dos.fail_close("C:\\APP\\OUT.DAT");
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
    EXPECT_EQ(m.dos.output,
              "Copy DATA.PAK -> C:\\APP\\OUT.DAT ... \n    !!! Write error\n"
              "\n    Copy error DATA.PAK -> C:\\APP\\OUT.DAT\n");
  }
  {
    Machine m;  // an empty result writes nothing, so a full disk does not matter
    m.target("C:\\APP");
    m.dos.put_file("A:\\DATA.PAK", "\x80");
    m.dos.drive_volume('C').room = 0;
    EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::go_on);
  }
}

TEST(Scopy, ReadFailureIsNotAnEnd) {
  std::string packed;
  // Two-byte records, each a control 0 and one letter, fill exactly one read buffer, so the
  // failure falls between two records and not inside one.
  for (std::size_t i = 0; i < STREAM_BUFFER_SIZE; i += 2)
    packed += bytes({0, 'a' + static_cast<int>(i % 26)});
  packed += bytes({0, '!'});
  Machine m;
  m.target("C:\\APP");
  m.dos.put_file("A:\\DATA.PAK", packed);
  // The first buffer is read normally and the next read fails. Taken for the end of the file, this
  // would report a shortened copy as complete.
  m.dos.fail_read_after("A:\\DATA.PAK", static_cast<long>(STREAM_BUFFER_SIZE));
  EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT"), Outcome::stop);
  EXPECT_EQ(m.dos.output,
            "Copy DATA.PAK -> C:\\APP\\OUT.DAT ... \n    File <DATA.PAK> read error\n"
            "\n    Copy error DATA.PAK -> C:\\APP\\OUT.DAT\n");
  // What was unpacked before the failure has reached the file.
  std::string first_buffer;
  // Each pair of packed bytes unpacks to one, so half a buffer of output is expected, without the
  // "!" of the record behind it.
  for (std::size_t i = 0; i < STREAM_BUFFER_SIZE; i += 2)
    first_buffer.push_back(static_cast<char>('a' + i % 26));
  EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), first_buffer);
  EXPECT_EQ(m.dos.open_handles(), 0);
}

TEST(Scopy, FieldsAndTheirWidths) {
  // The strings have the greatest lengths allowed: 99 characters for the source, 19 for the
  // destination and 255 for the label. The rows that add one more character must be refused and
  // not cut.
  const std::string src99(99, 's');
  const std::string name19(19, 'n');
  const std::string label255(255, 'L');
  struct Row {
    std::string parameters;
    bool valid;
  };
  const Row rows[] = {
      {"", false},
      {"DISK1", false},
      {"DISK1 DATA.PAK", false},
      {"  DISK1\tDATA.PAK \t ", false},
      {label255 + "L DATA.PAK OUT.DAT", false},
      {"DISK1 " + src99 + "s OUT.DAT", false},
      {"DISK1 DATA.PAK " + name19 + "n", false},
      // "C:\APP\" and 92 characters make 99; one more is too long once expanded.
      {"DISK1 @" + std::string(93, 'p') + " OUT.DAT", false},
      {"DISK1 @" + std::string(92, 'p') + " OUT.DAT", true},
      {"DISK1 " + src99 + " OUT.DAT", true},
      {"DISK1 DATA.PAK " + name19, true},
      {"DISK1 DATA.PAK OUT.DAT and more words", true},
  };
  for (const Row& row : rows) {
    Machine m;
    m.target("C:\\APP");
    // A wrong disk: a refused line must not get as far as the prompt.
    m.dos.disk(0).volume_labels = {"OTHER"};
    const Outcome outcome = m.scopy(row.parameters);
    if (row.valid) {
      // No key is supplied, so a valid line stops at the prompt and ends as a user exit. That
      // tells it apart from a refused line without any file being needed.
      EXPECT_EQ(outcome, Outcome::exit_user) << row.parameters;
      EXPECT_EQ(m.dos.output, "\nInsert floppy disk \"DISK1\" and press Enter (Esc - exit)\n")
          << row.parameters;
    } else {
      EXPECT_EQ(outcome, Outcome::stop) << row.parameters;
      EXPECT_EQ(m.dos.output, "\n    Line 7 : command parametrs are not valid\n") << row.parameters;
    }
  }
  // The fourth word does not reach the destination name.
  Machine m;
  m.target("C:\\APP");
  m.dos.put_file("A:\\DATA.PAK", bytes({0, 'a'}));
  EXPECT_EQ(m.scopy("DISK1 DATA.PAK OUT.DAT EXTRA"), Outcome::go_on);
  EXPECT_EQ(m.dos.file("C:\\APP\\OUT.DAT"), "a");
}

TEST(Scopy, NoCurrentTargetMeansTheRootOfTheCurrentDrive) {
  // That root is the write-protected disk: the destination cannot be opened.
  Machine m;
  m.dos.put_file("A:\\DATA.PAK", bytes({0xFF, 'r'}));
  EXPECT_EQ(m.scopy("DISK1 @DATA.PAK OUT.DAT"), Outcome::stop);
  EXPECT_EQ(m.dos.output, "\n    Copy error \\DATA.PAK -> \\OUT.DAT\n");
  // The current drive is A, so "\OUT.DAT" would have been created there.
  EXPECT_FALSE(m.dos.file("A:\\OUT.DAT"));
}

TEST(Delete, RemovesFromTheCurrentTarget) {
  Machine m;
  m.target("C:\\APP");
  m.dos.put_file("C:\\APP\\SUB\\OLD.DAT", "x");
  m.dos.put_file("C:\\APP\\@KEEP", "y");
  // Only the first word names the file. It is found whatever its case, but the message shows it as
  // typed.
  EXPECT_EQ(m.del("sub\\old.dat second words"), Outcome::go_on);
  EXPECT_EQ(m.dos.output, "\n    Remove file <C:\\APP\\sub\\old.dat>\n");
  EXPECT_FALSE(m.dos.file("C:\\APP\\SUB\\OLD.DAT"));
  // Removing the only file in a directory leaves the directory in place.
  EXPECT_TRUE(m.dos.is_dir("C:\\APP\\SUB"));

  // Output accumulates over the commands of one machine, so it is cleared before the next exact
  // comparison.
  m.dos.output.clear();
  EXPECT_EQ(m.del("@KEEP"), Outcome::go_on) << "\"@\" is an ordinary character";
  EXPECT_EQ(m.dos.output, "\n    Remove file <C:\\APP\\@KEEP>\n");
  EXPECT_FALSE(m.dos.file("C:\\APP\\@KEEP"));
}

TEST(Delete, Failures) {
  struct Row {
    std::string parameters;
    const char* output;
  };
  const Row rows[] = {
      {"", "\n    Line 9 : command parametrs are not valid\n"},
      {" \t ", "\n    Line 9 : command parametrs are not valid\n"},
      {std::string(20, 'n'), "\n    Line 9 : command parametrs are not valid\n"},
      {"MISSING.DAT",
       "\n    Remove file <C:\\APP\\MISSING.DAT>\n\n    Line 9 : error of remove file "
       "<C:\\APP\\MISSING.DAT>\n"},
      {"SUB", "\n    Remove file <C:\\APP\\SUB>\n\n    Line 9 : error of remove file <C:\\APP\\SUB>\n"},
      {"NODIR\\X.DAT",
       "\n    Remove file <C:\\APP\\NODIR\\X.DAT>\n\n    Line 9 : error of remove file "
       "<C:\\APP\\NODIR\\X.DAT>\n"},
  };
  for (const Row& row : rows) {
    Machine m;
    m.target("C:\\APP");
    // The directory must exist for the "SUB" row to show that DELETE refuses a directory and does
    // not merely fail to find the name.
    m.dos.put_dir("C:\\APP\\SUB");
    EXPECT_EQ(m.del(row.parameters), Outcome::stop) << row.parameters;
    EXPECT_EQ(m.dos.output, row.output) << row.parameters;
    EXPECT_TRUE(m.dos.is_dir("C:\\APP\\SUB"));
  }
  Machine m;  // nineteen characters are allowed
  m.target("C:\\APP");
  const std::string name19(19, 'n');
  // An empty file is enough, as only the length of its name matters here.
  m.dos.put_file("C:\\APP\\" + name19, "");
  EXPECT_EQ(m.del(name19), Outcome::go_on);
}

TEST(Delete, NoCurrentTargetMeansTheRootOfTheCurrentDrive) {
  // That root is the write-protected disk: the file stays.
  Machine m;
  m.dos.put_file("A:\\OLD.DAT", "x");
  // Without a target the name becomes "\OLD.DAT" on the current drive A, and the failed removal
  // stops the installation.
  EXPECT_EQ(m.del("OLD.DAT"), Outcome::stop);
  EXPECT_EQ(m.dos.output, "\n    Remove file <\\OLD.DAT>\n\n    Line 9 : error of remove file <\\OLD.DAT>\n");
  EXPECT_EQ(m.dos.file("A:\\OLD.DAT"), "x");
}

}  // namespace
}  // namespace dosinst
