// The key decoder and the line editor of answers on a terminal, fed bytes as
// a terminal sends them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/key_decoder.h"
#include "platform/console/line_editor.h"

namespace dosinst {
namespace {

// Bytes in bursts: within a burst every byte is there at once; between two
// bursts a wait with a time limit runs out.
class Bursts {
 public:
  explicit Bursts(std::vector<std::string> bursts) : bursts_(std::move(bursts)) {}
  int operator()(int ms) {
    while (burst_ < bursts_.size() && at_ == bursts_[burst_].size()) {
      ++burst_;
      at_ = 0;
      if (ms >= 0) return -1;
    }
    if (burst_ >= bursts_.size()) return -1;
    return static_cast<unsigned char>(bursts_[burst_][at_++]);
  }

 private:
  std::vector<std::string> bursts_;
  std::size_t burst_ = 0;
  std::size_t at_ = 0;
};

std::vector<KeyKind> decode_all(std::vector<std::string> bursts) {
  Bursts source(std::move(bursts));
  const ByteSource read = [&source](int ms) { return source(ms); };
  std::vector<KeyKind> kinds;
  for (Key key = decode_key(read); key.kind != KeyKind::none; key = decode_key(read)) {
    kinds.push_back(key.kind);
  }
  return kinds;
}

TEST(KeyDecoder, BytesAndSequencesMakeOneKeyEach) {
  using K = KeyKind;
  const struct {
    std::vector<std::string> input;
    std::vector<KeyKind> keys;
  } cases[] = {
      {{"a \x7e\xc3\xa9"}, {K::character, K::character, K::character, K::character, K::character}},
      {{"\r\n\x7f\x08\x15\x04\x03\t"},
       {K::enter, K::enter, K::backspace, K::backspace, K::erase_line, K::end_of_file, K::control,
        K::control}},
      {{"\x1b[D\x1b[C\x1b[H\x1b[F\x1bOH\x1bOF"}, {K::left, K::right, K::home, K::end, K::home, K::end}},
      {{"\x1b[1~\x1b[7~\x1b[4~\x1b[8~\x1b[3~"}, {K::home, K::home, K::end, K::end, K::erase_right}},
      {{"\x1b[1;5D\x1b[1;2C\x1b[3;5~\x1bOD"}, {K::left, K::right, K::erase_right, K::left}},
      // Up, Down, F1, F5, Insert, the Linux console's F1, Alt-x, Shift-F1,
      // each taken whole: the byte after it is a key of its own.
      {{"\x1b[Ax\x1b[B\x1bOP\x1b[15~\x1b[2~\x1b[[A\x1bx\x1b[1;2Py"},
       {K::other, K::character, K::other, K::other, K::other, K::other, K::other, K::other, K::other,
        K::character}},
      // A lone Esc is followed by a pause; a sequence cut off by a pause or
      // by a byte that cannot belong to it is dropped.
      {{"\x1b", "\x1b", "a"}, {K::esc, K::esc, K::character}},
      {{"\x1b[1", "x"}, {K::other, K::character}},
      {{"\x1b[1\x1b", "x"}, {K::other, K::character}},
      {{"\x1b[" + std::string(40, '1') + "~"},
       {K::other, K::character, K::character, K::character, K::character, K::character, K::character,
        K::character, K::character, K::character}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_all(c.input), c.keys) << testing::PrintToString(c.input);
  }
}

struct Edited {
  bool ended_by_enter;
  std::string text;
  std::string screen;
};

Edited edit(std::vector<std::string> bursts, LineGeometry geometry = {}) {
  Bursts source(std::move(bursts));
  Edited result{false, "", ""};
  const auto show = [&result](const std::string& screen) { result.screen += screen; };
  result.ended_by_enter = edit_line([&source](int ms) { return source(ms); }, geometry, show, result.text);
  return result;
}

TEST(LineEditor, KeysEditTheTextAndTheScreenFollows) {
  const struct {
    std::vector<std::string> input;
    std::string text;
    std::string screen;
  } cases[] = {
      {{"abc\n"}, "abc", "abc\n"},
      {{"ab\r"}, "ab", "ab\n"},
      // Inserting in the middle redraws the tail and steps back over it.
      {{"ac\x1b[Db\n"}, "abc", "ac\bbc\bc\n"},
      {{"bc\x1b[Ha\x1b[Fd\n"}, "abcd", "bc\b\babc\b\bbcd\n"},
      {{"ab\x1b[1;5Dc\n"}, "acb", "ab\bcb\bb\n"},
      {{"ab\x1b[D\x1b[D\x1b[C\n"}, "ab", "ab\b\bab\n"},
      {{"\x1b[Da\x1b[C\x1b[3~\n"}, "a", "a\n"},
      {{"abc\x7f\x08\n"}, "a", "abc\b \b\b \b\n"},
      {{"abc\x1b[D\x7f\n"}, "ac", "abc\b\bc \b\bc\n"},
      {{"abc\x1b[H\x1b[3~\n"}, "bc", "abc\b\b\bbc \b\b\bbc\n"},
      {{"\x7f\x1b[H\x15\n"}, "", "\n"},
      {{"abc\x1b[D\x15x\n"}, "x", "abc\b\b\b   \b\b\bx\n"},
      // Every other key, Esc and control bytes change nothing.
      {{"a\x1b[A\x1b[B\x1bOP\x1b[15~\x1b[2~\x1bx\t\x01", "\x1b", "b\n"}, "ab", "ab\n"},
      {{"a\x04\n"}, "a", "a\n"},
      // UTF-8: a character is moved over, erased and shown whole.
      {{"a\xc3\xa9\x1b[Dx\n"}, "ax\xc3\xa9", "a\xc3\xa9\bx\xc3\xa9\b\xc3\xa9\n"},
      {{"\xe2\x82\xac\xf0\x9f\x98\x80\x7f\x1b[D\x1b[3~\n"}, "", "\xe2\x82\xac\xf0\x9f\x98\x80\b \b\b \b\n"},
      {{"\xc3\xa9\x1b[H\x1b[C\n"}, "\xc3\xa9", "\xc3\xa9\b\xc3\xa9\n"},
      {{"\xc3\xa9\xc3\xa9\x15\n"}, "", "\xc3\xa9\xc3\xa9\b\b  \b\b\n"},
      // A broken character stays as it came.
      {{"\xc3"
        "a\x80\n"},
       "\xc3"
       "a\x80",
       "\xc3"
       "a\x80\n"},
  };
  for (const auto& c : cases) {
    const Edited e = edit(c.input);
    EXPECT_TRUE(e.ended_by_enter) << testing::PrintToString(c.input);
    EXPECT_EQ(e.text, c.text) << testing::PrintToString(c.input);
    EXPECT_EQ(e.screen, c.screen) << testing::PrintToString(c.input);
  }
}

TEST(LineEditor, TheHomeAndEndSequencesOfEveryTerminalAgree) {
  for (const char* home : {"\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[7~"}) {
    for (const char* end : {"\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[8~"}) {
      const Edited e = edit({std::string("bc") + home + "a" + end + "d\n"});
      EXPECT_EQ(e.text, "abcd") << home << end;
    }
  }
}

TEST(LineEditor, ALongLineWrapsAndTheCursorCrossesTheRows) {
  // Four columns are left on the prompt's row of a screen ten wide.
  const LineGeometry geometry{6, 10};
  const struct {
    std::string input;
    std::string text;
    std::string screen;
  } cases[] = {
      {"abcdef\n", "abcdef", "abcd\r\nef\n"},
      {"abcd\n", "abcd", "abcd\r\n"},
      {"abcdef\x1b[Hx\n", "xabcdef", "abcd\r\nef\x1b[1A\r\x1b[6Cxabcdef\x1b[1A\r\x1b[7Cabcdef\n"},
      {"abcde\x7f\x7f\n", "abc", "abcd\r\ne\b \b\x1b[1A\r\x1b[9C \r\n\x1b[1A\r\x1b[9C\n"},
      {"abcdefghijklmn\x15\n", "",
       "abcd\r\nefghijklmn\r\n\x1b[2A\r\x1b[6C              \r\n\x1b[2A\r\x1b[6C\n"},
  };
  for (const auto& c : cases) {
    const Edited e = edit({c.input}, geometry);
    EXPECT_EQ(e.text, c.text) << testing::PrintToString(c.input);
    EXPECT_EQ(e.screen, c.screen) << testing::PrintToString(c.input);
  }
  const Edited full_row = edit({"ab\x1b[H\n"}, {10, 10});
  EXPECT_EQ(full_row.screen, "ab\b\bab\n") << "a prompt that fills its row leaves the text to the next";
}

TEST(LineEditor, CtrlDOnAnEmptyLineAndTheEndOfInputEndTheLine) {
  const struct {
    std::string input;
    std::string text;
    std::string screen;
  } cases[] = {
      {"\x04", "", ""},   {"ab\x15\x04", "", "ab\b\b  \b\b"}, {"", "", ""},
      {"ab", "ab", "ab"}, {"a\xc3", "a\xc3", "a\xc3"},
  };
  for (const auto& c : cases) {
    const Edited e = edit({c.input});
    EXPECT_FALSE(e.ended_by_enter) << testing::PrintToString(c.input);
    EXPECT_EQ(e.text, c.text) << testing::PrintToString(c.input);
    EXPECT_EQ(e.screen, c.screen) << testing::PrintToString(c.input);
  }
}

TEST(LineEditor, NoEscapeByteReachesTheTextOrTheScreen) {
  // Every escape sequence cut at every point, followed by a pause.
  const std::string sequences[] = {"\x1b[1;5D", "\x1b[15~", "\x1bOP", "\x1b[[A", "\x1b[3~"};
  for (const std::string& s : sequences) {
    for (std::size_t cut = 1; cut <= s.size(); ++cut) {
      const Edited e = edit({"a" + s.substr(0, cut), "b\n"});
      EXPECT_EQ(e.text.find('\x1b'), std::string::npos) << testing::PrintToString(e.text);
      EXPECT_EQ(e.screen.find('\x1b'), std::string::npos) << testing::PrintToString(e.screen);
    }
  }
}

}  // namespace
}  // namespace dosinst
