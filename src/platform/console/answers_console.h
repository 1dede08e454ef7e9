// A console that answers the questions named in an answers file by itself
// and hands every other read to the keyboard, or, in a run without one,
// reports the end of input.
#pragma once

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console/answers.h"

namespace dosinst {

class AnswersConsole : public Console {
 public:
  // `labels`: the labels of the disks of the set, in search form.
  // `keyboard` false: no read reaches `host`, every unanswered one meets
  // the end of input. `host` and `answers` must outlive the console.
  AnswersConsole(Console& host, Answers& answers, std::vector<std::string> labels, bool keyboard);

  void write(const char* data, std::size_t count) override;
  void flush() override;
  bool read_line(std::string& line) override;
  void discard() override;
  int read_key() override;
  void expect(const Question& question) override;

  // Prints on standard error, one line each, the keys no question took.
  void report_unused();

 private:
  // The file's answer to the question expected, marked used; null when it has none.
  const Answer* answer_for_expected();
  bool wanted_in_set(const std::string& label) const;
  Console& host_;
  Answers& answers_;
  std::vector<std::string> labels_;
  bool keyboard_;
  bool expecting_ = false;
  Question expected_;
};

}  // namespace dosinst
