// The copy engine, COPY, XCOPY and DRIVER on the in-memory machine: what a
// host cannot stage on demand (short writes, failing reads and closes) and
// how the engine moves its blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "display/driver.h"
#include "engine/interpreter.h"
#include "support/memory_dos.h"
#include "support/test_run.h"
#include "transfer/copy.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

// Records every read the engine makes; with `transfer_limit` set, it also
// transfers as a host's kernel would, through reads and writes of its own,
// until `transfer_limit` bytes have gone that way, and then says it cannot;
// each call moves `transfer_piece` bytes at most.
class CountingDos : public MemoryDos {
 public:
  // One engine read: the size it asked for and what came back, which can be less than asked, zero
  // at the end, or negative on failure.
  struct Read {
    std::size_t asked;
    long got;
  };
  std::vector<Read> reads;
  // Empty and zero both make the first transfer refuse, so a plain machine copies by reads and
  // writes alone. The limit counts bytes over the machine's whole life, not per file.
  std::optional<std::size_t> transfer_limit;
  std::size_t transfer_piece = SIZE_MAX;
  std::size_t transferred = 0;
  int transfers = 0;
  // Recorded after the real read, so failed and empty reads are listed too. The transfer below
  // calls the base class directly and so stays out of this list, which leaves `reads` as the
  // engine's own reads.
  long read_file(int handle, void* buffer, std::size_t count) override {
    const long got = MemoryDos::read_file(handle, buffer, count);
    reads.push_back({count, got});
    return got;
  }
  // Refused calls are counted in `transfers` as well, since the count is raised before the limit
  // is looked at. A result of 0 means that the source is at its end, which differs from
  // TRANSFER_NONE, where the engine has to carry on by itself.
  long transfer(int source, int dest, std::size_t count) override {
    ++transfers;
    if (!transfer_limit || transferred >= *transfer_limit) return TRANSFER_NONE;
    // With a limit of 16384 the first call moves at most 16384 bytes; once they have gone, the
    // check above refuses the next call.
    std::string chunk(std::min({count, *transfer_limit - transferred, transfer_piece}), '\0');
    const long got = MemoryDos::read_file(source, chunk.data(), chunk.size());
    // A read failure is passed on as a refusal, not as an error of its own, so the engine's next
    // read meets the same failure and reports it.
    if (got < 0) return TRANSFER_NONE;
    if (MemoryDos::write_file(dest, chunk.data(), static_cast<std::size_t>(got)) != got) return TRANSFER_NONE;
    transferred += static_cast<std::size_t>(got);
    return got;
  }
};

// What every run of a script prints first. run_script checks it once and cuts it off, so the
// tests' expected texts start after it.
const std::string MONITOR_LINE = "\n  Monitor: Color VGA                  \n\n";

// Each test, or each row of a table, builds a fresh one, because files, output, counters and
// staged failures would otherwise carry over.
struct Machine : testing::TestRun<CountingDos> {
  // Runs `script` as install.txt; the output after the monitor line.
  std::string run_script(const std::string& script, int expected_status) {
    dos.put_file("A:\\INSTALL.TXT", script);
    // These checks are EXPECT and not ASSERT, as gtest's ASSERT macros return without a value and
    // cannot stand in a function that returns a string.
    EXPECT_EQ(run_installation(run), expected_status);
    EXPECT_EQ(dos.output.compare(0, MONITOR_LINE.size(), MONITOR_LINE), 0) << dos.output;
    EXPECT_EQ(dos.open_handles(), 0) << "nothing is left open";
    // The smaller length keeps substr from throwing when the run printed less than the monitor
    // line.
    return dos.output.substr(std::min(MONITOR_LINE.size(), dos.output.size()));
  }
};

