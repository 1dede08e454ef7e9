// A console that answers the questions named in an answers file by itself
// and hands every other read to the keyboard, or, in a run without one,
// reports the end of input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/console/answers.h"

namespace dosinst {

class AnswersConsole : public Console {
 public:
  // `keyboard` false: no read reaches `host`, every unanswered one meets
  // the end of input. `host` and `answers` must outlive the console.
  AnswersConsole(Console& host, Answers& answers, bool keyboard);
  // How to tell whether the disk with a label is in the set; without it, none is.
  void set_disk_finder(std::function<bool(const std::string& label)> finder) {
    disk_finder_ = std::move(finder);
  }

  void write(const char* data, std::size_t count) override;
  void flush() override;
  bool read_line(std::string& line) override;
  void discard() override;
  int read_key() override;
  void question_asked(const Question& question) override;

  // Prints on standard error, one line each, the keys no question took.
  void report_unused();

  // The answers the keyboard gave to the installer's questions, in the
  // file's form (a path question's later answer replaces its earlier one).
  const std::vector<Answer>& typed() const { return typed_; }

 private:
  // The file's answer to the question expected, marked used; null when it has none.
  const Answer* answer_for_expected();
  // The file's answer to the path question now asked again, when it was
  // refused and no keyboard can answer instead; null otherwise.
  const Answer* refused_answer();
  Console& host_;
  Answers& answers_;
  std::function<bool(const std::string&)> disk_finder_;
  bool keyboard_;
  bool expecting_ = false;
  Question expected_;
  // The file's answer to the last path question, null when it had none.
  const Answer* path_given_ = nullptr;
  // The label of the disk put in at the last question: asked for again at
  // once, it was not the disk wanted after all.
  std::string inserted_;
  // The question that the keyboard answers now, none when `unanswered_` is false.
  bool unanswered_ = false;
  Question asked_;
  std::vector<Answer> typed_;
  void record_line(const std::string& line);
  void record_key(int key);
  void record(const std::string& key, const std::string& value);
};

}  // namespace dosinst
