#include "platform/host/host_console.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"
#include "platform/dos.h"
#include "platform/host/host_files.h"
#include "platform/streams/console_line.h"

namespace dosinst {

namespace {

// The terminal's mode while a key is read, and how to put it back from a
// signal handler: only async-signal-safe calls are made there.
struct termios saved_mode;
volatile sig_atomic_t raw_active = 0;
const int restore_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
struct sigaction previous_actions[sizeof restore_signals / sizeof restore_signals[0]];

void enter_raw_mode();
void on_signal(int sig);

void restore_and_reraise(int sig) {
  const bool was_raw = raw_active != 0;
  if (was_raw) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_active = 0;
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, sig);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  raise(sig);
  // Only a stop returns here, once the program is continued.
  struct sigaction again {};
  again.sa_handler = on_signal;
  sigemptyset(&again.sa_mask);
  sigaction(sig, &again, nullptr);
  if (was_raw) enter_raw_mode();
}

void on_signal(int sig) {
  const int saved_errno = errno;
  restore_and_reraise(sig);
  errno = saved_errno;
}

void install_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (std::size_t i = 0; i < sizeof restore_signals / sizeof restore_signals[0]; ++i) {
    struct sigaction act {};
    act.sa_handler = on_signal;
    sigemptyset(&act.sa_mask);
    sigaction(restore_signals[i], &act, &previous_actions[i]);
    if (previous_actions[i].sa_handler == SIG_IGN)
      sigaction(restore_signals[i], &previous_actions[i], nullptr);
  }
}

void enter_raw_mode() {
  if (tcgetattr(STDIN_FILENO, &saved_mode) != 0) return;
  struct termios raw = saved_mode;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void leave_raw_mode() {
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  raw_active = 0;
}

// Waits until `fd` is ready for `events`. A descriptor left non-blocking
// by another program answers EAGAIN instead of waiting; that is not the end
// of the input, nor a failed write. False when the descriptor cannot be
// waited on.
bool wait_ready(int fd, short events) {
  struct pollfd pfd {
    fd, events, 0
  };
  for (;;) {
    const int r = poll(&pfd, 1, -1);
    if (r < 0 && errno == EINTR) continue;
    return r > 0 && (pfd.revents & POLLNVAL) == 0;
  }
}

int read_byte_from_stdin() {
  unsigned char c;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(STDIN_FILENO, POLLIN)) continue;
    return -1;
  }
}

// Writes all of `data` to standard output; the errno of the failure, or 0.
int write_out_all(const char* data, std::size_t count) {
  return write_all(STDOUT_FILENO, data, count) ? 0 : errno;
}

// A write to a pipe whose reader has gone fails with EPIPE and is reported
// at exit like any other write error, instead of ending the program silently.
// A handler, not SIG_IGN: handlers do not pass to the programs the script
// starts, so they get SIGPIPE as usual.
void on_broken_pipe(int) {}

void catch_broken_pipe() {
  struct sigaction act {};
  act.sa_handler = on_broken_pipe;
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_RESTART;
  struct sigaction previous {};
  sigaction(SIGPIPE, &act, &previous);
  if (previous.sa_handler == SIG_IGN) sigaction(SIGPIPE, &previous, nullptr);
}

constexpr std::size_t OUTPUT_BUFFER = 1 << 16;

// A byte that arrives within `ms` milliseconds, or -1.
int byte_within(int ms) {
  struct pollfd pfd {
    STDIN_FILENO, POLLIN, 0
  };
  for (;;) {
    const int r = poll(&pfd, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    return read_byte_from_stdin();
  }
}

// The terminal's bytes for the key decoder.
int terminal_byte(int ms) { return ms < 0 ? read_byte_from_stdin() : byte_within(ms); }

}  // namespace

bool open_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower descriptors are open, so this one is the lowest free.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    if (opened >= 0) ::close(opened);
    return false;
  }
  return true;
}

HostConsole::HostConsole() {
  struct termios probe;
  terminal_ = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &probe) == 0;
  out_terminal_ = isatty(STDOUT_FILENO) == 1;
  pending_.reserve(OUTPUT_BUFFER);
  catch_broken_pipe();
}

HostConsole::~HostConsole() {
  flush();
  leave_raw_mode();
}

void HostConsole::write(const char* data, std::size_t count) {
  // Each write is one message: on a terminal it is shown at once, so that a
  // line stands on the screen while the work it announces runs; elsewhere
  // the output is gathered into large writes.
  if (pending_.size() + count > OUTPUT_BUFFER) flush();
  if (count >= OUTPUT_BUFFER) {
    if (output_error_ == 0) output_error_ = write_out_all(data, count);
  } else {
    pending_.insert(pending_.end(), data, data + count);
  }
  if (out_terminal_) flush();
  // The column where an answer starts. Escape sequences are not followed;
  // only the line editor writes them, and it ends every line it edits.
  for (std::size_t i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    if (c == '\n' || c == '\r') {
      column_ = 0;
    } else if (c == '\b') {
      if (column_ > 0) --column_;
    } else if (c == '\t') {
      column_ = (column_ / 8 + 1) * 8;
    } else if (c >= 0x20 && c != 0x7F && (c & 0xC0) != 0x80) {
      ++column_;
    }
  }
}

void HostConsole::flush() {
  // After a failure the output is dropped: the error is reported once, at
  // the end.
  if (output_error_ == 0 && !pending_.empty())
    output_error_ = write_out_all(pending_.data(), pending_.size());
  pending_.clear();
}

int HostConsole::finish(int status) {
  flush();
  if (output_error_ == 0) return status;
  std::fprintf(stderr, "dosinst: cannot write standard output: %s\n", std::strerror(output_error_));
  output_error_ = 0;
  return status == 0 ? EXIT_OUTPUT_ERROR : status;
}

int HostConsole::next_byte() { return read_byte_from_stdin(); }

bool HostConsole::read_line(std::string& line) {
  if (!terminal_) {
    flush();
    return read_console_line([this] { return next_byte(); }, line);
  }
  // A terminal set not to echo gets no echo from the editor either.
  struct termios mode;
  const bool echo = tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
  // The mode changes before any output still held back shows, so that no key
  // typed at it is echoed by the terminal as well. On a terminal the prompt
  // itself is already on the screen: a key typed in the moment before the
  // question drops the keys typed ahead counts as typed ahead.
  install_handlers();
  enter_raw_mode();
  flush();
  LineGeometry geometry;
  geometry.column = column_;
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0) geometry.width = size.ws_col;
  const bool ended_by_enter = edit_line(
      terminal_byte, geometry,
      [this, echo](const std::string& screen) {
        if (!echo) return;
        write(screen.data(), screen.size());
        flush();
      },
      line);
  leave_raw_mode();
  return ended_by_enter;
}

void HostConsole::discard() {
  // Lines are taken whole, so only keys typed ahead on a terminal remain.
  if (terminal_) tcflush(STDIN_FILENO, TCIFLUSH);
}

int HostConsole::read_key() {
  if (!terminal_) {
    flush();
    const int c = next_byte();
    return c < 0 ? KEY_NONE : c;
  }
  install_handlers();
  enter_raw_mode();
  flush();
  const Key key = decode_key(terminal_byte);
  leave_raw_mode();
  if (key.kind == KeyKind::none) return KEY_NONE;
  if (key.kind == KeyKind::esc) return KEY_ESC;
  if (is_sequence_key(key.kind)) return KEY_EXTENDED;
  return key.byte;
}

}  // namespace dosinst
