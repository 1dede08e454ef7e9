/*
 * Turns the words of the command line into a CommandLine and stops at the first fault, which it
 * words in one line. The table OPTIONS drives it: parse_command_line builds getopt_long's short
 * and long descriptions from the rows, maps each returned value back to its row and calls that
 * row's take function. The take functions check one value at a time and write it into the shared
 * CommandLine. Rules that join several options wait until all words are read, since options may
 * come in any order. The CommandLine should start with its defaults, because an option named twice
 * is noticed by what an earlier one left there.
 */
#include "cli.h"

#include <getopt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dos_environment.h"
#include "platform/dos_path.h"
#include "platform/dosbox/dosbox_settings.h"
#include "platform/pc/simulated_pc.h"
#include "platform/screen/program_screen.h"

namespace dosinst {

// Written by hand, apart from the table: a new or changed row of OPTIONS needs its text here too,
// and so does a changed default such as the 60 seconds or vga of CommandLine. The extern
// declaration in cli.h gives this constant external linkage; without it a const at namespace scope
// would be private to this file.
const char* const USAGE_TEXT =
    "Usage: dosinst [OPTION]... [--] [ARG]...\n"
    "Carries out the installation script install.txt of a DOS distribution set.\n"
    "\n"
    "  -d, --drive L:=DIR       DOS drive L is the host directory DIR, or a hard-disk\n"
    "                           or floppy image written in place (IMAGE@N for\n"
    "                           partition N; repeatable)\n"
    "  -k, --disk [LABEL=]PATH  a distribution disk: the host directory, floppy\n"
    "                           image (raw, IMD, TD0) or archive PATH, with the\n"
    "                           volume label LABEL (an image's own without it;\n"
    "                           LABEL,LABEL... for an archive of several disks;\n"
    "                           repeatable, in set order; the first is in the\n"
    "                           drive at start)\n"
    "      --set PATH           the folder or archive PATH holds the whole set,\n"
    "                           found by its names and images\n"
    "      --list               with --set: prints the disks found and exits\n"
    "      --disk-drive L:      the drive that holds the disks, the current drive\n"
    "                           (default A:)\n"
    "      --env NAME=VALUE     a variable of the DOS environment (repeatable;\n"
    "                           after those of C:\\AUTOEXEC.BAT)\n"
    "      --host-env           the process environment as the DOS environment,\n"
    "                           in place of C:\\AUTOEXEC.BAT\n"
    "      --programs MODE      where EXECUTE and RUN start programs: auto (DOS\n"
    "                           programs, batch files and command lines in\n"
    "                           DOSBox, host programs on the host; the default),\n"
    "                           host or dosbox\n"
    "      --programs-screen WHERE  where a DOS program's screen is seen: window\n"
    "                           or terminal (default: the window on a display,\n"
    "                           else the terminal)\n"
    "      --program-idle SECONDS  unattended, how long a program's unchanged,\n"
    "                           unanswered screen waits before the installation\n"
    "                           stops (default 60)\n"
    "      --no-program-view    programs change the drives directly, not through\n"
    "                           a copy-on-write view applied (and logged) when\n"
    "                           they end\n"
    "      --answers FILE       answers to the installation's questions, KEY=VALUE\n"
    "                           lines; the keyboard answers the others\n"
    "      --save-answers FILE  writes the answers given as an answers file that\n"
    "                           replays the installation\n"
    "      --dosbox-conf FILE   after a complete installation, writes a DOSBox\n"
    "                           configuration that mounts the drives and runs\n"
    "                           the lines of autoexec.new: dosbox -conf FILE\n"
    "      --unattended         no keyboard: a question without an answer meets\n"
    "                           the end of input\n"
    "      --log FILE           a record of what the installation does, one JSON\n"
    "                           object a line; the files it replaces, appends to\n"
    "                           or deletes are kept in FILE.d/ (default: a new\n"
    "                           log in $XDG_STATE_HOME/dosinst/)\n"
    "      --no-log             no record, so no undo\n"
    "      --undo [FILE]        takes back the installation recorded in FILE;\n"
    "                           without FILE lists the recorded installations\n"
    "      --video PROFILE      the display hardware (default vga); 'list' names\n"
    "                           the profiles\n"
    "  -h, --help               this help\n"
    "  -V, --version            the version\n"
    "\n"
    "ARG: the first is the base of the \"@\" defaults of SET and SET_PATH.\n"
    "\n"
    "Examples:\n"
    "  dosinst -d C:=$HOME/dos/c -k disk1.img -k disk2.img -- 'C:\\APP'\n"
    "      installs a set kept as floppy images, their labels read from them\n"
    "  dosinst --set game.zip -d C:=c -- C:\n"
    "      installs the set kept in game.zip\n"
    "  dosinst -d C:=c -k DISK1=d1 --answers app.answers -- C:\n"
    "      with app.answers holding lines such as APP=C:\\APP, create=yes,\n"
    "      ibm=yes, monitor=1, disks=auto\n"
    "  dosinst -d C:=c -k DISK1=d1 --answers app.answers --unattended -- C:\n"
    "      the same with no keyboard: an unanswered question meets the end of input\n"
    "  dosinst -d C:=c -k DISK1=d1 --log app.log -- C:\n"
    "      records the installation in app.log, keeping changed files in app.log.d/\n"
    "  dosinst --undo app.log\n"
    "      takes that installation back\n"
    "\n"
    "Exit status: 0 complete, 1 ended by the user or a failed driver copy,\n"
    "2 installation stopped or a proposal not written, 64 bad command line.\n";

namespace {

// Declared ahead because take_set calls it before its definition.
bool take_file(const char* option, const char* value, std::string& file, std::string& error);

// The size test lets nothing follow the colon, so "C:\" is refused while "c:" gives 'C'. `letter`
// is left alone on failure.
bool drive_letter(const std::string& text, char& letter) {
  if (text.size() != 2 || !has_drive_prefix(text) || !is_drive_letter(text[0])) return false;
  letter = dos_upper(text[0]);
  return true;
}

// An empty label passes here; take_disk refuses it on its own.
bool valid_label(const std::string& label) {
  if (label.size() > 11) return false;
  // As unsigned char, a byte above 0x7F stays above ' ' and is accepted; as a negative signed char
  // it would count as a control character.
  for (unsigned char c : label)
    if (c <= ' ' || c == 0x7F || std::strchr(".,;:+=[]<>\"*?/\\|", c) != nullptr) return false;
  return true;
}

// Splits at the first '=', so the host path may hold others: "c:=a=b" gives drive C and path
// "a=b".
bool take_drive(const char* given, CommandLine& out, std::string& error) {
  const std::string value = given;
  const auto eq = value.find('=');
  char letter = 0;
  // The npos test has to come first: without a '=', substr would return the whole word, so a bare
  // "C:" would pass as a letter, and eq + 1 would wrap to 0.
  if (eq == std::string::npos || !drive_letter(value.substr(0, eq), letter) || eq + 1 == value.size()) {
    error = "bad drive '" + value + "': expected L:=DIR";
    return false;
  }
  // Both letters are upper case by now, so "c:=x" after "C:=y" is caught. A clash with the disk
  // drive is tested at the end of parse_command_line, as --disk-drive may still follow.
  for (const auto& [known, dir] : out.drives)
    if (known == letter) {
      error = std::string("drive ") + letter + ": given twice";
      return false;
    }
  out.drives.emplace_back(letter, value.substr(eq + 1));
  return true;
}

// Splits at the first '=': "A,B=set.zip" gives the label "A,B" and the path "set.zip". The label
// list is checked piece by piece but stored whole.
bool take_disk(const char* given, CommandLine& out, std::string& error) {
  const std::string value = given;
  DiskOption disk;
  const auto eq = value.find('=');
  disk.path = eq == std::string::npos ? value : value.substr(eq + 1);
  // A leading '=' means no label, which is how a path that itself holds a '=' can be given: "=a=b"
  // is the path "a=b".
  if (eq != std::string::npos && eq > 0) {
    disk.has_label = true;
    disk.label = value.substr(0, eq);
    // A list for the disks of an archive: labels hold no comma.
    std::size_t start = 0;
    // Each turn cuts out one label from `start` to the next comma. An empty piece is refused, so
    // "A,,B" and "A," both fail; in the latter `start` equals the size, where substr still validly
    // returns an empty string.
    for (;;) {
      const std::size_t comma = disk.label.find(',', start);
      const std::string one = disk.label.substr(start, comma == std::string::npos ? comma : comma - start);
      if (one.empty() || !valid_label(one)) {
        error = "bad disk label '" + one +
                "': at most 11 characters, no blank and none of . , ; : + = [ ] < > \" * ? / \\ |";
        return false;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  // Reached by an empty value and by "LABEL=" with nothing after it.
  if (disk.path.empty()) {
    error = "disk '" + value + "' names no directory";
    return false;
  }
  out.disks.push_back(disk);
  return true;
}

bool take_set(const char* value, CommandLine& out, std::string& error) {
  return take_file("--set", value, out.set, error);
}

bool take_list(const char*, CommandLine& out, std::string&) {
  out.list = true;
  return true;
}

bool take_disk_drive(const char* value, CommandLine& out, std::string& error) {
  // A flag of its own is needed, since the default 'A' in disk_drive cannot be told from a given
  // "A:".
  if (out.disk_drive_given) {
    error = "option '--disk-drive' given twice";
    return false;
  }
  out.disk_drive_given = true;
  if (!drive_letter(value, out.disk_drive)) {
    error = std::string("bad disk drive '") + value + "': expected a letter and a colon";
    return false;
  }
  return true;
}

// Assignments are appended in the order given; a name that comes twice stays in the list twice.
bool take_env(const char* value, CommandLine& out, std::string& error) {
  std::string name, text;
  if (!env_parse_assignment(value, name, text)) {
    error = std::string("bad environment variable '") + value + "': expected NAME=VALUE";
    return false;
  }
  out.env.emplace_back(name, text);
  return true;
}

bool take_host_env(const char*, CommandLine& out, std::string&) {
  out.host_env = true;
  return true;
}

// The parsed mode serves as a check and is then dropped: CommandLine keeps the text, so whoever
// uses it parses it again. A repeated option replaces the earlier value.
bool take_programs(const char* value, CommandLine& out, std::string& error) {
  ProgramsMode mode;
  if (!parse_programs_mode(value, mode)) {
    error = std::string("bad programs mode '") + value + "': expected auto, host or dosbox";
    return false;
  }
  out.programs = value;
  return true;
}

bool take_programs_screen(const char* value, CommandLine& out, std::string& error) {
  ScreenPlace place;
  if (!parse_screen_place(value, place)) {
    error = std::string("bad programs screen '") + value + "': expected window or terminal";
    return false;
  }
  out.programs_screen = value;
  return true;
}

bool take_program_idle(const char* value, CommandLine& out, std::string& error) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a stale value would refuse
  // a good number.
  errno = 0;
  const long seconds = std::strtol(value, &end, 10);
  // The first character must be a digit because strtol itself would skip blanks and take a sign: "
  // 5" and "+5" are refused, and so is an empty value, whose first character is the terminator.
  // The test of `end` refuses "60s".
  if (*value < '0' || *value > '9' || *end != '\0' || errno != 0 || seconds < 1 || seconds > 86400) {
    error = std::string("bad program idle time '") + value + "': expected seconds, 1 to 86400";
    return false;
  }
  out.program_idle = seconds;
  return true;
}

// A file named once: the option's value, which must not be empty.
bool take_file(const char* option, const char* value, std::string& file, std::string& error) {
  // An empty string stands for "not given yet". That is why an empty value must be refused below:
  // once stored, it would let a second use of the option go unnoticed.
  if (!file.empty()) {
    error = std::string("option '") + option + "' given twice";
    return false;
  }
  if (*value == '\0') {
    error = std::string("option '") + option + "' needs a file";
    return false;
  }
  file = value;
  return true;
}

bool take_no_program_view(const char*, CommandLine& out, std::string&) {
  out.program_view = false;
  return true;
}

bool take_answers(const char* value, CommandLine& out, std::string& error) {
  return take_file("--answers", value, out.answers_file, error);
}

bool take_save_answers(const char* value, CommandLine& out, std::string& error) {
  return take_file("--save-answers", value, out.save_answers_file, error);
}

bool take_dosbox_conf(const char* value, CommandLine& out, std::string& error) {
  return take_file("--dosbox-conf", value, out.dosbox_conf_file, error);
}

bool take_unattended(const char*, CommandLine& out, std::string&) {
  out.unattended = true;
  return true;
}

bool take_log(const char* value, CommandLine& out, std::string& error) {
  return take_file("--log", value, out.log_file, error);
}

bool take_no_log(const char*, CommandLine& out, std::string&) {
  out.no_log = true;
  return true;
}

// Its file may also come as the next word (`--undo app.log`): an operand
// taken once the whole line is read.
bool take_undo(const char* value, CommandLine& out, std::string& error) {
  // The flag is tested rather than undo_file, which stays empty after a bare --undo.
  if (out.undo) {
    error = "option '--undo' given twice";
    return false;
  }
  out.undo = true;
  // getopt_long passes an optional value only when it is joined with '=': "--undo=app.log" goes
  // through take_file, and "--undo=" fails there as empty. A null value is the bare form and
  // succeeds at once.
  return value == nullptr || take_file("--undo", value, out.undo_file, error);
}

bool take_video(const char* value, CommandLine& out, std::string& error) {
  // "list" is a request, not a profile: it sets its flag and leaves the chosen profile as it was.
  if (std::string_view(value) == "list") {
    out.video_list = true;
  } else if (find_video_profile(value) == nullptr) {
    error = std::string("unknown video profile '") + value + "' (see --video list)";
    return false;
  } else {
    out.video = value;
  }
  return true;
}

bool take_help(const char*, CommandLine& out, std::string&) {
  out.help = true;
  return true;
}

bool take_version(const char*, CommandLine& out, std::string&) {
  out.version = true;
  return true;
}

// Short names must differ from one another, as option_of_value returns the first row that matches.
// The position of a row without a short name yields its getopt_long value, so rows can be moved
// freely as long as values are computed from the table and not written down elsewhere.
constexpr OptionSpec OPTIONS[] = {
    {"drive", 'd', required_argument, OptionUse::both, take_drive},
    {"disk", 'k', required_argument, OptionUse::both, take_disk},
    {"set", 0, required_argument, OptionUse::both, take_set},
    {"list", 0, no_argument, OptionUse::run, take_list},
    {"disk-drive", 0, required_argument, OptionUse::both, take_disk_drive},
    {"env", 0, required_argument, OptionUse::both, take_env},
    {"host-env", 0, no_argument, OptionUse::both, take_host_env},
    {"programs", 0, required_argument, OptionUse::both, take_programs},
    {"programs-screen", 0, required_argument, OptionUse::run, take_programs_screen},
    {"program-idle", 0, required_argument, OptionUse::run, take_program_idle},
    {"no-program-view", 0, no_argument, OptionUse::run, take_no_program_view},
    {"answers", 0, required_argument, OptionUse::run, take_answers},
    {"save-answers", 0, required_argument, OptionUse::run, take_save_answers},
    {"dosbox-conf", 0, required_argument, OptionUse::run, take_dosbox_conf},
    {"unattended", 0, no_argument, OptionUse::run, take_unattended},
    {"log", 0, required_argument, OptionUse::run, take_log},
    {"no-log", 0, no_argument, OptionUse::run, take_no_log},
    {"undo", 0, optional_argument, OptionUse::run, take_undo},
    {"video", 0, required_argument, OptionUse::both, take_video},
    {"help", 'h', no_argument, OptionUse::both, take_help},
    {"version", 'V', no_argument, OptionUse::both, take_version},
};

// getopt_long's value of the option at `index`: its short name, or a number
// past every character for a long name alone.
constexpr int FIRST_LONG_VALUE = 256;
// "disk" gives 'k', and "set", at index 2 without a short name, gives 258. An unsigned char ends
// at 255, so the two kinds cannot meet. A short name must not be ':' or '?', which getopt_long
// returns for faults.
int option_value(std::size_t index) {
  const char letter = OPTIONS[index].short_name;
  return letter != 0 ? static_cast<unsigned char>(letter) : FIRST_LONG_VALUE + static_cast<int>(index);
}

// Null for a value that no row has, as when optopt holds an unknown letter; callers with such a
// value must test for it.
const OptionSpec* option_of_value(int value) {
  for (std::size_t i = 0; i < std::size(OPTIONS); ++i)
    if (option_value(i) == value) return &OPTIONS[i];
  return nullptr;
}

std::string long_name(const OptionSpec& option) { return std::string("--") + option.name; }

// The fault of a word getopt_long did not take: a long option that is
// unknown or the beginning of more than one, or an unknown letter.
std::string unknown_option(const char* word, int letter) {
  // A letter of 0 means the fault lies in a long option, and the word itself has to be examined.
  if (letter != 0) return std::string("unknown option '-") + static_cast<char>(letter) + "'";
  std::string given = word;
  given = given.substr(0, given.find('='));
  std::string matches;
  int count = 0;
  // Rebuilds the candidates that getopt_long found but does not report. "--pro=x" is cut to
  // "--pro" and gives "ambiguous option '--pro': --programs, --programs-screen, --program-idle". A
  // full name that also begins a longer one, such as "--programs", is an exact match and does not
  // end up here.
  for (const OptionSpec& option : OPTIONS)
    if (long_name(option).starts_with(given)) {
      matches += (count++ == 0 ? "" : ", ") + long_name(option);
    }
  if (count > 1) return "ambiguous option '" + given + "': " + matches;
  return "unknown option '" + given + "'";
}

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const OptionSpec> option_table() { return OPTIONS; }

// On false, `out` keeps what was taken before the fault and should not be used. Help, version and
// the listings are mere flags here: a line that holds them is still checked to its end, and acting
// on them is the caller's task.
bool parse_command_line(int argc, const char* const* argv, Tool tool, CommandLine& out, std::string& error) {
  // Operands come back in order ("-"), a missing value apart from an
  // unknown option (":").
  std::string letters = "-:";
  std::vector<option> longs;
  for (std::size_t i = 0; i < std::size(OPTIONS); ++i) {
    const OptionSpec& spec = OPTIONS[i];
    // A null flag pointer makes getopt_long return the value itself instead of storing it and
    // returning 0.
    longs.push_back(option{spec.name, spec.argument, nullptr, option_value(i)});
    if (spec.short_name == 0) continue;
    letters += spec.short_name;
    // One colon marks a required value, two an optional one. With the present rows `letters` ends
    // as "-:d:k:hV".
    if (spec.argument != no_argument) letters += spec.argument == required_argument ? ":" : "::";
  }
  // getopt_long finds the end of the array by this zeroed row.
  longs.push_back(option{nullptr, 0, nullptr, 0});
  // getopt_long permutes nothing in this mode and writes nothing to argv.
  char* const* args = const_cast<char* const*>(argv);
  // Keeps getopt_long from printing its own messages; faults are reported through `error`.
  opterr = 0;
  optind = 0;  // a fresh scan, also after an earlier one
  for (;;) {
    const int c = getopt_long(argc, args, letters.c_str(), longs.data(), nullptr);
    if (c == -1) break;
    // The leading "-" makes an ordinary word come back as value 1 with the word in optarg, so
    // operands and options may be mixed.
    if (c == 1) {
      out.operands.emplace_back(optarg);
      continue;
    }
    // The word just scanned, which the fault branches use for their messages. After an option
    // whose value was a separate word it is that value, but then neither branch is taken.
    const char* word = argv[optind - 1];
    const bool given_long = std::string_view(word).starts_with("--");
    // optopt holds the value of the option that lacks its argument. For --disk and -k it is 'k'
    // alike, so the spelling is taken from the word to name the option as the user wrote it.
    if (c == ':') {
      const OptionSpec* spec = option_of_value(optopt);
      const std::string name =
          given_long || spec->short_name == 0 ? long_name(*spec) : std::string("-") + spec->short_name;
      error = "option '" + name + "' needs a value";
      return false;
    }
    // Three faults arrive as '?'. A long option given a value it does not take ("--list=x") has
    // its own value in optopt; an unknown letter has that letter there; an unknown or ambiguous
    // long name leaves it 0.
    if (c == '?') {
      const OptionSpec* spec = optopt == 0 ? nullptr : option_of_value(optopt);
      if (spec != nullptr && given_long) {
        error = "option '" + long_name(*spec) + "' takes no value";
      } else {
        error = unknown_option(word, optopt);
      }
      return false;
    }
    // Not null: operands and faults are handled above, so `c` is a value that option_value made
    // for a row.
    const OptionSpec& spec = *option_of_value(c);
    // Comes before take, so an option of the other program is refused by name, whatever its value.
    if (tool == Tool::check && spec.use == OptionUse::run) {
      error = "option '" + long_name(spec) + "' is for a run; the check runs nothing";
      return false;
    }
    if (tool == Tool::dosinst && spec.use == OptionUse::check) {
      error = "option '" + long_name(spec) + "' is for dosinst-check";
      return false;
    }
    // optarg is null for an option without a value; among the take functions that read theirs,
    // take_undo is the one that has to allow for it.
    if (!spec.take(optarg, out, error)) return false;
  }
  // After "--" the scan ends with optind at the next word. The rest are operands even if they
  // begin with '-', and they follow those already collected.
  for (int i = optind; i < argc; ++i) out.operands.emplace_back(argv[i]);
  if (!out.set.empty() && !out.disks.empty()) {
    error = "options '--set' and '--disk' exclude each other";
    return false;
  }
  if (out.list && out.set.empty()) {
    error = "option '--list' needs '--set'";
    return false;
  }
  // Covers "--undo app.log", where the file came back as an operand. The first operand is moved,
  // wherever it stood, so "app.log --undo" works too; with "--undo=app.log" the operands stay
  // untouched.
  if (out.undo && out.undo_file.empty() && !out.operands.empty()) {
    out.undo_file = out.operands.front();
    out.operands.erase(out.operands.begin());
  }
  // With both log options present the message names --no-log.
  if (out.undo && (!out.log_file.empty() || out.no_log)) {
    error =
        std::string("options '--undo' and '") + (out.no_log ? "--no-log" : "--log") + "' exclude each other";
    return false;
  }
  if (out.no_log && !out.log_file.empty()) {
    error = "options '--log' and '--no-log' exclude each other";
    return false;
  }
  // Also applies when --disk-drive was not given: "-d A:=x" fails against the default 'A', while
  // "-d A:=x --disk-drive B:" passes.
  for (const auto& [letter, dir] : out.drives)
    if (letter == out.disk_drive) {
      error = std::string("drive ") + letter + ": is the disk drive";
      return false;
    }
  return true;
}

}  // namespace dosinst
