// The screen session over a real socket, with a child process in the place
// of DOSBox and its resident program: the greeting's token, the screen, the
// answers typed, the end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/screen/screen_link.h"

using namespace dosinst;

namespace {

// The frame is the byte FEh, the type, the payload's length with its low byte first, then the
// payload. The high length byte is fixed at zero here, so a payload must stay below 256 bytes.
std::string frame(char type, const std::string& payload) {
  return std::string("\xFE") + type + static_cast<char>(payload.size()) + '\0' + payload;
}

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // The helpers run in the forked child, where a failed gtest assertion would not reach the
  // parent. They end it with codes of their own, 10 to 13, which the parent would see in place of
  // '3'; _exit also skips the exit handlers and buffered output inherited from the parent.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(10);
  return fd;
}

void send_all(int fd, const std::string& bytes) {
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(11);
}

// Stands in for DOSBox: a stranger's connection first, then the resident
// program's greeting and a screen of one question; exits with the ASCII
// code of the first key it receives.
[[noreturn]] void fake_dosbox(int port, const std::string& token) {
  ::alarm(20);
  const int stranger = connect_to(port);
  send_all(stranger, frame('H',
                           "\x01"
                           "WRONG"));
  ::close(stranger);
  const int fd = connect_to(port);
  send_all(fd, frame('H', "\x01" + token));
  send_all(fd, frame('M', std::string("\x03\x0A\x02\x02", 4)));
  // Row 0, then 09h for ten literal characters. The literal is split because C is a hex digit and
  // would be read into the \x09 escape; the length 12 keeps the leading NUL.
  send_all(fd, frame('R', std::string("\x00\x09"
                                      "Card (1-4)",
                                      12)));
  char key[3];
  std::size_t got = 0;
  // A stream socket may deliver the three bytes in pieces, so they are gathered until all have
  // come.
  while (got < 3) {
    const ssize_t n = ::read(fd, key + got, 3 - got);
    if (n <= 0) ::_exit(12);
    got += static_cast<std::size_t>(n);
  }
  ::_exit(key[0] == 'K' ? static_cast<unsigned char>(key[2]) : 13);
}

}  // namespace

TEST(ScreenSession, OnlyTheGreetedConnectionIsTheScreenAndAnswersReachIt) {
  ScreenLink link;
  std::string error;
  ASSERT_TRUE(link.open(error)) << error;
  EXPECT_EQ(link.token().size(), 16u);
  EXPECT_EQ(screen_serial_line(link),
            "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(link.port()) + " transparent:1");
  EXPECT_EQ(screen_autoexec_load('Y', link), "Y:\\SCRLINK.COM " + link.token());

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The port and token reach the child through the fork, so the link must be open before it.
  // fake_dosbox never returns, which keeps the child out of the assertions below.
  if (child == 0) fake_dosbox(link.port(), link.token());

  std::vector<ScreenAnswer> answers(1);
  ASSERT_TRUE(parse_screen_answer("screen: Card (1-4) = 3", answers[0], error));
  ScreenAnswerer answerer(answers, ScreenRules{100, 10000, true});
  const ScreenSessionResult result = run_screen_session(link, child, ScreenSessionOptions{}, answerer);
  int status = 0;
  // The session must leave the child unreaped, or this waitpid would fail.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(result.ending, ScreenEnding::program_ended);
  EXPECT_EQ(result.last_screen, "Card (1-4)");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), '3');
}

TEST(ScreenSession, AChildThatNeverConnectsIsNoLink) {
  ScreenLink link;
  std::string error;
  ASSERT_TRUE(link.open(error)) << error;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(20);
    ::pause();
    ::_exit(0);
  }
  ScreenAnswerer answerer({}, ScreenRules{});
  ScreenSessionOptions options;
  // The child lives on without connecting, so this limit has to end the wait.
  options.connect_ms = 300;
  const ScreenSessionResult result = run_screen_session(link, child, options, answerer);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(result.ending, ScreenEnding::no_link);
}

TEST(ResidentProgram, IsWrittenAsTheComFileNasmMade) {
  if (!resident_program_available()) GTEST_SKIP() << "built without nasm";
  char templ[] = "/tmp/dosinst-scrlink-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  const std::string dir = templ;
  std::string error;
  ASSERT_TRUE(write_resident_program(dir, error)) << error;
  FILE* f = std::fopen((dir + "/SCRLINK.COM").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char first = 0;
  EXPECT_EQ(std::fread(&first, 1, 1, f), 1u);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  std::remove((dir + "/SCRLINK.COM").c_str());
  ::rmdir(dir.c_str());
  EXPECT_EQ(first, 0xE9);  // the jump over the resident part
  EXPECT_GT(size, 1000);
  // The 64 KB segment less the 256 bytes of the program segment prefix: 65536 - 256 = 65280.
  EXPECT_LT(size, 65280);  // a .COM file fits its segment
  // The directory does not exist, so the write must report failure.
  EXPECT_FALSE(write_resident_program(dir + "/missing", error));
}