// Test data in which blocks differ from each other. The factor 131 alone would repeat every 256
// bytes; the i / 251 term shifts the pattern. With seed 1, byte 0 is 7 and byte 16384 is 7 + 65 =
// 72, so a block written twice or out of place shows up.
std::string bytes(std::size_t size, unsigned seed = 1) {
  std::string data(size, '\0');
  for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
  return data;
}

// Printed when a script runs to its end, which also happens after an unknown command. The spelling
// is part of the expected output.
const char COMPLETE[] = "\n\n\n       Instalation complete\n";

TEST(CopyFile, WholeBlocksAndNoReadAfterAShortOne) {
  // The copy stops at a read that returns less than a block of 16384. For 16385 bytes that is the
  // second read, with 1 byte; for 32768 it is a third read, with 0; for 100000 it is the seventh,
  // with 100000 - 6 * 16384 = 1696.
  struct Row {
    std::size_t size;
    std::size_t reads;  // a whole multiple of the block ends with one read that returns 0
  } rows[] = {{0, 1}, {1, 1}, {16383, 1}, {16384, 2}, {16385, 2}, {32768, 3}, {100000, 7}};
  for (const auto& r : rows) {
    Machine m;
    const std::string data = bytes(r.size);
    m.dos.put_file("A:\\F.BIN", data);
    // The old file is 40000 bytes longer and has other content, so a destination that was not cut
    // to zero would keep a visible tail.
    m.dos.put_file("C:\\APP\\F.BIN", bytes(r.size + 40000, 2));
    ASSERT_TRUE(copy_file(m.dos, m.run.copy, "F.BIN", "C:\\APP", "F.BIN", CopyMode::COPY_CREATE, true))
        << r.size;
    EXPECT_EQ(m.dos.file("C:\\APP\\F.BIN"), data) << r.size << ": exactly the source, no older tail";
    ASSERT_EQ(m.dos.reads.size(), r.reads) << r.size;
    for (const auto& read : m.dos.reads) EXPECT_EQ(read.asked, IO_BUFFER_SIZE);
    EXPECT_EQ(m.dos.output, "Copy F.BIN -> C:\\APP\\F.BIN ... complete\n");
    EXPECT_EQ(m.dos.open_handles(), 0);
    // -1 says that no destination is open. The last argument of copy_file was true, which closes
    // the file after this copy; false would leave it open for a further part.
    EXPECT_EQ(m.run.copy.dest_handle, -1);
  }
}

// The rows pin the order of the opens. The destination comes first, so a missing source leaves a
// new empty file behind, and if both fail just the write error is printed. An existing destination
// is cut only once the source is open, so its content survives a missing source. Appending does
// not create a file.
TEST(CopyFile, OpenOrderAndWhatEachFailureLeaves) {
  struct Row {
    const char* what;
    bool source;
    const char* dest_before;  // null: no file
    CopyMode mode;
    const char* dest_dir;
    const char* output;
    const char* dest_after;  // null: no file
    bool result;
  } rows[] = {
      {"create over an existing file", true, "old and longer", CopyMode::COPY_CREATE, "C:\\APP",
       "Copy S -> C:\\APP\\S ... complete\n", "new", true},
      {"append to an existing file", true, "old ", CopyMode::COPY_APPEND, "C:\\APP",
       "Copy S -> C:\\APP\\S ... complete\n", "old new", true},
      {"append to a missing file", true, nullptr, CopyMode::COPY_APPEND, "C:\\APP",
       "\n    File <C:\\APP\\S> open error (write)\n", nullptr, false},
      {"missing source, new destination", false, nullptr, CopyMode::COPY_CREATE, "C:\\APP",
       "\n    File <S> open error (read)\n", "", false},
      {"missing source, existing destination", false, "kept", CopyMode::COPY_CREATE, "C:\\APP",
       "\n    File <S> open error (read)\n", "kept", false},
      {"missing source, append", false, "kept", CopyMode::COPY_APPEND, "C:\\APP",
       "\n    File <S> open error (read)\n", "kept", false},
      {"both opens fail: only the write error", false, nullptr, CopyMode::COPY_CREATE, "C:\\NODIR",
       "\n    File <C:\\NODIR\\S> open error (write)\n", nullptr, false},
  };
  for (const auto& r : rows) {
    Machine m;
    if (r.source) m.dos.put_file("A:\\S", "new");
    if (r.dest_before) m.dos.put_file("C:\\APP\\S", r.dest_before);
    const bool result = copy_file(m.dos, m.run.copy, "S", r.dest_dir, "S", r.mode, true);
    EXPECT_EQ(result, r.result) << r.what;
    EXPECT_EQ(m.dos.output, r.output) << r.what;
    // The look is at C:\APP even in the row that copies to C:\NODIR, where it checks that nothing
    // was created there instead.
    const auto after = m.dos.file("C:\\APP\\S");
    if (r.dest_after) EXPECT_EQ(after, std::string(r.dest_after)) << r.what;
    else EXPECT_FALSE(after) << r.what;
    EXPECT_EQ(m.dos.open_handles(), 0) << r.what;
  }
}

