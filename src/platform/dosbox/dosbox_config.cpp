#include "platform/dosbox/dosbox_config.h"

#include <cstring>
#include <string>

namespace dosinst {

const char* const DOSBOX_STARTED_FILE = "STARTED";

namespace {

// DOSBox's environment holds about a kilobyte (its own PATH and COMSPEC
// included); beyond that, SET quietly stores nothing.
constexpr std::size_t DOSBOX_ENVIRONMENT_ROOM = 1024;

bool has_control(const std::string& text) {
  for (const unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The configuration's commands are read like a batch file: a percent sign
// is written twice to stand for itself.
std::string batch_text(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

// A host path as one quoted word of MOUNT or IMGMOUNT; false when DOSBox
// cannot take it.
bool host_word(const std::string& path, std::string& word, std::string& error) {
  if (path.empty() || path[0] != '/' || path.find('"') != std::string::npos || has_control(path)) {
    error = "DOSBox cannot mount the host path '" + path + "'";
    return false;
  }
  word = "\"" + batch_text(path) + "\"";
  return true;
}

bool mount_line(const DosboxDrive& drive, std::string& line, std::string& error) {
  std::string word;
  if (!host_word(drive.host_path, word, error)) return false;
  const std::string letter(1, drive.letter);
  if (drive.hard_disk) {
    line = "imgmount " + letter + " " + word + " -size " + std::to_string(drive.geometry[0]) + "," +
           std::to_string(drive.geometry[1]) + "," + std::to_string(drive.geometry[2]) + "," +
           std::to_string(drive.geometry[3]) + " -t hdd -fs fat";
  } else if (drive.image) {
    line = "imgmount " + letter + " " + word + " -t floppy";
  } else {
    line = "mount " + letter + " " + word;
    if (drive.has_label) line += " -label " + batch_text(drive.label);
  }
  return true;
}

// A DOS path of names that DOSBox shows as they are.
bool dos_names(const std::vector<std::string>& parts, std::string& error, const std::string& what) {
  for (const auto& part : parts)
    if (!dosbox_shows_name(part)) {
      error = what + " holds the name '" + part + "', which DOSBox shows under another one";
      return false;
    }
  return true;
}

// One word of the program's command tail: DOSBox's command interpreter
// would take < > and | for redirections.
bool tail_word(const std::string& word, std::string& error) {
  if (word.find_first_of("<>|") != std::string::npos || has_control(word)) {
    error = "DOSBox cannot hand the argument '" + word + "' to a program";
    return false;
  }
  return true;
}

bool command_text(const DosboxCommand& command, std::string& line, std::string& error) {
  if (command.command_line) {
    if (has_control(command.program)) {
      error = "DOSBox cannot run a command line that holds control characters";
      return false;
    }
    // DOSBox's own command interpreter, by its path: the DOS environment
    // may have a PATH that leads elsewhere.
    line = "Z:\\COMMAND.COM /C " + batch_text(command.program);
    return true;
  }
  // A batch file that the configuration starts without CALL would not come
  // back to the commands that follow it.
  line = command.batch ? "call " : "";
  line += batch_text(command.program);
  for (const auto& word : command.arguments) {
    if (!tail_word(word, error)) return false;
    line += " " + batch_text(word);
  }
  return true;
}

// SET lines for the DOS environment. SET reads percent signs once more, so
// each is written four times.
void environment_lines(const std::vector<std::string>& environment, std::string& text,
                       std::vector<std::string>& notes) {
  std::size_t used = std::strlen("COMSPEC=Z:\\COMMAND.COM") + 1;
  bool path_set = false;
  for (const auto& entry : environment) {
    const auto eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const std::string name = entry.substr(0, eq);
    const std::string value = entry.substr(eq + 1);
    // DOSBox keeps its own command interpreter.
    if (name == "COMSPEC" || value.empty()) continue;
    if (name.find_first_of(" %<>|") != std::string::npos || has_control(name) ||
        value.find_first_of("<>|") != std::string::npos || has_control(value)) {
      notes.push_back("the variable " + name + " cannot be set inside DOSBox");
      continue;
    }
    std::string set_value;
    for (const char c : value) set_value += c == '%' ? std::string("%%%%") : std::string(1, c);
    text += "set " + name + "=" + set_value + "\n";
    used += entry.size() + 1;
    if (name == "PATH") path_set = true;
  }
  if (!path_set) used += std::strlen("PATH=Z:\\") + 1;
  if (used > DOSBOX_ENVIRONMENT_ROOM)
    notes.push_back("the DOS environment (" + std::to_string(used) +
                    " bytes) is larger than DOSBox holds; some variables are missing inside it");
}

// The [serial] section: the lines given, and every port they do not set
// disabled.
std::string serial_lines(const std::vector<std::string>& given) {
  std::string text;
  for (const auto& line : given) text += line + "\n";
  for (const char port : {'1', '2', '3', '4'}) {
    const std::string key = std::string("serial") + port + "=";
    bool set = false;
    for (const auto& line : given) set = set || line.rfind(key, 0) == 0;
    if (!set) text += key + "disabled\n";
  }
  return text;
}

}  // namespace

char dosbox_marker_drive(const DosboxStart& start) {
  for (char letter = 'Y'; letter >= 'C'; --letter) {
    bool used = false;
    for (const auto& drive : start.drives) used = used || drive.letter == letter;
    if (!used) return letter;
  }
  return 0;
}

bool dosbox_shows_name(const std::string& name) {
  const auto dot = name.find('.');
  const std::size_t base = dot == std::string::npos ? name.size() : dot;
  if (base == 0 || base > 8) return false;
  if (dot != std::string::npos && (name.size() - dot - 1 == 0 || name.size() - dot - 1 > 3)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (i == dot) continue;
    if (c <= ' ' || c >= 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", c) != nullptr) return false;
  }
  return true;
}

bool dosbox_user_config(const DosboxStart& start, const std::vector<std::string>& autoexec,
                        const std::string& directory, std::string& text, std::string& error) {
  text =
      "# DOSBox on the drives of an installation, running its proposed autoexec.new\n"
      "[dosbox]\n"
      "machine=" +
      start.machine +
      "\n"
      "\n[autoexec]\n";
  for (const auto& drive : start.drives) {
    std::string line;
    if (!mount_line(drive, line, error)) return false;
    text += line + "\n";
  }
  for (const auto& line : autoexec) {
    if (has_control(line)) {
      error = "DOSBox cannot run the line '" + line + "', which holds control characters";
      return false;
    }
    if (!line.empty()) text += batch_text(line) + "\n";
  }
  if (directory.empty()) return true;
  if (has_control(directory) || directory.size() < 2 || directory[1] != ':') {
    error = "DOSBox cannot change to the directory '" + directory + "'";
    return false;
  }
  text += directory.substr(0, 2) + "\n";
  if (directory.size() > 3) text += "cd " + batch_text(directory.substr(2)) + "\n";
  return true;
}

bool dosbox_config(const DosboxStart& start, const std::string& private_dir, std::string& text,
                   std::string& error, std::vector<std::string>& notes) {
  std::string private_word;
  if (!host_word(private_dir, private_word, error)) return false;
  // DOSBox keeps nothing of its own anywhere else: captures, the key map
  // and the language all point into the private directory.
  text =
      "[sdl]\n"
      "fullscreen=false\n"
      "autolock=false\n"
      "waitonerror=false\n"
      "mapperfile=" +
      private_dir +
      "/mapper.map\n"
      "\n[dosbox]\n"
      "machine=" +
      start.machine +
      "\n"
      "captures=" +
      private_dir +
      "/capture\n"
      "language=\n"
      "\n[cpu]\n"
      "core=auto\n"
      "cycles=max\n"
      "\n[mixer]\n"
      "nosound=true\n"
      "\n[midi]\n"
      "mpu401=none\n"
      "mididevice=none\n"
      "\n[sblaster]\n"
      "sbtype=none\n"
      "oplmode=none\n"
      "\n[gus]\n"
      "gus=false\n"
      "\n[speaker]\n"
      "pcspeaker=false\n"
      "tandy=off\n"
      "disney=false\n"
      "\n[joystick]\n"
      "joysticktype=none\n"
      "\n[serial]\n" +
      serial_lines(start.serial) +
      "\n[dos]\n"
      "keyboardlayout=none\n"
      "\n[autoexec]\n"
      "@echo off\n";

  for (const auto& drive : start.drives) {
    std::string line;
    if (!mount_line(drive, line, error)) return false;
    text += line + "\n";
  }
  if (const char marker = dosbox_marker_drive(start); marker != 0) {
    const std::string letter(1, marker);
    text += "mount " + letter + " " + private_word + "\n";
    text += "echo started>" + letter + ":\\" + DOSBOX_STARTED_FILE + "\n";
    text += "mount -u " + letter + "\n";
  }
  environment_lines(start.environment, text, notes);

  for (const auto& drive : start.drives) {
    if (!dos_names(drive.cwd, error, std::string("the current directory of ") + drive.letter + ":"))
      return false;
    text += std::string(1, drive.letter) + ":\n";
    if (drive.cwd.empty()) continue;
    std::string dir;
    for (const auto& part : drive.cwd) dir += "\\" + part;
    text += "cd " + batch_text(dir) + "\n";
  }
  text += std::string(1, start.current_drive) + ":\n";

  for (const auto& extra : start.before_command) text += extra + "\n";
  std::string line;
  if (!command_text(start.command, line, error)) return false;
  text += line + "\n";
  text += "exit\n";
  return true;
}

}  // namespace dosinst
