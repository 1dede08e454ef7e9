// Scripts and answers made at random from the script's own vocabulary: every
// run must end with one of the program's exit statuses, print only what
// fits, and leave no file open.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/command_table.h"
#include "engine/interpreter.h"
#include "support/memory_dos.h"
#include "support/test_run.h"

namespace dosinst {
namespace {

// The first words of lines: every keyword of the command table as it is
// and in small letters, and words that are no command.
std::vector<std::string> first_words() {
  std::vector<std::string> words = {"END", "#", "  ", "BOGUS"};
  for (const CommandEntry& entry : command_table()) {
    std::string lower = entry.keyword;
    // Only A to Z are changed; other characters of a keyword stay as they are.
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    words.push_back(entry.keyword);
    words.push_back(lower);
  }
  return words;
}
// pick() chooses by index, so a change in the order or number of entries here or in WORDS changes
// every script that the fixed seed gives.
const std::vector<std::string> COMMANDS = first_words();
// The words mix disk labels, variable names, "@" and "#" forms, paths on several drives, and files
// that exist on the disks. Others press on limits: a number too large for 64 bits, a negative one,
// printf-style directives, a lone tab, and words of 120 and 300 characters.
const std::vector<std::string> WORDS = {"DISK1",
                                        "disk2",
                                        "NOPE",
                                        "A",
                                        "a",
                                        "0",
                                        "-5",
                                        "99999999999999999999999",
                                        "APP",
                                        "@",
                                        "@APP",
                                        "@\\SUB",
                                        "#APP",
                                        "#",
                                        "C:\\APP",
                                        "C:\\NEW",
                                        "C:",
                                        "A:\\",
                                        "Q:\\X",
                                        "c:/app/x",
                                        "..\\..\\x",
                                        "F.TXT",
                                        "P.PAK",
                                        "S.TXT",
                                        "ravix.com",
                                        "%s",
                                        "%d%n%%",
                                        "\t",
                                        "END",
                                        std::string(120, 'w'),
                                        std::string(300, 'L')};

// The list must not be empty: size() - 1 would wrap around to the largest size_t and the index
// would run past the end. Both bounds of the distribution are inclusive.
std::string pick(std::mt19937& rng, const std::vector<std::string>& from) {
  return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
}

// Makes 0 to 12 lines, each a first word followed by 0 to 6 further words, so an empty script and
// lines with too few or too many parameters both occur.
std::string random_script(std::mt19937& rng) {
  std::string script;
  const int lines = std::uniform_int_distribution<int>(0, 12)(rng);
  for (int i = 0; i < lines; ++i) {
    script += pick(rng, COMMANDS);
    const int words = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int w = 0; w < words; ++w) script += " " + pick(rng, WORDS);
    // About one line in four ends in CR LF, so both line endings are mixed within one script.
    script += std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? "\r\n" : "\n";
  }
  return script;
}

std::string random_input(std::mt19937& rng) {
  // The space after \x1b ends the hex escape; without it the digits that follow would be read as
  // part of the same escape.
  const std::string keys = "yYnN\n\x1b 0123456789abcdefC:\\APP\r";
  std::string input;
  const int n = std::uniform_int_distribution<int>(0, 40)(rng);
  for (int i = 0; i < n; ++i)
    input += keys[std::uniform_int_distribution<std::size_t>(0, keys.size() - 1)(rng)];
  return input;
}

TEST(RandomScripts, EveryRunEndsCleanly) {
  // The fixed seed repeats the same rounds with the same standard library. All rounds share the
  // generator, so a single round cannot be replayed without the draws before it.
  std::mt19937 rng(20261222);
  for (int round = 0; round < 20000; ++round) {
    testing::TestRun<> t;
    const std::string script = random_script(rng);
    t.dos.put_file("A:\\INSTALL.TXT", script);
    t.dos.put_file("A:\\F.TXT", std::string(20000, 'f'));
    // A packed file that SCOPY can decode: control 2 copies the three bytes "xyz", and 0xFD
    // repeats "!" 257 - 253 = 4 times.
    t.dos.put_file("A:\\P.PAK", "\x02xyz\xfd!");
    t.dos.put_file("A:\\ravix.com", "driver");
    // A script that chains to itself runs for ever, as it would on DOS: the
    // chained script here holds no CONTINUE.
    t.dos.put_file("A:\\S.TXT", "DIR 0 APP\nCOPY DISK2 F.TXT A\nbogus\n");
    // The second disk gets the files of the first, after the last of them has been put there, so
    // commands naming either disk can find them.
    t.dos.disk(1).nodes = t.dos.disk(0).nodes;
    // From 0 to 1048576 bytes, so in some rounds there is less free space than the 20000 bytes of
    // F.TXT.
    t.dos.drive_volume('C').free = std::uniform_int_distribution<std::uint64_t>(0, 1u << 20)(rng);
    t.dos.input = random_input(rng);
    t.dos.set_env("APP", "c:\\app");
    t.run.first_argument = round % 2 ? "C:" : "";

    const int status = run_installation(t.run);
    EXPECT_TRUE(status == EXIT_COMPLETE || status == EXIT_USER || status == EXIT_STOPPED)
        << status << " for the script:\n"
        << script;
    EXPECT_EQ(t.dos.open_handles(), 0) << "for the script:\n" << script;
    // A script may try to define more variables than the table takes; the table must stay within
    // its limit.
    EXPECT_LE(t.run.vars.rows.size(), MAX_VARS);
    // Stops at the first bad round, whose script has just been printed, instead of adding output
    // from the rounds after it.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace dosinst