// Each way a copy can lose data must give an error, leave the bytes that were already written, and
// close both files. The 40000 bytes make two full blocks and one of 7232.
TEST(CopyFile, DataThatDoesNotReachTheDisk) {
  const std::string data = bytes(40000);
  const std::string write_error =
      "Copy APP.EXE -> C:\\APP\\APP.EXE ... \n    !!! Write error\n"
      "\n    Copy error APP.EXE -> C:\\APP\\APP.EXE\n";
  struct Row {
    const char* what;
    std::optional<std::uint64_t> room;
    long fail_read_after;  // -1: reads do not fail
    bool fail_close;
    std::string output;
    // Length of the part of the source that ends up in the destination. With room for 20000 bytes,
    // the first block of 16384 fits whole and 3616 bytes of the second follow. A failing close
    // keeps all 40000 and is still an error.
    std::size_t kept;
  } rows[] = {
      {"disk full in the second block", 20000, -1, false, write_error, 20000},
      {"disk full from the start", 0, -1, false, write_error, 0},
      {"disk full right after the last byte is fine", 40000, -1, false,
       "Copy APP.EXE -> C:\\APP\\APP.EXE ... complete\n", 40000},
      {"failing read in the middle", std::nullopt, 16384, false,
       "Copy APP.EXE -> C:\\APP\\APP.EXE ... \n    File <APP.EXE> read error\n"
       "\n    Copy error APP.EXE -> C:\\APP\\APP.EXE\n",
       16384},
      {"failing read at once", std::nullopt, 0, false,
       "Copy APP.EXE -> C:\\APP\\APP.EXE ... \n    File <APP.EXE> read error\n"
       "\n    Copy error APP.EXE -> C:\\APP\\APP.EXE\n",
       0},
      {"failing close of the destination", std::nullopt, -1, true, write_error, 40000},
  };
  // The machine's transfer off, refusing at once, and stopping after a
  // block: the blocks take over from where it stopped and meet the failure.
  const std::optional<std::size_t> limits[] = {std::nullopt, 0, 16384};
  // Every row must give the same output and the same file for each limit, so a user cannot tell
  // which way the bytes went.
  for (const auto& limit : limits)
    for (const auto& r : rows) {
      Machine m;
      m.dos.transfer_limit = limit;
      m.define("APP", "C:\\APP");
      m.dos.put_file("A:\\APP.EXE", data);
      // The room is limited on drive C: alone; the source on A: is unaffected.
      m.dos.drive_volume('C').room = r.room;
      if (r.fail_read_after >= 0) m.dos.fail_read_after("A:\\APP.EXE", r.fail_read_after);
      if (r.fail_close) m.dos.fail_close("C:\\APP\\APP.EXE");
      // The expected outcome follows from the expected text: any output other than the plain
      // success line has to stop the script.
      const bool fails = r.output != "Copy APP.EXE -> C:\\APP\\APP.EXE ... complete\n";
      EXPECT_EQ(m.command("COPY", "DISK1 APP.EXE", 4), fails ? Outcome::stop : Outcome::go_on) << r.what;
      EXPECT_EQ(m.dos.output, r.output) << r.what;
      EXPECT_EQ(m.dos.file("C:\\APP\\APP.EXE"), data.substr(0, r.kept))
          << r.what << ": what was written stays";
      EXPECT_EQ(m.dos.open_handles(), 0) << r.what;
    }
}

