// The answering console: the file's answers, and what it leaves to the keyboard.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/console/answers_console.h"
#include "platform/dos.h"

namespace dosinst {
namespace {

// A keyboard that has one line and one key to give, and a screen.
struct Keyboard : Console {
  std::string shown;
  int lines = 0;
  int keys = 0;
  void write(const char* data, std::size_t count) override { shown.append(data, count); }
  void flush() override {}
  bool read_line(std::string& line) override {
    ++lines;
    line = "typed";
    return true;
  }
  void discard() override {}
  int read_key() override {
    ++keys;
    return 'k';
  }
};

Answers parsed(const std::string& text) {
  Answers answers;
  std::string error;
  EXPECT_TRUE(parse_answers("a.ans", text, answers, error)) << error;
  return answers;
}

TEST(AnswersConsole, AnswersTheQuestionsNamedAndLeavesTheRestToTheKeyboard) {
  Keyboard keyboard;
  Answers answers = parsed("app=C:\\APP\ncreate=no\nmonitor=b\n");
  AnswersConsole console(keyboard, answers, true);
  std::string line;
  console.question_asked({QuestionKind::path, "APP"});
  ASSERT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "C:\\APP");
  EXPECT_EQ(keyboard.shown, "C:\\APP\n") << "shown as if typed";
  // Asked again after a refusal: the keyboard's turn.
  console.question_asked({QuestionKind::path, "APP", true});
  console.read_line(line);
  EXPECT_EQ(line, "typed");
  console.question_asked({QuestionKind::path, "OTHER"});
  console.read_line(line);
  EXPECT_EQ(keyboard.lines, 2);
  console.question_asked({QuestionKind::create, "C:\\APP"});
  EXPECT_EQ(console.read_key(), 'N');
  console.question_asked({QuestionKind::monitor, ""});
  EXPECT_EQ(console.read_key(), 'B');
  console.question_asked({QuestionKind::ibm, ""});
  EXPECT_EQ(console.read_key(), 'k');
  EXPECT_EQ(console.read_key(), 'k') << "a read without a question is the keyboard's";
  EXPECT_TRUE(answers.find("APP")->used && answers.find("CREATE")->used && answers.find("MONITOR")->used);
}

// The monitor menu takes its own keys, 0 to 9 and a to c in either case, and
// the words other and exit for b and c; nothing else is a menu key.
TEST(AnswersConsole, MonitorAnswersAreTheMenusKeys) {
  const std::pair<const char*, int> rows[] = {{"0", '0'},     {"9", '9'},    {"a", 'A'},
                                              {"A", 'A'},     {"b", 'B'},    {"C", 'C'},
                                              {"other", 'B'}, {"EXIT", 'C'}, {" 7 ", '7'}};
  for (auto [value, key] : rows) {
    Keyboard keyboard;
    Answers answers = parsed(std::string("monitor=") + value + "\n");
    AnswersConsole console(keyboard, answers, false);
    console.question_asked({QuestionKind::monitor, ""});
    EXPECT_EQ(console.read_key(), key) << value;
  }
  for (const char* value : {"d", "k", "10", "", "others", "-1"}) {
    Answers answers;
    std::string error;
    EXPECT_FALSE(parse_answers("a.ans", std::string("monitor=") + value + "\n", answers, error)) << value;
    EXPECT_EQ(error, "a.ans:1: monitor: expected a menu key 0-9, a-c, other or exit") << value;
  }
}

TEST(AnswersConsole, WithoutAKeyboardEveryUnansweredReadMeetsTheEndOfInput) {
  Keyboard keyboard;
  Answers answers = parsed("# none\n");
  AnswersConsole console(keyboard, answers, false);
  std::string line = "left";
  console.question_asked({QuestionKind::path, "APP"});
  EXPECT_FALSE(console.read_line(line));
  EXPECT_EQ(line, "");
  console.question_asked({QuestionKind::disk, "DISK2"});
  EXPECT_EQ(console.read_key(), KEY_NONE);
  EXPECT_EQ(keyboard.lines + keyboard.keys, 0);
}

TEST(AnswersConsole, DisksAutoPutsTheDiskInOnceAndGivesUpWhenItIsNotInTheSet) {
  Keyboard keyboard;
  Answers answers = parsed("disks=auto\n");
  AnswersConsole console(keyboard, answers, true);
  console.set_disk_finder([](const std::string& label) { return label == "DISK2"; });
  console.question_asked({QuestionKind::disk, "DISK2"});
  EXPECT_EQ(console.read_key(), '\r');
  // The same disk asked for at once again: putting it in did not help.
  console.question_asked({QuestionKind::disk, "DISK2"});
  EXPECT_EQ(console.read_key(), KEY_ESC);
  console.question_asked({QuestionKind::disk, "DISK3"});
  EXPECT_EQ(console.read_key(), KEY_ESC);
  console.question_asked({QuestionKind::disk, "DISK2"});
  EXPECT_EQ(console.read_key(), '\r');
  EXPECT_EQ(keyboard.keys, 0);
}

// Screen lines go to the programs, in file order, beside the KEY=VALUE
// answers; a malformed one is the file's fault at its line.
TEST(AnswersFile, ScreenLinesAreTheProgramsAnswers) {
  const Answers answers = parsed("app=C:\\APP\nscreen: Sound card = 2{Enter}\n  SCREEN: Name? = a = b\n");
  ASSERT_EQ(answers.entries.size(), 1u);
  ASSERT_EQ(answers.screen.size(), 2u);
  EXPECT_EQ(answers.screen[0].text, "Sound card");
  EXPECT_EQ(answers.screen[0].keys_text, "2{Enter}");
  EXPECT_EQ(answers.screen[0].line, 2);
  EXPECT_EQ(answers.screen[1].text, "Name?");
  EXPECT_EQ(answers.screen[1].keys_text, "a = b");
  for (const char* bad : {"screen: no equals\n", "screen: X = {Nokey}\n", "screen:  = 1\n"}) {
    Answers out;
    std::string error;
    EXPECT_FALSE(parse_answers("a.ans", std::string("create=yes\n") + bad, out, error)) << bad;
    EXPECT_TRUE(error.starts_with("a.ans:2: ")) << error;
  }
}

// What the keyboard answered is saved with the file's used answers and the
// programs' screen answers, so that the saved file replays the run.
TEST(AnswersFile, KeyboardAnswersAreSavedAsAFileThatReplaysThem) {
  struct Typist : Keyboard {
    std::string next_line;
    int next_key = 0;
    bool read_line(std::string& line) override {
      line = next_line;
      return true;
    }
    int read_key() override { return next_key; }
  } keyboard;
  Answers answers = parsed("app=C:\\APP\nunused=C:\\X\n");
  AnswersConsole console(keyboard, answers, true);
  std::string line;
  console.question_asked({QuestionKind::path, "APP"});
  console.read_line(line);
  console.question_asked({QuestionKind::path, "Data"});
  keyboard.next_line = "C:\\FIRST";
  console.read_line(line);
  console.question_asked({QuestionKind::path, "Data", true});
  keyboard.next_line = "C:\\DATA";
  console.read_line(line);
  keyboard.next_line = "not an answer";
  console.read_line(line);
  console.question_asked({QuestionKind::create, "C:\\DATA"});
  keyboard.next_key = 'x';
  console.read_key();
  keyboard.next_key = 'y';
  console.read_key();
  console.question_asked({QuestionKind::monitor, ""});
  keyboard.next_key = 'B';
  console.read_key();
  console.question_asked({QuestionKind::disk, "DISK2"});
  keyboard.next_key = '\r';
  console.read_key();
  console.question_asked({QuestionKind::ibm, ""});
  keyboard.next_key = 27;
  console.read_key();
  ScreenAnswer menu;
  std::string error;
  ASSERT_TRUE(parse_screen_answer("screen: Choose = 2", menu, error)) << error;
  const std::string text = saved_answers_text(answers, console.typed(), {menu});
  EXPECT_EQ(text,
            "# dosinst answers\nAPP=C:\\APP\nDATA=C:\\DATA\ncreate=yes\nmonitor=b\ndisks=auto\n"
            "screen: Choose = 2\n");
  Answers again;
  EXPECT_TRUE(parse_answers("saved", text, again, error)) << error;
  EXPECT_EQ(again.entries.size(), 5u);
  EXPECT_EQ(again.screen.size(), 1u);
}

}  // namespace
}  // namespace dosinst
