/*
 * Builds Teledisk images in memory for tests. td0_tracks_of() cuts a raw disk image into tracks
 * and sectors, and write_td0() puts these behind a header with checksums, encoding each sector
 * raw, as one repeated pair or as run-length blocks. For an advanced image the finished body then
 * goes through lzhuf_encode(), which must keep its code tree in step with that of a decoder.
 */
#include "support/td0_writer.h"

#include <memory>

#include "platform/images/lzss_huffman.h"
#include "platform/images/td0_reader.h"

namespace dosinst::testing {

namespace {

// Low byte first: 0x1234 becomes 34 12.
void put_word(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

bool all_one_pattern(const std::vector<std::uint8_t>& d) {
  // Comparing each byte with the one two places before shows whether a single pair fills the data.
  for (std::size_t i = 2; i < d.size(); ++i)
    if (d[i] != d[i - 2]) return false;
  return true;
}

// Run-length blocks: runs of a repeated 2-byte pair (kind 1), literals between.
std::vector<std::uint8_t> run_length(const std::vector<std::uint8_t>& d) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0, literal = 0;
  auto flush = [&](std::size_t end) {
    while (literal < end) {
      // The count is one byte, so 600 literal bytes become blocks of 255, 255 and 90.
      const std::size_t n = std::min<std::size_t>(255, end - literal);
      out.push_back(0);
      out.push_back(static_cast<std::uint8_t>(n));
      out.insert(out.end(), d.begin() + static_cast<long>(literal),
                 d.begin() + static_cast<long>(literal + n));
      literal += n;
    }
  };
  while (i + 1 < d.size()) {
    std::size_t run = 1;
    while (run < 255 && i + 2 * run + 1 < d.size() && d[i + 2 * run] == d[i] &&
           d[i + 2 * run + 1] == d[i + 1])
      ++run;
    // A run block takes 4 bytes. Two equal pairs take 4 as well and would gain nothing; three take
    // 6.
    if (run >= 3) {
      flush(i);
      out.push_back(1);
      out.push_back(static_cast<std::uint8_t>(run));
      out.push_back(d[i]);
      out.push_back(d[i + 1]);
      i += 2 * run;
      literal = i;
    } else {
      i += 2;
    }
  }
  // Writes what follows the last run, including an odd last byte that the loop by pairs never
  // looks at.
  flush(d.size());
  return out;
}

class BitWriter {
 public:
  void put(unsigned bits, unsigned count) {  // the top `count` bits of the 16-bit `bits`
    for (unsigned n = 0; n < count; ++n) {
      // Bits are taken from bit 15 downwards, so callers shift a code to the top first:
      // put(0x8000, 1) writes a single 1.
      byte_ = static_cast<std::uint8_t>((byte_ << 1) | ((bits >> (15 - n)) & 1));
      if (++filled_ == 8) {
        out.push_back(byte_);
        filled_ = 0;
      }
    }
  }
  void finish() {
    // The last byte is filled up with zero bits on the right.
    if (filled_ > 0) out.push_back(static_cast<std::uint8_t>(byte_ << (8 - filled_)));
  }
  std::vector<std::uint8_t> out;

 private:
  std::uint8_t byte_ = 0;
  unsigned filled_ = 0;
};

}  // namespace

// `raw` must hold cylinders * heads * sectors * 512 bytes, ordered by cylinder, then head, then
// sector.
std::vector<Td0Track> td0_tracks_of(const std::vector<std::uint8_t>& raw, unsigned cylinders, unsigned heads,
                                    unsigned sectors) {
  std::vector<Td0Track> tracks;
  std::size_t at = 0;
  int turn = 0;
  for (unsigned c = 0; c < cylinders; ++c)
    for (unsigned h = 0; h < heads; ++h) {
      Td0Track t;
      t.cylinder = static_cast<std::uint8_t>(c);
      t.head = static_cast<std::uint8_t>(h);
      for (unsigned s = 0; s < sectors; ++s, at += 512) {
        Td0Sector sector;
        sector.number = static_cast<std::uint8_t>(s + 1);
        sector.data.assign(raw.begin() + static_cast<long>(at), raw.begin() + static_cast<long>(at + 512));
        // -1 leaves the choice of encoding to write_td0(), 0 asks for raw data. `turn` runs on
        // across tracks, so the two alternate through the whole image.
        sector.encoding = (turn++ % 2) == 0 ? -1 : 0;
        t.sectors.push_back(std::move(sector));
      }
      tracks.push_back(std::move(t));
    }
  return tracks;
}

std::vector<std::uint8_t> lzhuf_encode(const std::vector<std::uint8_t>& data) {
  using namespace lzhuf;
  auto tree = std::make_unique<Tree>();
  BitWriter bits;
  auto symbol = [&](unsigned c) {
    std::vector<unsigned> path;  // leaf to root
    // The low bit of a node's number is the branch taken to it. The walk goes up from the leaf,
    // but a decoder comes down from the root, so the bits are written in reverse.
    for (unsigned k = tree->leaf(c); k != ROOT; k = tree->parent(k)) path.push_back(k & 1);
    for (auto b = path.rbegin(); b != path.rend(); ++b) bits.put(*b << 15, 1);
    // The update follows the output because a decoder can adapt its tree only once it has read the
    // symbol.
    tree->update(c);
  };
  std::vector<long> last(1 << 16, -1);
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t best = 0, distance = 0;
    if (i + 3 <= data.size()) {
      // A hash of the next three bytes finds the last place that had the same one. Collisions do
      // no harm, since the match is counted byte by byte below.
      const unsigned key = (data[i] << 8 | data[i + 1]) ^ (data[i + 2] << 4);
      const long candidate = last[key & 0xFFFF];
      // The second candidate, one byte back, catches runs of a single byte. A match may reach past
      // `i` into the bytes it produces, as a decoder copies them one at a time.
      for (long from : {candidate, static_cast<long>(i) - 1}) {
        if (from < 0 || static_cast<std::size_t>(from) >= i ||
            i - static_cast<std::size_t>(from) > RING - LONGEST)
          continue;
        std::size_t n = 0;
        while (n < LONGEST && i + n < data.size() && data[static_cast<std::size_t>(from) + n] == data[i + n])
          ++n;
        if (n > best) {
          best = n;
          distance = i - static_cast<std::size_t>(from);
        }
      }
      last[key & 0xFFFF] = static_cast<long>(i);
    }
    if (best > THRESHOLD) {
      // Symbols up to 255 are literal bytes; the shortest match, THRESHOLD + 1 bytes, gets 256.
      symbol(static_cast<unsigned>(255 - THRESHOLD + best));
      const unsigned position = static_cast<unsigned>(distance - 1);
      // The position is sent in two parts: distance 200 is position 199, with 3 as the upper part
      // in its variable-length code and 7 as the lower six bits.
      const unsigned upper = position >> 6;
      bits.put(position_code(upper) << 8, position_code_length(upper));
      bits.put((position & 0x3F) << 10, 6);
      i += best;
    } else {
      symbol(data[i]);
      ++i;
    }
  }
  bits.finish();
  return bits.out;
}

