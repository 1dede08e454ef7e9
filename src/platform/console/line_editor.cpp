#include "platform/console/line_editor.h"

#include "platform/streams/console_line.h"

namespace dosinst {

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool is_continuation(char byte) { return is_continuation(static_cast<unsigned char>(byte)); }

// How many bytes the UTF-8 character that `lead` starts has.
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// Screen columns of a stretch of text: one per character.
std::size_t columns(const std::string& text, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (!is_continuation(text[i])) ++n;
  }
  return n;
}

std::string back(std::size_t n) { return std::string(n, '\b'); }

std::size_t previous_start(const std::string& text, std::size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && is_continuation(text[at])) --at;
  return at;
}

std::size_t next_start(const std::string& text, std::size_t at) {
  if (at >= text.size()) return text.size();
  ++at;
  while (at < text.size() && is_continuation(text[at])) ++at;
  return at;
}

}  // namespace

LineEditor::LineEditor(const LineGeometry& geometry) : width_(geometry.width) {
  // A prompt that filled its last row leaves the cursor at the margin: the
  // text then starts at the beginning of the next row.
  start_ = width_ > 0 ? geometry.column % width_ : geometry.column;
}

// The screen position of a byte offset of the text, counted in columns from
// the beginning of the row the line starts in.
std::size_t LineEditor::position(std::size_t offset) const { return start_ + columns(text_, 0, offset); }

// Shows `bytes` with the cursor at position `at`; returns the position after
// them. Text that ends at the right margin leaves the terminal waiting to
// wrap: the cursor is taken to the next row so that it stands where the
// position says.
std::size_t LineEditor::show(const std::string& bytes, std::size_t at, std::string& screen) {
  screen += bytes;
  const std::size_t n = columns(bytes, 0, bytes.size());
  if (n == 0) return at;
  at += n;
  fresh_row_ = width_ > 0 && at % width_ == 0;
  if (fresh_row_) screen += "\r\n";
  return at;
}

// Moves the cursor back from position `from` to `to`: backspaces within a
// row, up and across to a row above.
void LineEditor::move_back(std::size_t from, std::size_t to, std::string& screen) {
  if (from == to) return;
  fresh_row_ = false;
  if (width_ == 0 || from / width_ == to / width_) {
    screen += back(from - to);
    return;
  }
  screen += "\x1b[" + std::to_string(from / width_ - to / width_) + "A\r";
  if (to % width_ > 0) screen += "\x1b[" + std::to_string(to % width_) + "C";
}

void LineEditor::insert(const std::string& bytes, std::string& screen) {
  if (text_.size() + bytes.size() > CONSOLE_LINE_KEEP) {
    screen += '\a';
    return;
  }
  const std::size_t at = position(cursor_);
  text_.insert(cursor_, bytes);
  cursor_ += bytes.size();
  // The inserted text, then the tail shifted right, then back to the cursor.
  const std::size_t end = show(text_.substr(cursor_ - bytes.size()), at, screen);
  move_back(end, position(cursor_), screen);
}

// Erases [from, to) when the cursor stands at `from`: the tail moves left
// over it and blanks cover the columns it left free.
void LineEditor::erase(std::size_t from, std::size_t to, std::string& screen) {
  const std::size_t freed = columns(text_, from, to);
  text_.erase(from, to - from);
  const std::size_t end = show(text_.substr(from) + std::string(freed, ' '), position(from), screen);
  move_back(end, position(from), screen);
}

// A character is inserted once all its bytes are there, so that the screen
// never shows half of one. A byte that cannot go on the character started
// leaves that beginning in the text as it is.
void LineEditor::take_byte(unsigned char byte, std::string& screen) {
  if (!pending_.empty()) {
    if (is_continuation(byte)) {
      pending_.push_back(static_cast<char>(byte));
      if (pending_.size() == pending_length_) flush_pending(screen);
      return;
    }
    flush_pending(screen);
  }
  const std::size_t length = utf8_length(byte);
  if (length > 1) {
    pending_.assign(1, static_cast<char>(byte));
    pending_length_ = length;
    return;
  }
  insert(std::string(1, static_cast<char>(byte)), screen);
}

void LineEditor::flush_pending(std::string& screen) {
  if (pending_.empty()) return;
  const std::string bytes = pending_;
  pending_.clear();
  insert(bytes, screen);
}

LineEditor::Step LineEditor::apply(const Key& key, std::string& screen) {
  if (key.kind == KeyKind::character) {
    take_byte(key.byte, screen);
    return Step::editing;
  }
  flush_pending(screen);
  switch (key.kind) {
    case KeyKind::none: return Step::input_ended;
    case KeyKind::enter:
      // The line feed goes below the whole answer, wherever the cursor is.
      show(text_.substr(cursor_), position(cursor_), screen);
      cursor_ = text_.size();
      if (!fresh_row_) screen += '\n';
      return Step::line_done;
    case KeyKind::end_of_file:
      if (text_.empty()) return Step::input_ended;
      break;
    case KeyKind::left:
      if (cursor_ > 0) {
        const std::size_t previous = previous_start(text_, cursor_);
        move_back(position(cursor_), position(previous), screen);
        cursor_ = previous;
      }
      break;
    case KeyKind::right:
      if (cursor_ < text_.size()) {
        const std::size_t next = next_start(text_, cursor_);
        show(text_.substr(cursor_, next - cursor_), position(cursor_), screen);
        cursor_ = next;
      }
      break;
    case KeyKind::home:
      move_back(position(cursor_), start_, screen);
      cursor_ = 0;
      break;
    case KeyKind::end:
      show(text_.substr(cursor_), position(cursor_), screen);
      cursor_ = text_.size();
      break;
    case KeyKind::backspace:
      if (cursor_ > 0) {
        const std::size_t from = previous_start(text_, cursor_);
        move_back(position(cursor_), position(from), screen);
        const std::size_t to = cursor_;
        cursor_ = from;
        erase(from, to, screen);
      }
      break;
    case KeyKind::erase_right:
      if (cursor_ < text_.size()) erase(cursor_, next_start(text_, cursor_), screen);
      break;
    case KeyKind::erase_line: {
      move_back(position(cursor_), start_, screen);
      const std::size_t end = show(std::string(columns(text_, 0, text_.size()), ' '), start_, screen);
      move_back(end, start_, screen);
      text_.clear();
      cursor_ = 0;
      break;
    }
    default:
      // Esc, other control bytes and every other key change nothing.
      break;
  }
  return Step::editing;
}

bool edit_line(const ByteSource& source, const LineGeometry& geometry,
               const std::function<void(const std::string&)>& show, std::string& line) {
  LineEditor editor(geometry);
  for (;;) {
    std::string screen;
    const LineEditor::Step step = editor.apply(decode_key(source), screen);
    if (!screen.empty()) show(screen);
    if (step != LineEditor::Step::editing) {
      line = editor.text();
      return step == LineEditor::Step::line_done;
    }
  }
}

}  // namespace dosinst
