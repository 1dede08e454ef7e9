// The terminal screen of DOS programs: the link's frames, the screen they
// describe, its drawing on a terminal, the keys and the screen-matched
// answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/dos_keys.h"
#include "platform/screen/link_protocol.h"
#include "platform/screen/screen_answers.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_screen.h"

using namespace dosinst;

namespace {

// Both length bytes are filled in, low byte first: a payload of 300 bytes (012Ch) gets 2Ch 01h.
std::string frame(char type, const std::string& payload) {
  std::string out = "\xFE";
  out += type;
  out += static_cast<char>(payload.size() & 0xFF);
  out += static_cast<char>(payload.size() >> 8);
  return out + payload;
}

// The braces choose the constructor that takes a list of characters, so the string has exactly
// four bytes, zeros included. In the flags, 1 marks a graphics mode and 2 turns blinking on.
std::string mode_payload(int columns, int rows, int flags) {
  return std::string{3, static_cast<char>(columns), static_cast<char>(rows), static_cast<char>(flags)};
}

// A row of `text` in attribute 07h, blanks after it, as literal cells.
std::string row_payload(int row, const std::string& text, int columns) {
  // The text must not be longer than `columns`: the unsigned subtraction would wrap to a huge
  // count and the string constructor would throw.
  std::string cells = text + std::string(static_cast<std::size_t>(columns) - text.size(), ' ');
  std::string out(1, static_cast<char>(row));
  // A literal's count byte holds its length less one and must stay below 80h, where runs begin, so
  // a piece has at most 128 cells. Forty cells make one piece with the count 27h.
  for (std::size_t i = 0; i < cells.size(); i += 128) {
    const std::string part = cells.substr(i, 128);
    out += static_cast<char>(part.size() - 1);
    out += part;
  }
  return out;
}

// Takes out the frames that are complete so far; the start of an unfinished one stays in the
// decoder for the next feed.
std::vector<LinkFrame> frames_of(LinkDecoder& decoder) {
  std::vector<LinkFrame> out;
  LinkFrame f;
  while (decoder.next(f)) out.push_back(f);
  return out;
}

}  // namespace

TEST(LinkDecoder, FramesComeWholeWhateverTheChunksAndNoiseIsSkipped) {
  const std::string bytes = std::string("noise") + frame('H', "\x01TOKEN") + std::string("\x00\x01", 2) +
                            frame('C', "\x05\x06\x01");
  LinkDecoder decoder;
  std::vector<LinkFrame> got;
  // One byte at a time is the hardest chunking: each frame is split at every place it can be, its
  // header included.
  for (const char c : bytes) {
    decoder.feed(&c, 1);
    for (const auto& f : frames_of(decoder)) got.push_back(f);
  }
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 'H');
  EXPECT_EQ(got[0].payload, "\x01TOKEN");
  EXPECT_EQ(got[1].type, 'C');
  // Five bytes of "noise" before the first frame and the two stray bytes between the frames.
  EXPECT_EQ(decoder.skipped(), 7u);
}

TEST(LinkDecoder, UnknownTypesAndOverlongLengthsAreNotWaitedFor) {
  LinkDecoder decoder;
  // A length of 65535 would hold the decoder forever; it is skipped.
  const std::string bytes = std::string(
                                "\xFE"
                                "R\xFF\xFF",
                                4) +
                            "\xFEQ\x01\x00x" + frame('C', "\x01\x02\x01");
  decoder.feed(bytes.data(), bytes.size());
  // Everything was fed at once, so the C frame comes out only if the decoder drops the bad header
  // and looks for the next FEh in the bytes it already holds.
  const auto got = frames_of(decoder);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, 'C');
}

