/*
 * Opens the listening socket with its token and runs the session in one loop on one thread. Each
 * turn polls the sockets and the keyboard, feeds received bytes through the decoder into the
 * screen, draws it, asks the answerer for a step and sends waiting keys. Nothing is drawn, typed
 * or answered until a connection has greeted with the right token. The link must be opened before
 * the session runs, and the child is only watched, so the caller still has to reap it.
 */
#include "platform/screen/screen_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/host/host_files.h"
#include "platform/screen/dos_keys.h"
#include "platform/screen/terminal_renderer.h"

namespace dosinst {

namespace {

// Connections that may come before the right one (another local user's, a
// port scanner's) are dropped; after this many the link gives up.
constexpr int STRANGERS_MAX = 8;
// The loop wakes this often even when nothing arrives, because the settle, idle and connect times
// and the child's end are checked in it.
constexpr int POLL_MS = 50;
// Keys go out at most this many a turn of the loop (about 160 a second):
// the resident program keeps 64 until the BIOS buffer, which holds 15, has
// room for them, and a long answer must not overrun it.
constexpr std::size_t KEYS_PER_TURN = 8;

// The steady clock does not jump when the system time is set, so the differences taken from it
// hold.
long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The whole of `text` to `fd`; what cannot be written is lost.
void write_text(int fd, const std::string& text) { write_all(fd, text.data(), text.size()); }

// WNOWAIT leaves the child to be reaped by the caller. With WNOHANG a running child leaves si_pid
// at the 0 it was set to, so only an ended one matches. ECHILD, no such child any more, counts as
// ended.
bool child_ended(pid_t child) {
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;
  return info.si_pid == child;
}

// The keyboard in raw mode for as long as the session runs.
class RawTerminal {
 public:
  explicit RawTerminal(int fd) {
    // For no descriptor or one that is not a terminal, fd_ stays -1 and the destructor has nothing
    // to restore.
    if (fd < 0 || ::isatty(fd) == 0 || ::tcgetattr(fd, &saved_) != 0) return;
    termios raw = saved_;
    // Without ISIG, Ctrl-C arrives as byte 3 instead of ending dosinst; without ICRNL, Enter
    // arrives as 13 and not as 10.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &raw) == 0) fd_ = fd;
  }
  ~RawTerminal() {
    if (fd_ >= 0) ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  // A copy would restore the terminal a second time, perhaps after others have changed it.
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  int fd_ = -1;
  termios saved_{};
};

}  // namespace

// Closes the listening socket only; an accepted connection belongs to the session, which closes it
// itself.
ScreenLink::~ScreenLink() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

bool ScreenLink::open(std::string& error) {
  unsigned char random[8];
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    error = std::string("no random token for the screen link: ") + std::strerror(errno);
    return false;
  }
  static const char HEX[] = "0123456789ABCDEF";
  token_.clear();
  for (const unsigned char b : random) {
    // Two digits for each byte, high half first: 0x3F becomes "3F", and the 8 bytes make 16
    // characters.
    token_ += HEX[b >> 4];
    token_ += HEX[b & 15];
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below reads back which it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  // On a failure here the socket stays in listen_fd_ and the destructor closes it. The order is
  // fixed: the port is known only after bind.
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 4) != 0 ||
      ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    error = std::string("no port for the screen link: ") + std::strerror(errno);
    return false;
  }
  port_ = ntohs(address.sin_port);
  return true;
}

