// The DOS environment built from AUTOEXEC.BAT and the command line.
#include <gtest/gtest.h>

#include "platform/dos_environment.h"

namespace dosinst {
namespace {

// Flattens the entries in their stored order with '|' after each, so one string comparison checks
// names, values, order and the absence of extra entries. A variable with an empty value shows as
// "EMPTY=|", which stays distinct from a removed one.
std::string listed(const DosEnvironment& env) {
  std::string out;
  for (const auto& [name, value] : env.entries) out += name + "=" + value + "|";
  return out;
}

// The lines of a row build on each other: in the expansion row %x% finds X whatever its case,
// while %Z% is still empty because Z is set one line later, so Y becomes "C:\X;;".
TEST(DosEnvironment, AutoexecLines) {
  const struct {
    const char* what;
    const char* text;
    const char* env;
  } rows[] = {
      {"set and path forms, any case, @ allowed",
       "SET A=1\r\nset b=two\r\n@Set C=3\r\npath C:\\DOS\r\n@PATH=C:\\BIN;%path%\r\n",
       "A=1|B=two|C=3|PATH=C:\\BIN;C:\\DOS|"},
      {"expansion with the values so far; unknown is empty; %% is one %",
       "SET X=C:\\X\nSET Y=%x%;%NOPE%;%Z%\nSET Z=late\nSET P=100%%\n", "X=C:\\X|Y=C:\\X;;|Z=late|P=100%|"},
      {"last one wins and keeps its place", "SET A=1\nSET B=2\nSET A=3\n", "A=3|B=2|"},
      {"empty value and PATH ; remove", "SET A=1\nSET A=\nPATH X\nPATH ;\nSET B=2\n", "B=2|"},
      {"values keep blanks and '='; names are upper-cased as written", "SET  nAme=a = b \n", "NAME=a = b |"},
      {"other lines are ignored",
       "@ECHO OFF\nREM SET A=1\nECHO PATH X\nSETX=1\nPATHX=1\nSET\nSET NOEQUALS\nPATH\nC:\\DOS\\MOUSE\n"
       "  set indented=yes\n",
       "INDENTED=yes|"},
      {"a lone % stays; a % pair around blanks is not a name", "SET A=50% off\nSET B=%a b%\n",
       "A=50% off|B=%a b%|"},
      {"Ctrl-Z ends the file; last line without line end", "SET A=1\nSET B=2\x1aSET C=3\n", "A=1|B=2|"},
      {"PATH= with an empty value", "PATH=\n", ""},
  };
  for (const auto& row : rows) {
    // A fresh environment for each row, since a PATH or A left over from an earlier row would feed
    // the expansion and change the order.
    DosEnvironment env;
    env_apply_autoexec(env, row.text);
    EXPECT_EQ(listed(env), row.env) << row.what;
  }
}

TEST(DosEnvironment, CommandLineAssignments) {
  std::string name, value;
  EXPECT_TRUE(env_parse_assignment("path=C:\\DOS;C:\\BIN", name, value));
  EXPECT_EQ(name, "PATH");
  EXPECT_EQ(value, "C:\\DOS;C:\\BIN");
  // The split is at the first '=', so the second one belongs to the value.
  EXPECT_TRUE(env_parse_assignment("A==b", name, value));
  EXPECT_EQ(value, "=b");
  EXPECT_TRUE(env_parse_assignment("EMPTY=", name, value));
  // value still held "=b" from the call before, so this also shows that an empty value overwrites
  // the old one.
  EXPECT_EQ(value, "");
  EXPECT_FALSE(env_parse_assignment("NOEQUALS", name, value));
  EXPECT_FALSE(env_parse_assignment("=value", name, value));
}

// The null pointer ends the array, as it does in a process's envp. "broken" has no '=' and is
// dropped, and env_find compares case exactly, so "PATH" misses the entry "path".
TEST(DosEnvironment, ProcessEnvironmentKeepsNamesAsTheyAre) {
  const char* envp[] = {"path=/usr/bin", "Home=/root", "EMPTY=", "broken", nullptr};
  const DosEnvironment env = env_from_process(envp);
  EXPECT_EQ(listed(env), "path=/usr/bin|Home=/root|EMPTY=|");
  EXPECT_EQ(env_find(env, "PATH"), nullptr);
  ASSERT_NE(env_find(env, "path"), nullptr);
}

}  // namespace
}  // namespace dosinst