TEST(RowCells, DecodeLiteralsRunsAndAttributes) {
  struct Case {
    std::string cells;
    int columns;
    bool ok;
    std::string chars;
    std::string attrs;
  };
  // Below 80h a count byte n is followed by n + 1 literal characters; 80h repeats the next
  // character twice, 81h three times; FFh sets the attribute for the cells after it, 07h until
  // then. In the third row, FF 1F 00 'a' gives one cell in 1Fh and FF 4E 80 '-' two cells in 4Eh,
  // which fill the three columns.
  const Case cases[] = {
      {std::string("\x02"
                   "abc"),
       3, true, "abc", "\x07\x07\x07"},
      {std::string("\x81x", 2), 3, true, "xxx", "\x07\x07\x07"},
      {std::string("\xFF\x1F\x00"
                   "a\xFF\x4E\x80-",
                   8),
       3, true, "a--", "\x1F\x4E\x4E"},
      {std::string("\x02"
                   "ab"),
       3, false, "", ""},                                // literal cut short
      {std::string("\x81x\x00y", 4), 3, false, "", ""},  // more cells than the row
      {std::string("\x00"
                   "a",
                   2),
       3, false, "", ""},                       // fewer cells than the row
      {std::string("\xFF"), 1, false, "", ""},  // attribute missing
      {std::string("\x80"), 2, false, "", ""},  // run without its character
  };
  for (const auto& c : cases) {
    std::vector<Cell> cells;
    ASSERT_EQ(decode_row_cells(c.cells, c.columns, cells), c.ok) << testing::PrintToString(c.cells);
    // What a refused row leaves in `cells` is not part of the check.
    if (!c.ok) continue;
    std::string chars, attrs;
    for (const Cell& cell : cells) {
      chars += static_cast<char>(cell.ch);
      attrs += static_cast<char>(cell.attr);
    }
    EXPECT_EQ(chars, c.chars);
    EXPECT_EQ(attrs, c.attrs);
  }
}

TEST(TextScreen, FramesBuildTheScreenAndBadOnesChangeNothing) {
  TextScreen screen;
  // The mode must come first: it sets the size against which the later rows are checked.
  ASSERT_TRUE(apply_frame({'M', mode_payload(40, 25, 2)}, screen));
  EXPECT_EQ(screen.columns, 40);
  EXPECT_TRUE(screen.blink);
  ASSERT_TRUE(apply_frame({'R', row_payload(1, "  \xC9\xCD\xBB Sound card", 40)}, screen));
  // Column 5, row 1, not visible. The length is given because the last byte is zero and would
  // otherwise be lost.
  ASSERT_TRUE(apply_frame({'C', std::string("\x05\x01\x00", 3)}, screen));
  EXPECT_FALSE(screen.cursor_visible);
  // Taken after the accepted frames, so that a refused frame which still counts as a change shows
  // up below.
  const unsigned long changes = screen.changes;
  EXPECT_FALSE(apply_frame({'R', row_payload(25, "x", 40)}, screen));  // below the screen
  EXPECT_FALSE(apply_frame({'R', row_payload(2, "x", 41)}, screen));   // too wide
  EXPECT_FALSE(apply_frame({'M', mode_payload(200, 25, 0)}, screen));  // too wide a mode
  EXPECT_FALSE(apply_frame({'M', mode_payload(80, 0, 0)}, screen));    // no rows
  // A cursor frame needs three bytes; this one has just the column.
  EXPECT_FALSE(apply_frame({'C', "\x05"}, screen));
  EXPECT_EQ(screen.changes, changes);
  // The blank row 0 leaves the leading line feed, while the blanks at the end of row 1 and the
  // empty rows below it are dropped. Each box character becomes three bytes of UTF-8.
  EXPECT_EQ(screen_text(screen), "\n  \xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Sound card");
  ASSERT_TRUE(apply_frame({'M', mode_payload(80, 25, 1)}, screen));
  EXPECT_TRUE(screen.graphics);
  EXPECT_EQ(screen_text(screen), "");
  // The row would fit 80 columns, so it is the graphics mode alone that refuses it.
  EXPECT_FALSE(apply_frame({'R', row_payload(0, "x", 80)}, screen));  // no rows in a graphics mode
}