// Here the machine moves everything, and the counts show how the engine knows it is done. A full
// chunk does not prove the end, so TRANSFER_CHUNK bytes need a second call, which returns 0. With
// pieces of 4096, 100000 bytes take 24 full moves and one of 1696, and no 26th call follows
// because the size is reached.
TEST(CopyFile, ByTheMachinesTransfer) {
  struct Row {
    std::size_t size;
    std::size_t piece;  // the most one transfer moves
    int transfers;
    std::size_t reads;  // the engine's own, after the transfer
  } rows[] = {
      {0, SIZE_MAX, 1, 1},  // an end at the first transfer is confirmed by a read
      {1, SIZE_MAX, 1, 0},  // a short move that reaches the size is the last
      {TRANSFER_CHUNK, SIZE_MAX, 2, 0},
      {TRANSFER_CHUNK + 5, SIZE_MAX, 2, 0},
      {100000, 4096, 25, 0},  // short moves before the end go on
  };
  for (const auto& r : rows) {
    Machine m;
    m.dos.transfer_limit = SIZE_MAX;
    m.dos.transfer_piece = r.piece;
    const std::string data = bytes(r.size);
    m.dos.put_file("A:\\F.BIN", data);
    m.dos.put_file("C:\\APP\\F.BIN", bytes(r.size + 40000, 2));
    ASSERT_TRUE(copy_file(m.dos, m.run.copy, "F.BIN", "C:\\APP", "F.BIN", CopyMode::COPY_CREATE, true));
    EXPECT_EQ(m.dos.file("C:\\APP\\F.BIN"), data) << r.size;
    // All bytes went through the transfer, so the engine's own reads did not fill in for it.
    EXPECT_EQ(m.dos.transferred, r.size);
    EXPECT_EQ(m.dos.transfers, r.transfers) << r.size;
    EXPECT_EQ(m.dos.reads.size(), r.reads) << r.size;
    EXPECT_EQ(m.dos.output, "Copy F.BIN -> C:\\APP\\F.BIN ... complete\n");
    EXPECT_EQ(m.dos.open_handles(), 0);
  }
  // Appending and an XCOPY block's joined parts go on at the destination's end.
  Machine m;
  m.dos.transfer_limit = SIZE_MAX;
  m.dos.put_file("A:\\P1", "one ");
  m.dos.put_file("A:\\P2", "two");
  m.dos.put_file("C:\\APP\\J", "old ");
  // The false keeps J open after this part. The next call depends on that, as it gives no name of
  // its own.
  ASSERT_TRUE(copy_file(m.dos, m.run.copy, "P1", "C:\\APP", "J", CopyMode::COPY_APPEND, false));
  // An empty name continues the destination left open by the previous call. COPY_CREATE has no
  // effect on it: the old text and the first part stay. The true closes it.
  ASSERT_TRUE(copy_file(m.dos, m.run.copy, "P2", "C:\\APP", "", CopyMode::COPY_CREATE, true));
  EXPECT_EQ(m.dos.file("C:\\APP\\J"), std::string("old one two"));
  EXPECT_EQ(m.dos.output, "Copy P1 -> C:\\APP\\J ... complete\nCopy P2 -> append ... complete\n");
  EXPECT_EQ(m.dos.open_handles(), 0);
}

