// The bytes between dosinst and its resident program in DOSBox (SCRLINK):
// frames from the program that describe the text screen, and keys to it.
//
// A frame is FEh, its type, the payload length (two bytes, low first) and
// the payload:
//   'H' version, token      the program has started; token as dosinst gave it
//   'M' mode, columns, rows, flags (bit 0 graphics, bit 1 blink)
//   'C' column, row, visible
//   'R' row, cells          FFh A: attribute A from here on; 80h+n C: n+2
//                           cells of character C; n (below 80h) and n+1
//                           characters: that many cells. Every row starts
//                           with attribute 07h.
// To the program: 'K' scan ascii (a key into the BIOS keyboard buffer), and
// 'R' (send the whole screen again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dosinst {

constexpr unsigned char LINK_SYNC = 0xFE;
constexpr int LINK_VERSION = 1;
// The largest payload the program sends (a row of 132 cells, each with its
// own attribute, is 529 bytes); anything longer is a broken frame.
constexpr std::size_t LINK_PAYLOAD_MAX = 1024;
// The largest screen the program describes.
constexpr int LINK_COLUMNS_MAX = 132;
constexpr int LINK_ROWS_MAX = 60;

struct LinkFrame {
  char type = 0;
  std::string payload;
};

// Splits the byte stream into frames. It holds at most one frame's bytes:
// a byte that cannot begin a frame, and a frame whose type is unknown or
// whose length is over the limit, are skipped up to the next FEh, and
// counted.
class LinkDecoder {
 public:
  void feed(const char* data, std::size_t size);
  // The next whole frame, if there is one.
  bool next(LinkFrame& frame);
  unsigned long skipped() const { return skipped_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  unsigned long skipped_ = 0;
};

// A BIOS key: the scan code and the character, as INT 16h returns them
// (AH and AL).
struct DosKey {
  std::uint8_t scan = 0;
  std::uint8_t ascii = 0;
  bool operator==(const DosKey&) const = default;
};

// The bytes that type `keys`.
std::string link_key_bytes(const std::vector<DosKey>& keys);

// The bytes that ask for the whole screen again.
std::string link_refresh_bytes();

}  // namespace dosinst
