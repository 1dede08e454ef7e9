// The command line: the option table read by getopt_long.
#include "cli.h"

#include <getopt.h>
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace dosinst {
namespace {

// Each test passes words to parse and looks at the resulting command line or error text. The
// option table is the common reference: the help text is compared with it, and the check's
// refusals are worked out from it row by row. What one call to parse leaves behind in getopt must
// not reach the next, as many run in one process.
struct Parsed {
  bool ok = false;
  CommandLine line;
  std::string error;
};

Parsed parse(std::vector<std::string> words, Tool tool = Tool::dosinst) {
  // The parser expects the program's name in the first place, as main gets it, so the name is put
  // in before any pointer is taken; a later insertion could move the strings.
  words.insert(words.begin(), "dosinst");
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  // The closing null is not counted in the argc passed on, which is the number of words.
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.ok =
      parse_command_line(static_cast<int>(words.size()), argv.data(), tool, parsed.line, parsed.error);
  return parsed;
}

// The option names at the start of the help's option lines ("  -d, --drive
// L:=DIR ..." or "      --env ...").
std::set<std::string> help_option_names() {
  std::set<std::string> names;
  std::istringstream text(USAGE_TEXT);
  for (std::string line; std::getline(text, line);) {
    const auto dashes = line.find("--");
    if (!line.starts_with("  -") && !line.starts_with("      --")) continue;
    // A "--" further along belongs to the description and names no option of its own.
    if (dashes == std::string::npos || dashes > 10) continue;
    const auto end = line.find_first_of(" =", dashes);
    // For "  -d, --drive L:=DIR" the dashes are at 6 and the space after the name at 13, so five
    // characters from 8 on are taken: drive. When nothing follows the name, substr stops at the
    // end of the line.
    names.insert(line.substr(dashes + 2, end - dashes - 2));
  }
  return names;
}

TEST(CommandLine, TheHelpListsExactlyTheOptionsOfARun) {
  std::set<std::string> table;
  for (const OptionSpec& option : option_table())
    if (option.use != OptionUse::check) table.insert(option.name);
  // Comparing whole sets finds both an option the help leaves out and one it lists that a run does
  // not have.
  EXPECT_EQ(help_option_names(), table);
  // Each short name the help shows belongs to its long name in the table.
  for (const OptionSpec& option : option_table()) {
    if (option.short_name == 0) continue;
    // The space at the end keeps a name from matching a longer one that begins with it, as --disk
    // does --disk-drive.
    const std::string shown = std::string("  -") + option.short_name + ", --" + option.name + " ";
    EXPECT_NE(std::string(USAGE_TEXT).find(shown), std::string::npos) << shown;
  }
}

TEST(CommandLine, TheCheckRefusesEveryRunOptionOfTheTable) {
  int refused = 0;
  for (const OptionSpec& option : option_table()) {
    std::vector<std::string> words{std::string("--") + option.name};
    // Without a value such an option would fail for lack of one, and the refusal would not be
    // tested. Options with an optional value go without.
    if (option.argument == required_argument) words.push_back("x");
    const Parsed parsed = parse(words, Tool::check);
    if (option.use == OptionUse::run) {
      ++refused;
      EXPECT_FALSE(parsed.ok) << option.name;
      EXPECT_EQ(parsed.error,
                std::string("option '--") + option.name + "' is for a run; the check runs nothing");
    } else {
      // These options may still fail, as x is not a good value for every one, so only the wording
      // of the refusal is ruled out.
      EXPECT_EQ(parsed.error.find("is for a run"), std::string::npos) << option.name;
    }
  }
  // Had no row been marked for a run, the loop would have passed without testing anything.
  EXPECT_GT(refused, 0);
}

TEST(CommandLine, AbbreviationsThatNameOneOption) {
  // Shortened names are tried with the value as the next word and after an equals sign; in
  // --dri=C:=c only the first equals sign ends the name.
  const Parsed parsed = parse({"--vid", "mda", "--unat", "--dri=C:=c", "--disk-d", "B:", "--answ", "a.txt"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.line.video, "mda");
  EXPECT_TRUE(parsed.line.unattended);
  ASSERT_EQ(parsed.line.drives.size(), 1u);
  EXPECT_EQ(parsed.line.drives[0].second, "c");
  EXPECT_EQ(parsed.line.disk_drive, 'B');
  EXPECT_EQ(parsed.line.answers_file, "a.txt");
  // An exact name wins over the longer names it begins.
  EXPECT_TRUE(parse({"--disk", "d"}).ok);
}

// --undo takes its file as its value or as the next word; alone it lists
// the recorded installations.
TEST(CommandLine, UndoWithAndWithoutAFile) {
  for (const auto& words : {std::vector<std::string>{"--undo", "a.log"}, {"--undo=a.log"}}) {
    const Parsed parsed = parse(words);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_TRUE(parsed.line.undo);
    EXPECT_EQ(parsed.line.undo_file, "a.log");
    // The word after --undo was taken as its value and must not be counted as an operand as well.
    EXPECT_TRUE(parsed.line.operands.empty());
  }
  const Parsed alone = parse({"--undo"});
  ASSERT_TRUE(alone.ok) << alone.error;
  EXPECT_TRUE(alone.line.undo);
  EXPECT_EQ(alone.line.undo_file, "");
}

TEST(CommandLine, Faults) {
  // Each row breaks one rule, and the whole message is compared. In -hx the h is accepted and x
  // alone is named, since short options may share a dash. The message on --undo with a log option
  // names --undo first, whichever came first on the line. In the last row the second --undo is not
  // taken as the file of the first, so it counts as a repeat.
  const struct {
    std::vector<std::string> words;
    const char* error;
  } cases[] = {
      {{"--di", "x"}, "ambiguous option '--di': --disk, --disk-drive"},
      {{"--u"}, "ambiguous option '--u': --unattended, --undo"},
      {{"--colour=red"}, "unknown option '--colour'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"-k"}, "option '-k' needs a value"},
      {{"--dis"}, "ambiguous option '--dis': --disk, --disk-drive"},
      {{"--video"}, "option '--video' needs a value"},
      {{"--vers=1"}, "option '--version' takes no value"},
      {{"-dC:"}, "bad drive 'C:': expected L:=DIR"},
      {{"--log", "a", "--undo", "b"}, "options '--undo' and '--log' exclude each other"},
      {{"--programs-screen", "tty"}, "bad programs screen 'tty': expected window or terminal"},
      {{"--program-idle", "0"}, "bad program idle time '0': expected seconds, 1 to 86400"},
      {{"--program-idle", "-5"}, "bad program idle time '-5': expected seconds, 1 to 86400"},
      {{"--program-idle", "10s"}, "bad program idle time '10s': expected seconds, 1 to 86400"},
      {{"--save-answers", "a", "--save-answers", "b"}, "option '--save-answers' given twice"},
      {{"--no-log", "--undo"}, "options '--undo' and '--no-log' exclude each other"},
      {{"--log", "a", "--no-log"}, "options '--log' and '--no-log' exclude each other"},
      {{"--undo", "--undo=b"}, "option '--undo' given twice"},
  };
  for (const auto& c : cases) {
    const Parsed parsed = parse(c.words);
    EXPECT_FALSE(parsed.ok) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(CommandLine, TheProgramsScreenOptions) {
  const Parsed given =
      parse({"--programs-screen", "terminal", "--program-idle", "7", "--save-answers", "s.ans"});
  ASSERT_TRUE(given.ok) << given.error;
  EXPECT_EQ(given.line.programs_screen, "terminal");
  EXPECT_EQ(given.line.program_idle, 7);
  EXPECT_EQ(given.line.save_answers_file, "s.ans");
  // Without options the screen stays unset, which differs from either accepted word, and the idle
  // time is 60 seconds.
  const Parsed defaults = parse({});
  EXPECT_EQ(defaults.line.programs_screen, "") << "chosen by the display";
  EXPECT_EQ(defaults.line.program_idle, 60);
  // The value 5 is a good one, so the refusal comes from the option's use and not from its value.
  EXPECT_EQ(parse({"--program-idle", "5"}, Tool::check).error,
            "option '--program-idle' is for a run; the check runs nothing");
}

TEST(CommandLine, OperandsKeepTheirOrderAroundOptions) {
  // The d is the value of -k and so no operand, a lone dash is one, and after the double dash even
  // --help is only a word.
  const Parsed parsed = parse({"one", "-k", "d", "two", "-", "--", "-x", "--help"});
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.line.operands, (std::vector<std::string>{"one", "two", "-", "-x", "--help"}));
  EXPECT_FALSE(parsed.line.help);
  // A second reading starts afresh.
  const Parsed again = parse({"-V"});
  EXPECT_TRUE(again.ok && again.line.version && again.line.operands.empty());
}

}  // namespace
}  // namespace dosinst