// Opening the file for writing must fail before anything is cut, or the source would be emptied.
// The second row shows that this holds for another letter case and for appending.
TEST(CopyFile, SourceThatIsTheDestinationIsNeverCut) {
  // Before any variable the target is the root of the current drive: the disk.
  struct Row {
    const char* parameters;
    const char* name;
  } rows[] = {{"DISK1 README", "README"}, {"DISK1 readme a", "readme"}};
  for (const auto& r : rows) {
    Machine m;
    m.dos.put_file("A:\\README", "the disk's own file");
    EXPECT_EQ(m.command("COPY", r.parameters, 2), Outcome::stop) << r.parameters;
    // The message repeats the name as the script wrote it, so the lower-case row expects a
    // lower-case path.
    const std::string name = r.name;
    EXPECT_EQ(m.dos.output, "\n    File <\\" + name + "> open error (write)\n\n    Copy error " + name +
                                " -> \\" + name + "\n")
        << r.parameters;
    EXPECT_EQ(m.dos.file("A:\\README"), "the disk's own file") << r.parameters;
    EXPECT_EQ(m.dos.open_handles(), 0);
  }
}

// The name may have 99 characters and not 100. A third word must be a single A in either case, and
// words after it are ignored.
TEST(Copy, FieldsAndWordCounts) {
  struct Row {
    std::string parameters;
    bool accepted;
  } rows[] = {
      {"DISK1 F", true},
      {"DISK1 F a", true},
      {"DISK1 F A ignored words", true},
      {"DISK1", false},
      {"", false},
      {"DISK1 F B", false},
      {"DISK1 F AA", false},
      {"DISK1 " + std::string(99, 'f'), true},
      {"DISK1 " + std::string(100, 'f'), false},
  };
  for (const auto& r : rows) {
    Machine m;
    m.define("APP", "C:\\APP");
    m.dos.input = "\x1b";  // a disk prompt would end the program
    // Makes the accepted rows that name F end in an open error, so they stop as well. The outcome
    // is thus the same for accepted and refused rows, and the output is what tells them apart.
    m.dos.fail_open("A:\\F");
    const Outcome outcome = m.command("COPY", r.parameters, 6);
    if (r.accepted) {
      EXPECT_EQ(outcome, Outcome::stop) << r.parameters;
      // The odd spelling is that of the program's message. Searching for another spelling would
      // find nothing and let this check pass for refused rows too.
      EXPECT_EQ(m.dos.output.find("parametrs"), std::string::npos) << r.parameters;
    } else {
      EXPECT_EQ(outcome, Outcome::stop) << r.parameters;
      EXPECT_EQ(m.dos.output, "\n    Line 6 : command parametrs are not valid\n") << r.parameters;
    }
  }
}

TEST(Copy, DestinationPathOverTwoHundredIsRefusedBeforeTheDisk) {
  // 193 characters, one backslash and a name of 6 make exactly 200, which is accepted; a name of 7
  // makes 201.
  const std::string dir = "C:\\" + std::string(190, 'd');  // 193 characters
  for (std::size_t name_length : {6u, 7u}) {
    Machine m;
    m.define("LONG", dir.c_str());
    m.dos.input = "\x1b";
    // The disk in the drive has another name, so the accepted row gets as far as the prompt, where
    // Esc ends the program. The refused row must print its error without a prompt, which proves
    // the order of the checks.
    const std::string parameters = "WRONGDISK " + std::string(name_length, 'n');
    EXPECT_EQ(m.command("COPY", parameters, 3), name_length == 6 ? Outcome::exit_user : Outcome::stop);
    if (name_length == 7) EXPECT_EQ(m.dos.output, "\n    Line 3 : command parametrs are not valid\n");
    else EXPECT_EQ(m.dos.output, "\nInsert floppy disk \"WRONGDISK\" and press Enter (Esc - exit)\n");
  }
}