TEST(Cp437, GlyphsAndTypedCharacters) {
  EXPECT_STREQ(cp437_glyph(0xC4), "\xE2\x94\x80");  // ─
  EXPECT_STREQ(cp437_glyph(0xB3), "\xE2\x94\x82");  // │
  EXPECT_STREQ(cp437_glyph(0xDB), "\xE2\x96\x88");  // █
  EXPECT_STREQ(cp437_glyph(0x82), "\xC3\xA9");      // é
  // Code 0 is drawn as a blank; a real NUL sent to the terminal would not fill the cell.
  EXPECT_STREQ(cp437_glyph(0x00), " ");
  EXPECT_STREQ(cp437_glyph('A'), "A");
  EXPECT_EQ(cp437_from_utf8("\xC3\xA9"), 0x82);
  EXPECT_EQ(cp437_from_utf8("a"), 'a');
  // A character without a place in code page 437 gives -1, and so does a control character, though
  // CP437 has a glyph for code 01h.
  EXPECT_EQ(cp437_from_utf8("\xE2\x82\xAC"), -1);  // €
  EXPECT_EQ(cp437_from_utf8("\x01"), -1);
}

// The low four bits are the foreground, bits 4 to 6 the background, and bit 7 is blinking or a
// bright background, as the second argument says. DOS counts blue as 1 and red as 4, SGR the other
// way round: 1Fh is bright white (97) on blue (44), and 9Ah on blue gives 5 and 44 with blinking,
// 104 without.
TEST(TerminalRenderer, AttributesAsSgr) {
  EXPECT_EQ(sgr_for_attribute(0x07, true), "\x1b[0;37;40m");
  EXPECT_EQ(sgr_for_attribute(0x1F, true), "\x1b[0;97;44m");
  EXPECT_EQ(sgr_for_attribute(0x4E, true), "\x1b[0;93;41m");
  EXPECT_EQ(sgr_for_attribute(0x36, true), "\x1b[0;33;46m");  // brown on cyan
  EXPECT_EQ(sgr_for_attribute(0x9A, true), "\x1b[0;5;92;44m");
  EXPECT_EQ(sgr_for_attribute(0x9A, false), "\x1b[0;92;104m");
}

TEST(TerminalRenderer, DrawsEverythingFirstThenOnlyWhatChanged) {
  TextScreen screen;
  apply_frame({'M', mode_payload(10, 2, 2)}, screen);
  apply_frame({'R', row_payload(0, "ab", 10)}, screen);
  apply_frame({'C', std::string("\x02\x00\x01", 3)}, screen);
  TerminalRenderer renderer;
  const std::string first = renderer.render(screen);
  // rfind from position 0 matches at the very start or nowhere, so this asks whether the output
  // begins with reset, home and clear.
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(first.find("ab        "), std::string::npos);
  // The two sequences are six characters each. The cursor frame counts from 0 and the terminal
  // from 1, so column 2, row 0 becomes 1;3.
  EXPECT_EQ(first.substr(first.size() - 12), "\x1b[1;3H\x1b[?25h");

  apply_frame({'R', row_payload(0, "aX", 10)}, screen);
  // Of "ab" and "aX" the second cell alone differs, so one character is sent at 1;2. The cursor is
  // hidden while drawing and then put back.
  EXPECT_EQ(renderer.render(screen), "\x1b[?25l\x1b[1;2H\x1b[0;37;40mX\x1b[0m\x1b[1;3H\x1b[?25h");
  EXPECT_EQ(renderer.render(screen), "\x1b[?25l\x1b[1;3H\x1b[?25h");

  apply_frame({'M', mode_payload(80, 25, 1)}, screen);
  const std::string graphics = renderer.render(screen);
  EXPECT_NE(graphics.find(GRAPHICS_SCREEN_LINE), std::string::npos);
  EXPECT_EQ(renderer.render(screen), "");  // said once
  apply_frame({'M', mode_payload(10, 2, 2)}, screen);
  // The graphics notice has overwritten the terminal, so the cells remembered from before no
  // longer count.
  EXPECT_EQ(renderer.render(screen).rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);  // back in text: all again
}