std::vector<std::uint8_t> write_td0(const std::vector<Td0Track>& tracks, bool advanced,
                                    const std::string& comment) {
  std::vector<std::uint8_t> header = {static_cast<std::uint8_t>(advanced ? 't' : 'T'),
                                      static_cast<std::uint8_t>(advanced ? 'd' : 'D'),
                                      0,
                                      0,
                                      21,
                                      2,
                                      1,
                                      static_cast<std::uint8_t>(comment.empty() ? 0 : 0x80),
                                      0,
                                      2};
  // The checksum covers the ten bytes so far and completes the header.
  put_word(header, teledisk_crc(header.data(), 10));
  std::vector<std::uint8_t> body;
  if (!comment.empty()) {
    // The first two bytes hold the place of the checksum, which covers all that follows them and
    // so can be filled in only at the end.
    std::vector<std::uint8_t> c = {0, 0};
    put_word(c, static_cast<unsigned>(comment.size()));
    c.insert(c.end(), {90, 11, 24, 12, 0, 0});
    c.insert(c.end(), comment.begin(), comment.end());
    const std::uint16_t crc = teledisk_crc(c.data() + 2, c.size() - 2);
    c[0] = static_cast<std::uint8_t>(crc & 0xFF);
    c[1] = static_cast<std::uint8_t>(crc >> 8);
    body.insert(body.end(), c.begin(), c.end());
  }
  for (const Td0Track& t : tracks) {
    std::uint8_t h[3] = {static_cast<std::uint8_t>(t.sectors.size()), t.cylinder, t.head};
    body.insert(body.end(), h, h + 3);
    body.push_back(static_cast<std::uint8_t>(teledisk_crc(h, 3) & 0xFF));
    for (const Td0Sector& s : t.sectors) {
      body.push_back(t.cylinder);
      body.push_back(t.head);
      body.push_back(s.number);
      body.push_back(s.size_code);
      body.push_back(s.flags);
      // The checksum is that of the plain data, before any encoding; just its low byte is stored.
      body.push_back(static_cast<std::uint8_t>(teledisk_crc(s.data.data(), s.data.size()) & 0xFF));
      // With either of these flag bits set the sector consists of its header alone, without a data
      // block.
      if (s.flags & 0x30) continue;
      std::vector<std::uint8_t> block;
      int encoding = s.encoding;
      if (encoding < 0) encoding = all_one_pattern(s.data) ? 1 : 2;
      block.push_back(static_cast<std::uint8_t>(encoding));
      if (encoding == 0) {
        block.insert(block.end(), s.data.begin(), s.data.end());
      } else if (encoding == 1) {
        // Stores the number of pairs and one pair: 512 equal bytes become the count 256 and a
        // block of 5 bytes. The data must have an even length of at least 2.
        put_word(block, static_cast<unsigned>(s.data.size() / 2));
        block.push_back(s.data[0]);
        block.push_back(s.data[1]);
      } else {
        const std::vector<std::uint8_t> r = run_length(s.data);
        block.insert(block.end(), r.begin(), r.end());
      }
      // The size includes the encoding byte, so a raw sector of 512 bytes gives 513.
      put_word(body, static_cast<unsigned>(block.size()));
      body.insert(body.end(), block.begin(), block.end());
    }
  }
  // The end mark stands where the next track would have its sector count, so no track may hold 255
  // sectors.
  body.push_back(0xFF);
  // The header stays uncompressed, so its first letters can tell a reader whether to decompress
  // the rest.
  if (advanced) body = lzhuf_encode(body);
  header.insert(header.end(), body.begin(), body.end());
  return header;
}

}  // namespace dosinst::testing
