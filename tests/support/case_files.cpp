/*
 * Turns the files of test cases into values a test can compare. A line cut by split() goes to
 * table_row(), which decodes its cells with unescape(). copy_tree() lays out a case's files, and
 * tree_of() later describes the result as a sorted map, so that two trees compare with ==. Both
 * pass over .keep files.
 */
#include "support/case_files.h"

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace dosinst::testing {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  // Moving on by the length of `to` skips the text just inserted: replacing "a" by "aa" ends
  // instead of matching its own output.
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> cells;
  std::size_t start = 0;
  // Empty cells are kept: "a,,b" cut at ',' gives three cells, and an empty text gives one.
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
    cells.push_back(text.substr(start, at - start));
  cells.push_back(text.substr(start));
  return cells;
}

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'a': out += '\a'; break;
      case 'e': out += '\x1b'; break;
      case 'x':
        // Here `i` is at the 'x', so the digits start one further on: \x41 gives 'A'. Without any
        // hex digit std::stoi throws.
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
        break;
      default: out += c;
    }
  }
  return out;
}

void copy_tree(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const fs::path target = to / entry.path().filename();
    // Links are tested first because is_directory() follows them; a link to a directory would
    // otherwise be copied as a whole tree.
    if (entry.is_symlink()) fs::copy_symlink(entry.path(), target);
    else if (entry.is_directory()) copy_tree(entry.path(), target);
    else if (entry.path().filename() != ".keep") fs::copy_file(entry.path(), target);
  }
}

Tree tree_of(const fs::path& root, const std::string& temp) {
  Tree tree;
  if (!fs::exists(root)) return tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      tree[rel] = "symlink -> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      tree[rel] = "directory";
    } else if (it->path().filename() != ".keep") {
      tree[rel] = "file: " + replace_all(read_all(it->path()), temp, "{T}");
    }
  }
  return tree;
}

TableRow table_row(const std::vector<std::string>& cells) {
  TableRow row;
  row.name = cells[0];
  std::istringstream words(cells[1]);
  for (std::string w; words >> w;) row.args.push_back(w);
  row.input = unescape(cells[2]);
  row.output = unescape(cells[3]);
  row.status = std::stoi(cells[4]);
  if (cells.size() > 5) row.error = unescape(cells[5]);
  return row;
}

}  // namespace dosinst::testing