// A block keeps one destination open over several lines, so each way out of it has to close that
// file. run_script checks this for every row, along with the exit status: 2 for an error, 1 for
// Esc.
TEST(Xcopy, FailuresInsideABlock) {
  const std::string parts = "XCOPY D.DAT\nDISK1 P1\nDISK1 P2\nDISK1 P3\nEND\n";
  struct Row {
    const char* what;
    const char* staged;  // "read", "close", "self", "disk"
    int status;
    std::string output;
    std::string kept;
  } rows[] = {
      {"a failing read in the second part", "read", 2,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\nCopy P2 -> append ... \n    File <P2> read error\n"
       "\n    Copy error P2 -> C:\\APP\\D.DAT\n",
       std::string(16384, '1') + std::string(16384, '2')},
      {"a failing close at END names the last part", "close", 2,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\nCopy P2 -> append ... complete\nCopy P3 -> append ... "
       "complete\n"
       "\n    !!! Write error\n\n    Copy error P3 -> C:\\APP\\D.DAT\n",
       std::string(16384, '1') + std::string(40000, '2') + "3"},
      {"Esc at a part's disk prompt", "disk", 1,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\n\nInsert floppy disk \"DISK2\" and press Enter (Esc - "
       "exit)\n",
       std::string(16384, '1')},
  };
  for (const auto& r : rows) {
    Machine m;
    m.dos.put_file("A:\\P1", std::string(16384, '1'));
    m.dos.put_file("A:\\P2", std::string(40000, '2'));
    m.dos.put_file("A:\\P3", "3");
    std::string script = "DIR 0 APP\n" + parts;
    m.dos.set_env("APP", "C:\\APP");
    // The failure point is one byte short of P2's second block: the first 16384 bytes are read and
    // written, and the second read fails whole. That is why the kept file has one block of each
    // part.
    if (std::strcmp(r.staged, "read") == 0) m.dos.fail_read_after("A:\\P2", 2 * 16384 - 1);
    // The file stays open until END, so this failure appears after all three parts have reported
    // success.
    if (std::strcmp(r.staged, "close") == 0) m.dos.fail_close("C:\\APP\\D.DAT");
    if (std::strcmp(r.staged, "disk") == 0) {
      script = "DIR 0 APP\nXCOPY D.DAT\nDISK1 P1\nDISK2 P2\nEND\n";
      m.dos.input = "\x1b";
    }
    EXPECT_EQ(m.run_script(script, r.status), r.output) << r.what;
    EXPECT_EQ(m.dos.file("C:\\APP\\D.DAT"), r.kept) << r.what;
  }
}

TEST(Xcopy, PartWhoseSourceIsTheOpenDestination) {
  // A part names the block's destination itself, by its path on drive C:.
  Machine m;
  m.dos.set_env("APP", "C:\\APP");
  m.dos.put_file("A:\\P1", "part one");
  // The part spells the path in lower case, so the match with the open D.DAT must ignore case. The
  // status is 2, and the first part has to remain as written.
  EXPECT_EQ(m.run_script("DIR 0 APP\nXCOPY D.DAT\nDISK1 P1\nDISK1 C:\\APP\\d.dat\nEND\n", 2),
            "Copy P1 -> C:\\APP\\D.DAT ... complete\n\n    File <C:\\APP\\D.DAT> open error (write)\n"
            "\n    Copy error C:\\APP\\d.dat -> C:\\APP\\D.DAT\n");
  EXPECT_EQ(m.dos.file("C:\\APP\\D.DAT"), "part one");
}

// Without a DIR line the target is the root of the current drive, which is the floppy itself. The
// open for writing fails and must leave no D.DAT there.
TEST(Xcopy, NoCurrentTargetMeansTheWriteProtectedRootOfTheDisk) {
  Machine m;
  m.dos.put_file("A:\\P1", "part one");
  EXPECT_EQ(m.run_script("XCOPY D.DAT\nDISK1 P1\nEND\n", 2),
            "\n    File <\\D.DAT> open error (write)\n\n    Copy error P1 -> \\D.DAT\n");
  EXPECT_FALSE(m.dos.file("A:\\D.DAT"));
}

