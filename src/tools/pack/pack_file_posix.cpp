#include "tools/pack/pack_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/host/host_files.h"
#include "tools/pack/packbits_encoder.h"
#include "tools/pack/temp_output.h"

namespace dosinst {

namespace {

constexpr std::size_t READ_BLOCK = 64 * 1024;

std::string fault(const char* what, const std::string& name, int error_number) {
  return std::string(what) + " " + name + ": " + std::strerror(error_number);
}

// Closes `fd` when it goes.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Copies `in` packed into `out`; false with errno set and `reading` telling
// which side failed.
bool pack_stream(int in, int out, bool& reading) {
  PackBitsEncoder encoder;
  std::vector<unsigned char> block(READ_BLOCK);
  std::vector<unsigned char> packed;
  packed.reserve(static_cast<std::size_t>(packed_size_bound(READ_BLOCK)) + PackBitsEncoder::DEFAULT_WINDOW);
  for (;;) {
    const ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0 && errno == EINTR) continue;
    reading = true;
    if (n < 0) return false;
    if (n == 0) break;
    encoder.write(block.data(), static_cast<std::size_t>(n), packed);
    reading = false;
    if (!write_all(out, reinterpret_cast<const char*>(packed.data()), packed.size())) return false;
    packed.clear();
  }
  encoder.finish(packed);
  reading = false;
  return write_all(out, reinterpret_cast<const char*>(packed.data()), packed.size());
}

// Why an existing `output` may not be replaced, or empty when it may (or
// does not exist). A link would be replaced by the packed file, not its
// target; a device, a FIFO or a directory is no file to replace.
std::string output_refusal(const std::string& output) {
  struct stat st {};
  if (::lstat(output.c_str(), &st) != 0) return "";
  if (S_ISLNK(st.st_mode)) return output + " is a symbolic link; nothing is written";
  if (!S_ISREG(st.st_mode)) return output + " is not a regular file; nothing is written";
  return "";
}

}  // namespace

PackOutcome pack_file(const std::string& input, const std::string& output, std::string& error) {
  FileDescriptor in;
  // Not blocking: a FIFO opens at once instead of waiting for a writer, and
  // is then refused.
  in.fd = ::open(input.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat in_stat {};
  if (in.fd < 0 || ::fstat(in.fd, &in_stat) != 0) {
    error = fault("cannot read", input, errno);
    return PackOutcome::failed;
  }
  if (S_ISDIR(in_stat.st_mode)) {
    error = fault("cannot read", input, EISDIR);
    return PackOutcome::failed;
  }
  if (!S_ISREG(in_stat.st_mode)) {
    error = "cannot read " + input + ": not a regular file";
    return PackOutcome::failed;
  }
  error = output_refusal(output);
  if (!error.empty()) return PackOutcome::refused;
  struct stat out_stat {};
  if (::stat(output.c_str(), &out_stat) == 0 && out_stat.st_dev == in_stat.st_dev &&
      out_stat.st_ino == in_stat.st_ino) {
    error = output + " is the input itself; nothing is written";
    return PackOutcome::failed;
  }

  std::string temp = output + ".XXXXXX";
  FileDescriptor out;
  out.fd = make_temp(temp);
  if (out.fd < 0) {
    error = fault("cannot write", output, errno);
    return PackOutcome::failed;
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool reading = false;
  bool done = ::fchmod(out.fd, 0666 & ~mask) == 0 && pack_stream(in.fd, out.fd, reading);
  int error_number = errno;
  if (done) {
    done = ::close(out.fd) == 0;
    out.fd = -1;
    error_number = errno;
  }
  // What took the output's place while the input was packed is left alone too.
  if (done && !(error = output_refusal(output)).empty()) {
    remove_temp(temp);
    return PackOutcome::refused;
  }
  if (done && !rename_temp(temp, output)) {
    done = false;
    error_number = errno;
  }
  if (!done) {
    remove_temp(temp);
    error = reading ? fault("cannot read", input, error_number) : fault("cannot write", output, error_number);
    return PackOutcome::failed;
  }
  return PackOutcome::packed;
}

}  // namespace dosinst
