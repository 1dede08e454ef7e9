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

}  // namespace
}  // namespace dosinst