TEST(DosKeys, FromTerminalBytes) {
  struct Case {
    std::string bytes;
    int code;  // scan * 256 + ascii, -1 for none
  };
  // Keys without a character have 0 in the low byte, as Up with 4800h, and characters without a
  // key of their own have scan code 0, as 0082h. A modifier after the semicolon picks another scan
  // code: F5 is 3F00h, with ";2" for Shift 5800h. Sequences that name no known key must give none
  // rather than a wrong one.
  const Case cases[] = {
      {"a", 0x1E61},
      {"A", 0x1E41},
      {"2", 0x0332},
      {" ", 0x3920},
      {"\r", 0x1C0D},
      {"\n", 0x1C0D},
      {"\x1b", 0x011B},
      {"\t", 0x0F09},
      {"\x7f", 0x0E08},
      {"\x03", 0x2E03},
      {"\x1b[A", 0x4800},
      {"\x1bOB", 0x5000},
      {"\x1b[1;5C", 0x7400},
      {"\x1b[H", 0x4700},
      {"\x1b[3~", 0x5300},
      {"\x1b[6~", 0x5100},
      {"\x1bOP", 0x3B00},
      {"\x1b[[A", 0x3B00},
      {"\x1b[15~", 0x3F00},
      {"\x1b[21~", 0x4400},
      {"\x1b[15;2~", 0x5800},
      {"\x1b[1;5P", 0x5E00},
      {"\x1b[24~", 0x8600},
      {"\x1bx", 0x2D00},
      {"\x1b"
       "1",
       0x7800},
      {"\xC3\xA9", 0x0082},
      {"\x1b[Z", 0x0F00},
      {"\x1b[99~", -1},
      {"\x1b[1;2;3A", -1},
      {"\xE2\x82\xAC", -1},
      {"\x1b]", -1},
  };
  for (const auto& c : cases) {
    const auto key = dos_key_from_terminal(c.bytes);
    EXPECT_EQ(key ? key->scan * 256 + key->ascii : -1, c.code) << testing::PrintToString(c.bytes);
  }
}

TEST(DosKeys, ReadWholeKeysFromAByteStream) {
  const std::string input = "a\x1b[A\xC3\xA9\x1b[99~\r";
  std::size_t at = 0;
  // The cast keeps bytes from 80h up positive, so that none of them can be taken for the -1 that
  // marks the end.
  const ByteSource source = [&](int) {
    return at < input.size() ? static_cast<unsigned char>(input[at++]) : -1;
  };
  std::vector<int> codes;
  while (const auto key = read_dos_key(source)) codes.push_back(key->scan * 256 + key->ascii);
  // An unknown sequence must be read to its end: if it were left halfway, its "99~" would arrive
  // as typed characters.
  EXPECT_EQ(codes, (std::vector<int>{0x1E61, 0x4800, 0x0082, 0x1C0D}));  // the unknown key dropped
}

TEST(DosKeys, AnswerKeysAndTheirText) {
  std::vector<DosKey> keys;
  std::string error;
  ASSERT_TRUE(parse_dos_keys("C:\\{Enter}{esc}{Tab}{Up}{F10}{Alt-X}{Ctrl-C}{{}{}}\xC3\xA9", keys, error))
      << error;
  // Three characters of "C:\", seven named keys, the two braces and the é; names are matched in
  // any letter case, as {esc} shows.
  ASSERT_EQ(keys.size(), 13u);
  EXPECT_EQ(keys[3], (DosKey{0x1C, 0x0D}));
  EXPECT_EQ(keys[4], (DosKey{0x01, 0x1B}));
  EXPECT_EQ(keys[7], (DosKey{0x44, 0x00}));
  EXPECT_EQ(keys[8], (DosKey{0x2D, 0x00}));
  EXPECT_EQ(keys[9], (DosKey{0x2E, 0x03}));
  EXPECT_EQ(keys[10].ascii, '{');
  EXPECT_EQ(keys[12], (DosKey{0x00, 0x82}));
  std::vector<DosKey> again;
  // The text may be spelled differently from the input, so the keys are compared after a second
  // parse, not the strings.
  ASSERT_TRUE(parse_dos_keys(dos_keys_text(keys), again, error)) << dos_keys_text(keys);
  EXPECT_EQ(again, keys);

  for (const char* bad : {"{Bogus}", "{Enter", "x{", "\xE2\x82\xAC", "{F13}", "{Alt-%}"})
    EXPECT_FALSE(parse_dos_keys(bad, keys, error)) << bad;
  // Left by the last entry of the list above, so {Alt-%} has to stay last.
  EXPECT_EQ(error, "no key is named {Alt-%}");
}

