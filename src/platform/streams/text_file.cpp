#include "platform/streams/text_file.h"

namespace dosinst {

namespace {
constexpr int END_OF_TEXT = 26;
}

int TextReader::raw() {
  if (ended_) return -1;
  const int c = file_.get();
  if (c < 0 || c == END_OF_TEXT) {
    ended_ = true;
    return -1;
  }
  return c;
}

int TextReader::get() {
  int c = pending_;
  if (c == NOTHING_PENDING) {
    c = raw();
  } else {
    pending_ = NOTHING_PENDING;
  }
  // A byte read ahead is looked at like any other: the second CR of CR CR LF
  // is the one before the line end. A CR before the end of the text stays.
  if (c != '\r') return c;
  const int next = raw();
  if (next == '\n') return '\n';
  pending_ = next;
  return '\r';
}

bool write_text(Dos& dos, int handle, const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return dos.write_file(handle, out.data(), out.size()) == static_cast<long>(out.size());
}

}  // namespace dosinst
