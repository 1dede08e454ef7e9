#include "platform/streams/text_file.h"

namespace dosinst {

namespace {
constexpr int END_OF_TEXT = 26;
}

int TextReader::raw() {
  if (ended_) return -1;
  if (pos_ == size_) {
    size_ = dos_.read_file(handle_, buffer_, sizeof buffer_);
    pos_ = 0;
    if (size_ <= 0) {
      size_ = 0;
      ended_ = true;
      return -1;
    }
  }
  const int c = static_cast<unsigned char>(buffer_[pos_++]);
  if (c == END_OF_TEXT) {
    ended_ = true;
    return -1;
  }
  return c;
}

int TextReader::get() {
  int c;
  if (pending_ != -2) {
    c = pending_;
    pending_ = -2;
    return c;
  }
  c = raw();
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