TEST(ScreenAnswers, Lines) {
  ScreenAnswer answer;
  std::string error;
  EXPECT_TRUE(is_screen_answer_line("  SCREEN: x = y"));
  EXPECT_FALSE(is_screen_answer_line("SOUND=2"));
  ASSERT_TRUE(parse_screen_answer("screen: Sound card (1-4)? = 2{Enter}", answer, error)) << error;
  EXPECT_EQ(answer.text, "Sound card (1-4)?");
  // The digit gets the scan code of its key, 03h, along with its character, as if it had been
  // pressed.
  EXPECT_EQ(answer.keys, (std::vector<DosKey>{{0x03, '2'}, {0x1C, 0x0D}}));
  // Only the first " = " splits; KEYS may hold more.
  ASSERT_TRUE(parse_screen_answer("screen: a=b = x = y", answer, error));
  EXPECT_EQ(answer.text, "a=b");
  // Split at the first " = ", the rest "x = y" is five keys, its blanks included. The "=" in "a=b"
  // has no blanks around it and does not split.
  EXPECT_EQ(answer.keys.size(), 5u);
  ASSERT_TRUE(parse_screen_answer("screen: Name? = {Space}Bob ", answer, error));
  // The blank at the end of the line is trimmed, so a blank that is to be typed at an edge is
  // written {Space}.
  EXPECT_EQ(screen_answer_line(answer), "screen: Name? = {Space}Bob");

  // In turn: no " = ", no text to look for, no keys to type, and a key name that does not exist.
  for (const char* bad : {"screen: no separator", "screen:  = 2", "screen: Text = ", "screen: T = {Nope}"})
    EXPECT_FALSE(parse_screen_answer(bad, answer, error)) << bad;
}

TEST(ScreenAnswers, TypedInFileOrderOnceTheScreenShowsThemAndHasSettled) {
  std::vector<ScreenAnswer> answers(2);
  std::string error;
  ASSERT_TRUE(parse_screen_answer("screen: Name? = Bob{Enter}", answers[0], error));
  ASSERT_TRUE(parse_screen_answer("screen: Card? = 2{Enter}", answers[1], error));
  // Settled after 300 ms without a change, given up after 5000 ms idle. The times passed to step()
  // are plain numbers, so the test needs no waiting.
  ScreenAnswerer answerer(answers, ScreenRules{300, 5000, true});
  std::vector<DosKey> keys;
  // The second answer's screen does not jump the first one.
  EXPECT_EQ(answerer.step("Card?", 1, 0, keys), ScreenStep::wait);
  // "Card?" has stood for a full second, far past the settling time, but the first answer still
  // waits for "Name?".
  EXPECT_EQ(answerer.step("Card?", 1, 1000, keys), ScreenStep::wait);
  EXPECT_EQ(answerer.step("x\nName?", 2, 1100, keys), ScreenStep::wait);  // not settled yet
  // The change count went to 2 at 1100, and 1400 is exactly 300 ms later, so the limit itself
  // counts as settled.
  ASSERT_EQ(answerer.step("x\nName?", 2, 1400, keys), ScreenStep::type);
  EXPECT_EQ(keys.size(), 4u);
  // The same screen does not answer the next question.
  EXPECT_EQ(answerer.step("Name? Card?", 2, 2000, keys), ScreenStep::wait);
  EXPECT_EQ(answerer.step("Name? Bob\nCard?", 3, 2100, keys), ScreenStep::wait);
  ASSERT_EQ(answerer.step("Name? Bob\nCard?", 3, 2400, keys), ScreenStep::type);
  EXPECT_EQ(answerer.answered(), 2u);
  // Nothing left: an unchanged screen gives up after the idle time.
  EXPECT_EQ(answerer.step("Card? 2\nMore?", 4, 2500, keys), ScreenStep::wait);
  EXPECT_EQ(answerer.step("Card? 2\nMore?", 4, 7400, keys), ScreenStep::wait);
  answerer.typed(7400);  // a key at the keyboard
  // The key at 7400 restarts the idle time: 12300 is 4900 ms after it, 12400 the full 5000.
  EXPECT_EQ(answerer.step("Card? 2\nMore?", 4, 12300, keys), ScreenStep::wait);
  EXPECT_EQ(answerer.step("Card? 2\nMore?", 4, 12400, keys), ScreenStep::give_up);
}