// The line numbers in the errors count comments and blank lines. A block without END is reported
// at its XCOPY line, while a bad line inside it is reported at its own.
TEST(Xcopy, BlockLines) {
  struct Row {
    const char* what;
    std::string script;
    int status;
    std::string output;
    // Empty means that D.DAT must not exist, as when the script stops before the first part is
    // copied. Parts copied before an error stay in the file.
    std::optional<std::string> joined;
  } rows[] = {
      {"a block that reaches the end of the script", "DIR 0 APP\n# c\nXCOPY D.DAT\nDISK1 P1\n\nDISK1 P2\n", 2,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\nCopy P2 -> append ... complete\n"
       "\n    Line 3 : command parametrs are not valid\n",
       "onetwo"},
      {"the script ends right after XCOPY", "DIR 0 APP\nXCOPY D.DAT\n", 2,
       "\n    Line 2 : command parametrs are not valid\n", std::nullopt},
      {"a one-word line other than END", "DIR 0 APP\nXCOPY D.DAT\nDISK1 P1\n\nENDE\nEND\n", 2,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\n\n    Line 5 : command parametrs are not valid\n", "one"},
      {"END with a second word is a part on disk END", "DIR 0 APP\nXCOPY D.DAT\nEND P1\nEND\n", 1,
       "\nInsert floppy disk \"END\" and press Enter (Esc - exit)\n", std::nullopt},
      {"third words are ignored, End in mixed case, the loop goes on after it",
       "DIR 0 APP\nXCOPY D.DAT\n  DISK1 P1 extra\nDISK1 P2 more words\n  End  \nNOSUCH\n", 0,
       "Copy P1 -> C:\\APP\\D.DAT ... complete\nCopy P2 -> append ... complete\n\n    Line 6 : undefinite "
       "command\n" +
           std::string(COMPLETE),
       "onetwo"},
      {"XCOPY without its name", "XCOPY\nEND\n", 2, "\n    Line 1 : command parametrs are not valid\n",
       std::nullopt},
      {"two names", "XCOPY A B\nEND\n", 2, "\n    Line 1 : command parametrs are not valid\n", std::nullopt},
      {"a name of 20 characters", "XCOPY " + std::string(20, 'x') + "\nEND\n", 2,
       "\n    Line 1 : command parametrs are not valid\n", std::nullopt},
  };
  for (const auto& r : rows) {
    Machine m;
    m.dos.set_env("APP", "C:\\APP");
    m.dos.put_file("A:\\P1", "one");
    m.dos.put_file("A:\\P2", "two");
    EXPECT_EQ(m.run_script(r.script, r.status), r.output) << r.what;
    EXPECT_EQ(m.dos.file("C:\\APP\\D.DAT"), r.joined) << r.what;
  }
}

TEST(Driver, LongInstallDirectoryIsAFailedCopy) {
  Machine m;
  // The directory alone has 203 characters, over the 200 that COPY allows. DRIVER does not refuse
  // this as a bad parameter: it shows up as a destination that cannot be opened.
  const std::string dir = "C:\\" + std::string(200, 'd');
  m.define("LONG", dir.c_str(), VarKind::KIND_SET);
  m.dos.put_file("A:\\ravix.com", "driver");
  m.run.display.monitor_index = 1;
  EXPECT_EQ(m.command("DRIVER", "DISK1", 5), Outcome::exit_user);
  EXPECT_EQ(m.dos.output, "\n    File <" + dir +
                              "\\ravix.com> open error (write)\n\n    Copy error ravix.com -> " + dir +
                              "\\ravix.com\n");
  // The flag is set even though the copy failed.
  EXPECT_TRUE(m.run.display.driver_installed);
}

}  // namespace
}  // namespace dosinst
