/*
 * Cuts a byte stream into checked frames and builds the bytes sent the other way; feed() adds
 * bytes, and next() is then called until it returns false.
 */
#include "platform/screen/link_protocol.h"

namespace dosinst {

namespace {

bool known_type(char type) { return type == 'H' || type == 'M' || type == 'C' || type == 'R'; }

}  // namespace

void LinkDecoder::feed(const char* data, std::size_t size) {
  // Drops what next() has used, so the buffer does not grow with the whole stream.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(data, size);
}

bool LinkDecoder::next(LinkFrame& frame) {
  for (;;) {
    // Up to the next sync byte.
    while (start_ < buffer_.size() && static_cast<unsigned char>(buffer_[start_]) != LINK_SYNC) {
      ++start_;
      ++skipped_;
    }
    if (buffer_.size() - start_ < 4) return false;
    const char type = buffer_[start_ + 1];
    const std::size_t length = static_cast<unsigned char>(buffer_[start_ + 2]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(buffer_[start_ + 3])) << 8;
    // Steps past this one FEh only, as a real frame may start within the bytes just read as a
    // header.
    if (!known_type(type) || length > LINK_PAYLOAD_MAX) {
      ++start_;
      ++skipped_;
      continue;
    }
    // Nothing is consumed: the same header is read again after the next feed().
    if (buffer_.size() - start_ - 4 < length) return false;
    frame.type = type;
    frame.payload.assign(buffer_, start_ + 4, length);
    start_ += 4 + length;
    return true;
  }
}

std::string link_key_bytes(const std::vector<DosKey>& keys) {
  std::string out;
  for (const DosKey& key : keys) {
    out += 'K';
    out += static_cast<char>(key.scan);
    out += static_cast<char>(key.ascii);
  }
  return out;
}

std::string link_refresh_bytes() { return "R"; }

}  // namespace dosinst
