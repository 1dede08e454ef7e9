// A machine that passes every call on to another one: the base of the
// machines that stand in front of the host's and watch what goes through,
// each overriding only the calls it watches.
#pragma once

#include "platform/dos.h"

namespace dosinst {

// Holds no state of its own beyond the reference and hands results back unchanged, so several of
// these can be stacked. An override replaces the forwarding: it must call next_ itself, or this
// class's version, if the call is still to reach the machine behind. A virtual method added to Dos
// with a default body needs a forwarder here too, or calls to it would stop at this layer.
class ForwardingDos : public Dos {
 public:
  // `next` must outlive this machine.
  explicit ForwardingDos(Dos& next) : next_(next) {}

  int current_drive() override { return next_.current_drive(); }
  bool drive_valid(const char* letter_colon) override { return next_.drive_valid(letter_colon); }
  bool free_space(int drive, std::uint64_t& bytes) override { return next_.free_space(drive, bytes); }
  bool change_dir(const char* path) override { return next_.change_dir(path); }
  bool make_dir(const char* path) override { return next_.make_dir(path); }
  bool remove_dir(const char* path) override { return next_.remove_dir(path); }

  bool label_find_first(LabelRecord& record) override { return next_.label_find_first(record); }
  bool label_find_next(LabelRecord& record) override { return next_.label_find_next(record); }
  void change_disk(const char* wanted) override { next_.change_disk(wanted); }

  // Handles are the next machine's own numbers, passed through untranslated; an override that
  // hands out different ones must map them back in the other calls that take a handle.
  int open_file(const char* path, OpenMode mode) override { return next_.open_file(path, mode); }
  long read_file(int handle, void* buffer, std::size_t count) override {
    return next_.read_file(handle, buffer, count);
  }
  long write_file(int handle, const void* buffer, std::size_t count) override {
    return next_.write_file(handle, buffer, count);
  }
  bool truncate_file(int handle) override { return next_.truncate_file(handle); }
  bool close_file(int handle) override { return next_.close_file(handle); }
  bool same_file(int handle_a, int handle_b) override { return next_.same_file(handle_a, handle_b); }
  bool file_size(int handle, std::uint64_t& bytes) override { return next_.file_size(handle, bytes); }
  bool delete_file(const char* path) override { return next_.delete_file(path); }
  // Goes straight to the next machine's transfer, not through read_file and write_file of this
  // object. A derived class that watches file data by overriding those two sees nothing of these
  // bytes unless it overrides transfer as well.
  long transfer(int source, int dest, std::size_t count) override {
    return next_.transfer(source, dest, count);
  }

  void write_out(const char* data, std::size_t count) override { next_.write_out(data, count); }
  bool read_line(std::string& line) override { return next_.read_line(line); }
  void discard_input() override { next_.discard_input(); }
  int read_key() override { return next_.read_key(); }

  bool get_env(const char* name, std::string& value) override { return next_.get_env(name, value); }
  void set_env(const char* name, const std::string& value) override { next_.set_env(name, value); }

  int start_program(const char* path, const char* const* argv) override {
    return next_.start_program(path, argv);
  }
  int run_interpreter(const char* const* argv) override { return next_.run_interpreter(argv); }
  void changes_by(const char* dos_path) override { next_.changes_by(dos_path); }

  // Notices are forwarded like the other calls, so an override that swallows one hides it from the
  // machines behind.
  void copy_started(std::uint64_t size) override { next_.copy_started(size); }
  void copy_progress(std::uint64_t done) override { next_.copy_progress(done); }
  void copy_ended() override { next_.copy_ended(); }
  void question_asked(const Question& question) override { next_.question_asked(question); }
  void file_written(const char* dos_path) override { next_.file_written(dos_path); }
  void note(const std::string& line) override { next_.note(line); }

 protected:
  // Protected so that overrides can reach the next machine directly.
  Dos& next_;
};

}  // namespace dosinst
