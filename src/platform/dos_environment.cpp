#include "platform/dos_environment.h"

#include <algorithm>

#include "platform/dos_path.h"

namespace dosinst {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

// `value` with every %NAME% replaced by the variable's value so far (the
// empty text when it is not set) and "%%" by one '%'. A '%' that opens no
// such pair stays as it is.
std::string expand(const DosEnvironment& env, const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '%') {
      out += value[i];
      continue;
    }
    const std::size_t close = value.find('%', i + 1);
    if (close == std::string::npos) {
      out += value.substr(i);
      break;
    }
    const std::string name = value.substr(i + 1, close - i - 1);
    if (name.empty()) {
      out += '%';
    } else if (std::any_of(name.begin(), name.end(), blank)) {
      out += '%';
      continue;
    } else if (const std::string* found = env_find(env, dos_upper(name))) {
      out += *found;
    }
    i = close;
  }
  return out;
}

// Whether `line` at `pos` holds `word` (any case) followed by a blank, the
// end of the line, or one of `also`; `pos` is then moved past the word.
bool take_word(const std::string& line, std::size_t& pos, const char* word, const char* also) {
  std::size_t n = 0;
  while (word[n] != '\0') ++n;
  if (line.size() - pos < n || !dos_equal_nocase(line.substr(pos, n), word)) return false;
  const std::size_t end = pos + n;
  if (end < line.size() && !blank(line[end]) && std::string(also).find(line[end]) == std::string::npos)
    return false;
  pos = end;
  return true;
}

// A batch file's SET with nothing after the '=' removes the variable.
void set_or_erase(DosEnvironment& env, const std::string& name, const std::string& value) {
  if (value.empty()) env_erase(env, name);
  else env_set(env, name, value);
}

void apply_line(DosEnvironment& env, const std::string& line) {
  std::size_t pos = 0;
  while (pos < line.size() && blank(line[pos])) ++pos;
  if (pos < line.size() && line[pos] == '@') ++pos;
  while (pos < line.size() && blank(line[pos])) ++pos;
  if (take_word(line, pos, "SET", "")) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    const std::size_t eq = line.find('=', pos);
    if (eq == std::string::npos || eq == pos) return;
    set_or_erase(env, dos_upper(line.substr(pos, eq - pos)), expand(env, line.substr(eq + 1)));
  } else if (take_word(line, pos, "PATH", "=;")) {
    while (pos < line.size() && blank(line[pos])) ++pos;
    if (pos < line.size() && line[pos] == '=') ++pos;
    else if (pos == line.size()) return;  // PATH alone shows the path
    const std::string value = expand(env, line.substr(pos));
    set_or_erase(env, "PATH", value == ";" ? std::string() : value);  // "PATH ;" clears it
  }
}

}  // namespace

const std::string* env_find(const DosEnvironment& env, const std::string& name) {
  for (const auto& [key, value] : env.entries)
    if (key == name) return &value;
  return nullptr;
}

void env_set(DosEnvironment& env, const std::string& name, const std::string& value) {
  auto it =
      std::find_if(env.entries.begin(), env.entries.end(), [&](const auto& e) { return e.first == name; });
  if (it != env.entries.end()) it->second = value;
  else env.entries.emplace_back(name, value);
}

void env_erase(DosEnvironment& env, const std::string& name) {
  std::erase_if(env.entries, [&](const auto& e) { return e.first == name; });
}

void env_apply_autoexec(DosEnvironment& env, const std::string& text) {
  const std::string body = text.substr(0, text.find('\x1a'));
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('\n', start);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    apply_line(env, line);
    start = end + 1;
  }
}

bool env_parse_assignment(const std::string& text, std::string& name, std::string& value) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  name = dos_upper(text.substr(0, eq));
  value = text.substr(eq + 1);
  return true;
}

DosEnvironment env_from_process(const char* const* envp) {
  DosEnvironment env;
  for (const char* const* p = envp; p != nullptr && *p != nullptr; ++p) {
    const std::string entry = *p;
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    env_set(env, entry.substr(0, eq), entry.substr(eq + 1));
  }
  return env;
}

}  // namespace dosinst