TEST(ScreenAnswers, WithoutUnattendedNobodyGivesUp) {
  ScreenAnswerer answerer({}, ScreenRules{300, 1000, false});
  std::vector<DosKey> keys;
  EXPECT_EQ(answerer.step("Card?", 1, 0, keys), ScreenStep::wait);
  // A hundred times the idle limit has passed, yet with the last rule false a person may still be
  // at the keyboard.
  EXPECT_EQ(answerer.step("Card?", 1, 100000, keys), ScreenStep::wait);
}

TEST(TerminalRenderer, AScreenLargerThanTheTerminalIsCutToIt) {
  TextScreen screen;
  apply_frame({'M', mode_payload(10, 3, 2)}, screen);
  for (int row = 0; row < 3; ++row) apply_frame({'R', row_payload(row, "abcdefghij", 10)}, screen);
  apply_frame({'C', std::string("\x09\x02\x01", 3)}, screen);
  TerminalRenderer renderer;
  // Rows come first, then columns.
  renderer.set_terminal_size(2, 4);
  const std::string out = renderer.render(screen);
  EXPECT_NE(out.find("abcd"), std::string::npos);
  EXPECT_EQ(out.find("abcde"), std::string::npos);
  // A row past the terminal's last must not even be addressed, since terminals clamp such a
  // position to their bottom line and the text would overwrite it.
  EXPECT_EQ(out.find("\x1b[3;"), std::string::npos);
  // Column 9, row 2 would be 3;10; each part is cut to the terminal's edge, 2;4.
  EXPECT_EQ(out.substr(out.size() - 12), "\x1b[2;4H\x1b[?25h");  // the cursor kept inside
  renderer.set_terminal_size(2, 4);
  // Setting the same size again must not cause a redraw, so just the cursor is sent.
  EXPECT_EQ(renderer.render(screen), "\x1b[?25l\x1b[2;4H\x1b[?25h");
  renderer.set_terminal_size(3, 10);  // larger: everything again
  EXPECT_NE(renderer.render(screen).find("\x1b[3;1H"), std::string::npos);
}

TEST(KeyboardAnswers, GroupsOfKeysWithThePromptTheyAnswered) {
  KeyboardAnswers typed;
  const DosKey two{0x03, '2'}, enter{0x1C, 0x0D}, b{0x30, 'b'}, o{0x18, 'o'};
  // A menu in a box takes one key and draws the next screen.
  typed.add({"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xE2\x95\x91 Choose 1-3: \xE2\x95\x91", ""}, 1, two);
  // Line input: the keys echo in the cursor's row only, Enter ends them.
  typed.add({"Name?", ""}, 0, b);
  // The row now holds the echoed "b" too, but the group keeps the prompt from its first key;
  // otherwise the answer would look for "Name? bo".
  typed.add({"Name? b", ""}, 0, o);
  typed.add({"Name? bo", ""}, 0, enter);
  // On a blank row the prompt is the row above.
  typed.add({"Card (1-4)?", "", ""}, 2, two);
  const auto& answers = typed.answers();
  // Five keys make three answers: the single "2", the three keys of the name, and the last "2".
  ASSERT_EQ(answers.size(), 3u);
  // The sides of the box and the blanks next to them are left out of the prompt.
  EXPECT_EQ(screen_answer_line(answers[0]), "screen: Choose 1-3: = 2");
  EXPECT_EQ(screen_answer_line(answers[1]), "screen: Name? = bo{Enter}");
  // Row 1 is blank as well, so the search goes on up to row 0.
  EXPECT_EQ(screen_answer_line(answers[2]), "screen: Card (1-4)? = 2");
}
