#include "platform/console/line_editor.h"

#include "platform/console_line.h"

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

void LineEditor::insert(const std::string& bytes, std::string& screen) {
  if (text_.size() + bytes.size() > CONSOLE_LINE_KEEP) {
    screen += '\a';
    return;
  }
  text_.insert(cursor_, bytes);
  cursor_ += bytes.size();
  // The inserted text, then the tail shifted right, then back to the cursor.
  screen += bytes;
  screen.append(text_, cursor_);
  screen += back(columns(text_, cursor_, text_.size()));
}

// Erases [from, to) when the cursor stands at `from`: the tail moves left
// over it and a blank covers the last column it left free.
void LineEditor::erase(std::size_t from, std::size_t to, std::string& screen) {
  const std::size_t freed = columns(text_, from, to);
  text_.erase(from, to - from);
  screen.append(text_, from);
  screen += std::string(freed, ' ');
  screen += back(columns(text_, from, text_.size()) + freed);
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
      screen.append(text_, cursor_);
      screen += '\n';
      cursor_ = text_.size();
      return Step::line_done;
    case KeyKind::end_of_file:
      if (text_.empty()) return Step::input_ended;
      break;
    case KeyKind::left:
      if (cursor_ > 0) {
        cursor_ = previous_start(text_, cursor_);
        screen += '\b';
      }
      break;
    case KeyKind::right:
      if (cursor_ < text_.size()) {
        const std::size_t next = next_start(text_, cursor_);
        screen.append(text_, cursor_, next - cursor_);
        cursor_ = next;
      }
      break;
    case KeyKind::home:
      screen += back(columns(text_, 0, cursor_));
      cursor_ = 0;
      break;
    case KeyKind::end:
      screen.append(text_, cursor_);
      cursor_ = text_.size();
      break;
    case KeyKind::backspace:
      if (cursor_ > 0) {
        const std::size_t from = previous_start(text_, cursor_);
        screen += '\b';
        const std::size_t to = cursor_;
        cursor_ = from;
        erase(from, to, screen);
      }
      break;
    case KeyKind::erase_right:
      if (cursor_ < text_.size()) erase(cursor_, next_start(text_, cursor_), screen);
      break;
    case KeyKind::erase_line: {
      const std::size_t all = columns(text_, 0, text_.size());
      screen += back(columns(text_, 0, cursor_));
      screen += std::string(all, ' ');
      screen += back(all);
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

bool edit_line(const ByteSource& source, const std::function<void(const std::string&)>& show,
               std::string& line) {
  LineEditor editor;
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
