// Reading the end-to-end cases (see tests/e2e/cases/README.md): their files,
// their trees of files and the rows of their tables.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace dosinst::testing {

// The whole file, or "" when it cannot be read.
std::string read_all(const std::filesystem::path& p);

// `text` with every `from` replaced by `to`; unchanged when `from` is empty.
std::string replace_all(std::string text, const std::string& from, const std::string& to);

std::vector<std::string> split(const std::string& text, char separator);

// C escapes of table cells: \n \r \t \a \e \\ \xHH.
std::string unescape(const std::string& text);

// Copies a case tree; files named .keep only stand for their directory.
void copy_tree(const std::filesystem::path& from, const std::filesystem::path& to);

// Every entry below `root`: "directory", "file: <content>" or "symlink -> target",
// with `temp` (when not empty) written as {T} in contents.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const std::filesystem::path& root, const std::string& temp = {});

// One row of a folder's table.tsv: name, arguments separated by blanks,
// standard input, standard output, exit status, and optionally standard
// error; tab-separated, C escapes.
struct TableRow {
  std::string name;
  std::vector<std::string> args;
  std::string input;
  std::string output;
  std::string error;
  int status = 0;
};

// The row of `cells`, which hold at least five.
TableRow table_row(const std::vector<std::string>& cells);

}  // namespace dosinst::testing