ScreenSessionResult run_screen_session(ScreenLink& link, pid_t child, const ScreenSessionOptions& options,
                                       ScreenAnswerer& answerer) {
  ScreenSessionResult result;
  // Its destructor gives the terminal its old settings back on every way out of this function.
  RawTerminal raw(options.terminal_in);
  TextScreen screen;
  TerminalRenderer renderer;
  LinkDecoder decoder;
  KeyboardAnswers typed;
  int connection = -1;
  bool greeted = false;
  int strangers = 0;
  const long long start = now_ms();
  // A count that stands for nothing drawn yet, so that the first screen is drawn whatever its own
  // count.
  unsigned long rendered = ~0UL;
  std::string text;
  unsigned long text_changes = ~0UL;
  std::string pending;                    // keyboard bytes not yet decoded
  std::vector<DosKey> outgoing;           // keys not yet sent
  int shown_rows = 0, shown_columns = 0;  // the terminal's size when last drawn
  bool keyboard_open = options.terminal_in >= 0;

  // The decoder is replaced too, or half a frame from a dropped connection would be joined to the
  // first bytes of the next.
  const auto drop_connection = [&] {
    if (connection >= 0) ::close(connection);
    connection = -1;
    decoder = LinkDecoder();
  };
  // Everything that is there to read on the connection; false at its end.
  const auto read_connection = [&] {
    char buffer[4096];
    const ssize_t n = ::read(connection, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) return true;
    if (n <= 0) return false;
    decoder.feed(buffer, static_cast<std::size_t>(n));
    LinkFrame frame;
    // One read may bring several frames, or only part of one, which the decoder keeps for the next
    // read.
    while (decoder.next(frame)) {
      if (!greeted) {
        // The greeting is applied to a screen of its own, so a stranger's frame never reaches the
        // one that is shown. Any first frame other than a greeting with this link's token ends the
        // connection.
        TextScreen hello;
        if (frame.type != 'H' || !apply_frame(frame, hello) || hello.token != link.token()) return false;
        greeted = true;
        continue;
      }
      apply_frame(frame, screen);
    }
    return true;
  };

  for (;;) {
    // Asked before the poll: if the child has ended by now, all it sent is already there to read.
    // The loop then polls without waiting and goes on until nothing is ready.
    const bool ended = child_ended(child);
    pollfd fds[3];
    nfds_t count = 0;
    int listen_at = -1, connection_at = -1, keyboard_at = -1;
    // One connection at a time, and none after the greeting: later callers are not accepted.
    if (!greeted && connection < 0 && link.listen_fd() >= 0) {
      listen_at = static_cast<int>(count);
      fds[count++] = pollfd{link.listen_fd(), POLLIN, 0};
    }
    if (connection >= 0) {
      connection_at = static_cast<int>(count);
      fds[count++] = pollfd{connection, POLLIN, 0};
    }
    // Before the greeting there is no program to type to, so earlier keys stay in the terminal's
    // buffer until then.
    if (keyboard_open && greeted) {
      keyboard_at = static_cast<int>(count);
      fds[count++] = pollfd{options.terminal_in, POLLIN, 0};
    }
    const int ready = ::poll(fds, count, ended ? 0 : POLL_MS);
    if (ready < 0 && errno != EINTR) break;
    if (listen_at >= 0 && (fds[listen_at].revents & POLLIN) != 0) {
      // A failed accept gives -1, the same as no connection, and the next turn listens again.
      connection = ::accept4(link.listen_fd(), nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (connection_at >= 0 && (fds[connection_at].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      if (!read_connection()) {
        // Only connections that never greeted are counted; the ninth ends the loop. Once greeted,
        // a lost connection is just closed and the session goes on until DOSBox ends or the
        // answerer gives up.
        if (!greeted && ++strangers > STRANGERS_MAX) break;
        drop_connection();
      }
    }
    if (keyboard_at >= 0 && (fds[keyboard_at].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[256];
      const ssize_t n = ::read(options.terminal_in, buffer, sizeof buffer);
      if (n > 0) {
        pending.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // The end of the keyboard's input does not end the session; the answers and the drawing go
        // on.
        keyboard_open = false;
      }
      std::vector<DosKey> keys;
      // Gives the bytes already read first, then waits up to `ms` for more, so a key whose
      // sequence was split between two reads is still decoded whole.
      const ByteSource source = [&](int ms) -> int {
        if (pending.empty()) {
          pollfd one{options.terminal_in, POLLIN, 0};
          if (ms < 0 || ::poll(&one, 1, ms) <= 0) return -1;
          char c;
          if (::read(options.terminal_in, &c, 1) != 1) return -1;
          return static_cast<unsigned char>(c);
        }
        // Through unsigned char, as a byte 0xFF would otherwise look like the -1 for no byte.
        const int c = static_cast<unsigned char>(pending[0]);
        pending.erase(0, 1);
        return c;
      };
      while (!pending.empty())
        if (const auto key = read_dos_key(source)) {
          keys.push_back(*key);
          // Recorded before the key is sent, with the screen as it stood when the key was read and
          // not yet changed by its echo.
          typed.add(screen_rows(screen), screen.cursor_row, *key);
        }
      if (!keys.empty()) {
        outgoing.insert(outgoing.end(), keys.begin(), keys.end());
        answerer.typed(now_ms());
      }
    }
    if (greeted && options.terminal_out >= 0) {
      // A terminal that changed its size is drawn afresh, within it.
      winsize size{};
      if (::ioctl(options.terminal_out, TIOCGWINSZ, &size) == 0) {
        renderer.set_terminal_size(size.ws_row, size.ws_col);
        if (size.ws_row != shown_rows || size.ws_col != shown_columns) rendered = ~0UL;
        shown_rows = size.ws_row;
        shown_columns = size.ws_col;
      }
    }
    if (greeted && screen.changes != rendered && options.terminal_out >= 0) {
      write_text(options.terminal_out, renderer.render(screen));
      rendered = screen.changes;
    }
    if (greeted) {
      // The text is rebuilt only after a change, but the step below is asked for every turn, since
      // time alone can make an answer due.
      if (text_changes != screen.changes) {
        text = screen_text(screen);
        text_changes = screen.changes;
      }
      std::vector<DosKey> keys;
      const ScreenStep step = answerer.step(text, screen.changes, now_ms(), keys);
      if (step == ScreenStep::type) outgoing.insert(outgoing.end(), keys.begin(), keys.end());
      if (step == ScreenStep::give_up) {
        result.ending = ScreenEnding::gave_up;
        break;
      }
    }
    if (!outgoing.empty() && connection >= 0) {
      // The rest waits for later turns: 20 keys go out as 8, 8 and 4.
      const std::size_t n = std::min(outgoing.size(), KEYS_PER_TURN);
      write_text(connection, link_key_bytes(std::vector<DosKey>(outgoing.begin(), outgoing.begin() + n)));
      outgoing.erase(outgoing.begin(), outgoing.begin() + n);
    }
    if (ended) {
      // What DOSBox sent before it ended has been read.
      if (connection >= 0 && ready > 0) continue;
      // A program that ends at once may take DOSBox with it before the
      // greeting is out: that is an end like any other.
      result.ending = ScreenEnding::program_ended;
      break;
    }
    // Counted from the start of the session, so strangers that connect in between do not extend
    // the time.
    if (!greeted && now_ms() - start > options.connect_ms) {
      result.ending = ScreenEnding::no_link;
      break;
    }
  }
  drop_connection();
  if (greeted && options.terminal_out >= 0) write_text(options.terminal_out, renderer.finish() + "\r\n");
  result.typed = typed.answers();
  result.last_screen = screen_text(screen);
  result.graphics = screen.graphics;
  return result;
}

}  // namespace dosinst
