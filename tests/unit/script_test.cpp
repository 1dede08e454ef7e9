// Loading scripts into the line table, and finding the command of a line.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "engine/at_defaults.h"
#include "engine/command_table.h"
#include "engine/script.h"
#include "engine/script_cursor.h"
#include "platform/streams/byte_stream.h"
#include "platform/streams/text_file.h"
#include "support/failing_new.h"
#include "support/memory_dos.h"

namespace dosinst {
namespace {

using testing::MemoryDos;

struct Loaded {
  bool loaded;
  std::vector<std::pair<long, std::string>> lines;
};

Loaded load(const std::string& bytes) {
  MemoryDos dos;
  dos.put_file("A:\\S.TXT", bytes);
  LineTable table;
  Loaded out{load_script(dos, "s.txt", table), {}};
  for (const auto& l : table.lines) out.lines.emplace_back(l.line_index, l.text);
  EXPECT_EQ(dos.open_handles(), 0) << "the script file is closed";
  return out;
}

using Lines = std::vector<std::pair<long, std::string>>;

TEST(LoadScript, LineRules) {
  struct Row {
    const char* what;
    std::string bytes;
    Lines lines;
  } rows[] = {
      {"empty file", "", {}},
      {"only blank and comment lines", "# a\n\n   \t\n#\n", {}},
      {"LF and CR LF give the same texts", "one\r\ntwo\nthree\r\n", {{0, "one"}, {1, "two"}, {2, "three"}}},
      {"a lone CR stays in the line", "a\rb\n", {{0, "a\rb"}}},
      {"last line without line feed", "x\nlast", {{0, "x"}, {1, "last"}}},
      {"comments count for numbers", "# 1\n# 2\nCOPY\n", {{2, "COPY"}}},
      {"only the first character makes a comment", "  # word\n", {{0, "  # word"}}},
      {"white space kept", "  SET x \t\n", {{0, "  SET x \t"}}},
      {"Ctrl-Z ends the file",
       "a\nb\x1a"
       "c\nd\n",
       {{0, "a"}, {1, "b"}}},
      {"CR before Ctrl-Z", "a\r\x1a", {{0, "a\r"}}},
      {"CR CR LF keeps one CR", "a\r\r\nb\n", {{0, "a\r"}, {1, "b"}}},
      {"CR CR CR LF keeps two", "a\r\r\r\n", {{0, "a\r\r"}}},
      {"CR CR before Ctrl-Z", "a\r\r\x1a", {{0, "a\r\r"}}},
      {"CR after a CR LF, then Ctrl-Z", "a\r\nb\r\r\x1a", {{0, "a"}, {1, "b\r\r"}}},
      {"a NUL ends the text, not the line", std::string("a\0b\n\0c\nd\n", 10), {{0, "a"}, {2, "d"}}},
  };
  for (const auto& r : rows) {
    const auto got = load(r.bytes);
    EXPECT_TRUE(got.loaded) << r.what;
    EXPECT_EQ(got.lines, r.lines) << r.what;
  }
}

TEST(LoadScript, LongLinesAreCutIntoPiecesThatCount) {
  const std::string a300(300, 'a');
  const std::string b256(256, 'b');
  const auto got = load(a300 + "\n" + b256 + "\nafter\n");
  const Lines want = {{0, std::string(256, 'a')}, {1, std::string(44, 'a')}, {2, b256}, {4, "after"}};
  EXPECT_EQ(got.lines, want);
}

// Lines that lie across the end of the stream's buffer, a CR LF split by it,
// and a piece cut at 256 characters there.
TEST(LoadScript, LinesAcrossTheEndOfABuffer) {
  const std::string line256(256, 'c');
  struct Row {
    const char* what;
    std::string tail;  // begins at STREAM_BUFFER_SIZE - 2
    Lines lines;
  } rows[] = {
      {"a line across the end", "abcdef\n", {{1, "abcdef"}}},
      {"CR LF split by the end", "a\r\nb\n", {{1, "a"}, {2, "b"}}},
      {"lone CR at the end", "a\rb\n", {{1, "a\rb"}}},
      {"a long line cut after the end", line256 + "de\n", {{1, line256}, {2, "de"}}},
  };
  // Comment lines fill the buffer up to two bytes before its end.
  std::string filler;
  long filler_lines = 0;
  for (; filler.size() + 2 + 100 <= STREAM_BUFFER_SIZE; ++filler_lines)
    filler += "#" + std::string(98, '-') + "\n";
  filler += "#" + std::string(STREAM_BUFFER_SIZE - 2 - filler.size() - 2, '-') + "\n";
  ++filler_lines;
  ASSERT_EQ(filler.size(), STREAM_BUFFER_SIZE - 2);
  for (const auto& r : rows) {
    const auto got = load(filler + r.tail);
    EXPECT_TRUE(got.loaded) << r.what;
    Lines want = r.lines;
    for (auto& line : want) line.first += filler_lines - 1;
    EXPECT_EQ(got.lines, want) << r.what;
  }
}

// Lines found in any order, across blocks and marks, with line indexes
// near and far from the one before (the edges of a one-byte header, of a
// byte of distance, and a whole index beyond 32 bits), and texts of every
// length; once with blocks of large pages expected to fill, once without.
TEST(LineList, LinesInAnyOrder) {
  for (const std::size_t expected : {std::size_t{0}, std::size_t{1} << 30}) {
    LineList list;
    list.expect(expected);
    const long count = 30000;
    std::vector<std::pair<long, std::string>> want;
    long index = -1;
    for (long i = 0; i < count; ++i) {
      // Distances of 61 to 64 and 253 to 256 among short ones.
      index += i == 1000     ? (long{1} << 40)
               : i % 7 == 0  ? 254 + i / 7 % 4
               : i % 11 == 0 ? 62 + i / 11 % 4
                             : 1 + i % 4;
      const std::string text = std::to_string(i) + std::string(static_cast<std::size_t>(i % 259), 'x');
      const std::string shown = text.substr(0, LineList::TEXT_MOST);
      list.add(shown.data(), shown.size(), index);
      want.emplace_back(index, shown);
      // Looked at while it grows: the next line is then taken from the end.
      if (i % 97 == 0) {
        ASSERT_EQ(list[static_cast<std::size_t>(i)].line_index, index);
      }
    }
    ASSERT_EQ(list.size(), static_cast<std::size_t>(count));
    const auto expect_line = [&](long i) {
      const ScriptLine line = list[static_cast<std::size_t>(i)];
      ASSERT_EQ(line.line_index, want[static_cast<std::size_t>(i)].first) << i;
      ASSERT_EQ(line.text, want[static_cast<std::size_t>(i)].second) << i;
    };
    for (long i = count - 1; i >= 0; --i) expect_line(i);
    for (long i = 0, j = 0; i < count; ++i, j = (j + 389) % count) expect_line(j);
    std::size_t n = 0;
    for (const ScriptLine& line : list) EXPECT_EQ(line.line_index, want[n++].first);
    EXPECT_EQ(n, want.size());
  }
}

TEST(LoadScript, AFailedGrowthIsALoadFailure) {
  MemoryDos dos;
  std::string bytes;
  // Records of 200 bytes: 327 fill the first block.
  for (int i = 0; i < 400; ++i) bytes += std::string(197, 'L') + "\n";
  dos.put_file("A:\\S.TXT", bytes);
  // Of the allocations of a block's size, the first is the first block,
  // the second the block after it.
  const std::pair<std::size_t, std::size_t> rows[] = {{1, 0}, {2, 327}};
  for (const auto& [failing, stored] : rows) {
    LineTable table;
    testing::fail_allocation(failing, LineList::BLOCK_SIZE);
    const bool loaded = load_script(dos, "S.TXT", table);
    testing::fail_allocation(0);
    EXPECT_FALSE(loaded) << failing;
    ASSERT_EQ(table.lines.size(), stored) << "the lines stored before the failure";
    for (const ScriptLine& line : table.lines) ASSERT_EQ(line.text, std::string(197, 'L'));
    EXPECT_EQ(dos.open_handles(), 0);
  }
}

// The lines lie in blocks: texts kept in earlier blocks stay where they
// are while later ones fill.
TEST(LoadScript, TextsOfManyBlocksStayIntact) {
  std::string bytes;
  const int count = 3 * static_cast<int>(LineList::BLOCK_SIZE / 200);
  for (int i = 0; i < count; ++i) bytes += std::to_string(i) + std::string(200, 'x') + "\n";
  const auto got = load(bytes);
  ASSERT_EQ(got.lines.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(got.lines[i].second, std::to_string(i) + std::string(200, 'x'));
}

// A script long enough that most of its lines lie in blocks of large
// pages.
TEST(LoadScript, ALongScriptInLargeBlocksStaysIntact) {
  const int count = 600000;
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += "L" + std::to_string(i) + "\n#\n";
  const auto got = load(bytes);
  ASSERT_TRUE(got.loaded);
  ASSERT_EQ(got.lines.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(got.lines[i].first, 2 * i);
    ASSERT_EQ(got.lines[i].second, "L" + std::to_string(i));
  }
}

// The lines of `bytes` read one character at a time with get(): pieces of
// at most 256 characters with their line feed, as the loader must find them.
Lines lines_by_characters(const std::string& bytes) {
  MemoryDos dos;
  dos.put_file("A:\\S.TXT", bytes);
  ByteStream file(dos);
  EXPECT_TRUE(file.open("S.TXT", OpenMode::read));
  TextReader text(file);
  Lines lines;
  std::string piece;
  long n = 0;
  const auto keep = [&] {
    std::string shown = piece.substr(0, piece.find('\0'));
    if (!shown.empty() && shown.back() == '\n') shown.pop_back();
    if (is_significant_line(shown.c_str())) lines.emplace_back(n, shown);
  };
  for (int c; (c = text.get()) >= 0;) {
    piece += static_cast<char>(c);
    if (c == '\n' || piece.size() == SCRIPT_LINE_MAX) {
      keep();
      piece.clear();
      ++n;
    }
  }
  if (!piece.empty()) keep();
  return lines;
}

// Random texts of line feeds, carriage returns, byte 26, NUL and letters,
// with lines about the length of a piece and across the buffer's end.
TEST(LoadScript, SameLinesAsReadCharacterByCharacter) {
  unsigned seed = 12345;
  const auto next = [&seed](unsigned range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const std::size_t size = round % 10 == 0 ? STREAM_BUFFER_SIZE + next(600) : next(3000);
    while (bytes.size() < size) {
      const unsigned kind = next(100);
      if (kind < 8) bytes += '\n';
      else if (kind < 12) bytes += "\r\n";
      else if (kind < 14) bytes += '\r';
      else if (kind < 15 && round % 3 == 0) bytes += '\x1a';
      else if (kind < 16) bytes += '\0';
      else if (kind < 18) bytes += std::string(250 + next(10), 'x');
      else bytes += static_cast<char>('a' + next(26));
    }
    ASSERT_EQ(load(bytes).lines, lines_by_characters(bytes)) << "round " << round;
  }
}

// Carriage returns at and around the edges of the 64-byte steps in which
// line ends are sought: a CR LF split by an edge ends its line, a lone CR
// there stays in its line, as does a CR in the last byte.
TEST(LoadScript, CarriageReturnsAtTheEdgesOfTheSearchSteps) {
  for (std::size_t at = 60; at < 133; ++at) {
    for (const std::string after : {"\n", "x\n", "\r\n", ""}) {
      const std::string bytes = "DRIVER\n" + std::string(at - 7, 'a') + "\r" + after + "SET\r\n";
      ASSERT_EQ(load(bytes).lines, lines_by_characters(bytes)) << "CR at " << at << ", then " << after.size();
    }
    const std::string last = std::string(at, 'b') + "\r";
    ASSERT_EQ(load(last).lines, lines_by_characters(last)) << "CR last, at " << at;
  }
}

TEST(LoadScript, LineNumbersDoNotWrap) {
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += "\n";
  const auto got = load(bytes + "X\n");
  ASSERT_EQ(got.lines.size(), 1u);
  EXPECT_EQ(got.lines[0].first + 1, 40001);
}

TEST(LoadScript, MissingOrUnreadableFile) {
  MemoryDos dos;
  LineTable table;
  EXPECT_FALSE(load_script(dos, "none.txt", table));
  dos.put_file("A:\\S.TXT", "x\n");
  dos.fail_open("A:\\S.TXT");
  EXPECT_FALSE(load_script(dos, "S.TXT", table));
  // A read that fails is no end of the script: the rest would be lost unseen.
  dos.drive_volume('A').fail_open.clear();
  dos.put_file("A:\\R.TXT", "SET 0 A C:\\A x\nCOPY DISK1 F\n");
  dos.fail_read_after("A:\\R.TXT", 4);
  EXPECT_FALSE(load_script(dos, "R.TXT", table));
}

TEST(ScriptCursor, RestartBeginsAtTheFirstLineAndAFailedLoadLeavesNothingToRun) {
  MemoryDos dos;
  dos.put_file("A:\\ONE.TXT", "# c\nA\nB\n");
  dos.put_file("A:\\TWO.TXT", "\n\nC\n");
  ScriptCursor cursor;
  ASSERT_TRUE(cursor.restart(dos, "one.txt"));
  ASSERT_NE(cursor.next_line(), nullptr);
  EXPECT_STREQ(cursor.current().text, "A");
  EXPECT_EQ(cursor.line_number(), 2);
  // A restart in the middle of a script: the next line is the new first one.
  ASSERT_TRUE(cursor.restart(dos, "two.txt"));
  const ScriptLine* line = cursor.next_line();
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(line->text, "C");
  EXPECT_EQ(cursor.line_number(), 3);
  EXPECT_EQ(cursor.next_line(), nullptr);
  EXPECT_EQ(cursor.line_number(), 3) << "the cursor stays on the last line";

  ASSERT_TRUE(cursor.restart(dos, "one.txt"));
  EXPECT_FALSE(cursor.restart(dos, "missing.txt"));
  EXPECT_EQ(cursor.next_line(), nullptr);
}

TEST(LookupCommand, Words) {
  struct Row {
    const char* line;
    const char* keyword;  // null: no command
    const char* parameters;
  } rows[] = {
      {"SET 1 A C:\\A Where?", "SET", "1 A C:\\A Where?"},
      {"set x", "SET", "x"},
      {"Copy D F", "COPY", "D F"},
      {"  \tXCOPY  F  ", "XCOPY", "F  "},
      {"SET_PATH", "SET_PATH", ""},
      {"SET_PATH   ", "SET_PATH", ""},
      {"driver A", "DRIVER", "A"},
      {"EXECUTE a b", "EXECUTE", "a b"},
      {"DELETE f", "DELETE", "f"},
      {"SCOPY a b c", "SCOPY", "a b c"},
      {"DIR 0 X", "DIR", "0 X"},
      {"continue A b", "CONTINUE", "A b"},
      {"RUN a b", "RUN", "a b"},
      {"SETX 1", nullptr, "1"},
      {"END", nullptr, ""},
      {"  # x", nullptr, "x"},
      {"s\xc3\xa9t", nullptr, ""},
  };
  for (const auto& r : rows) {
    std::string parameters = "stale";
    const CommandEntry* found = lookup_command(r.line, parameters);
    EXPECT_STREQ(found == nullptr ? nullptr : found->keyword, r.keyword) << r.line;
    EXPECT_EQ(parameters, r.parameters) << r.line;
    // A stored text, read a word at a time, finds the same.
    const std::string stored = r.line + std::string(LineList::TEXT_READABLE, '\0');
    const char* stored_parameters = nullptr;
    EXPECT_EQ(lookup_stored_command(stored.c_str(), stored_parameters), found) << r.line;
    EXPECT_STREQ(stored_parameters, r.parameters) << r.line;
  }
}

// The word-at-a-time look-up of the loaded lines, against the byte-wise
// one, on words of every length up to past a key with every kind of end.
TEST(LookupCommand, StoredLinesAsTheByteWiseWay) {
  MemoryDos dos;
  std::string bytes;
  for (const char* word :
       {"d", "DIR", "dir\x01x", "Run",
        "SET\x1f"
        "A",
        "sCopy", "DRIVER", "EXECUTE", "SET_PATH", "continue", "CONTINUEX", "SET_PATHS", "XCOPY\x7f",
        "\xe9"
        "x",
        "COPY"})
    for (const char* end : {"", " x", "\t\tx y", "\v", "\f"}) bytes += std::string(word) + end + "\n";
  dos.put_file("A:\\S.TXT", bytes);
  LineTable table;
  ASSERT_TRUE(load_script(dos, "S.TXT", table));
  ASSERT_EQ(table.lines.size(), 75u);
  for (const ScriptLine& line : table.lines) {
    const char* want = nullptr;
    const char* got = nullptr;
    EXPECT_EQ(lookup_stored_command(line.text, got), lookup_command(line.text, want)) << line.text;
    EXPECT_EQ(got, want) << line.text;
  }
}

// Each row is found by its keyword in any letter case, and by nothing longer
// or shorter: no keyword hides another.
TEST(CommandTable, EveryKeywordFindsItsOwnRow) {
  for (const CommandEntry& entry : command_table()) {
    const std::string keyword = entry.keyword;
    EXPECT_LE(keyword.size(), KEYWORD_MAX) << keyword;
    EXPECT_EQ(keyword.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_"), std::string::npos) << keyword;
    std::string lower = keyword;
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    std::string parameters;
    EXPECT_EQ(lookup_command(("  " + lower + "\tx y").c_str(), parameters), &entry) << keyword;
    EXPECT_EQ(parameters, "x y");
    EXPECT_EQ(lookup_command((keyword + "X").c_str(), parameters), nullptr) << keyword;
    EXPECT_EQ(lookup_command(keyword.substr(0, keyword.size() - 1).c_str(), parameters), nullptr) << keyword;
  }
}

// The fuzzer's dictionary holds each keyword, followed by a blank, and no
// other capital word that way.
TEST(CommandTable, TheFuzzDictionaryHoldsTheKeywords) {
  std::ifstream dict(DOSINST_SOURCE_DIR "/fuzz/interpreter.dict");
  ASSERT_TRUE(dict) << "fuzz/interpreter.dict";
  std::set<std::string> in_dict, in_table;
  for (std::string line; std::getline(dict, line);) {
    if (line.size() < 4 || line.front() != '"' || line.substr(line.size() - 2) != " \"") continue;
    const std::string word = line.substr(1, line.size() - 3);
    if (word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_") == std::string::npos) in_dict.insert(word);
  }
  for (const CommandEntry& entry : command_table()) in_table.insert(entry.keyword);
  EXPECT_EQ(in_dict, in_table);
}

}  // namespace
}  // namespace dosinst

namespace dosinst {
namespace {

TEST(AtDefaults, FoundOnlyInTheDefaultOfSetAndSetPath) {
  const struct {
    const char* script;
    bool uses;
  } rows[] = {
      {"SET 0 APP @ Where?\n", true},
      {"copy DISK1 A.TXT\nset_path 0 APP @\\BIN\n", true},
      {"SET 0 APP C:\\@ Where?\n", false},
      {"SET 0 @APP C:\\APP Where?\n", false},
      {"DIR 0 @\nEXECUTE DISK1 @SETUP.EXE\n", false},
      {"# SET 0 APP @\n", false},
  };
  for (const auto& row : rows) {
    testing::MemoryDos dos;
    dos.put_file("A:\\INSTALL.TXT", row.script);
    LineTable table;
    ASSERT_TRUE(load_script(dos, "install.txt", table));
    EXPECT_EQ(uses_at_defaults(table), row.uses) << row.script;
  }
}

}  // namespace
}  // namespace dosinst
