// dosinst-pack's encoder and checker: every packing unpacks through SCOPY to
// its input, is no longer than the bound, and no other sequence of records
// is shorter; the checker finds a last record cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/test_run.h"
#include "tools/pack/pack_file.h"
#include "tools/pack/packbits_encoder.h"
#include "tools/pack/packed_check.h"
#include "transfer/scopy.h"

namespace dosinst {
namespace {

std::vector<unsigned char> pack(const std::string& input) {
  return pack_bytes(reinterpret_cast<const unsigned char*>(input.data()), input.size());
}

// What SCOPY makes of `packed` on the in-memory machine.
std::string unpack_by_scopy(const std::vector<unsigned char>& packed) {
  testing::TestRun<> m;
  m.define("", "C:\\APP");
  m.dos.put_file("A:\\DATA.PAK", std::string(packed.begin(), packed.end()));
  EXPECT_EQ(m.command("SCOPY", "DISK1 DATA.PAK DATA.DAT", 1), Outcome::go_on);
  return m.dos.file("C:\\APP\\DATA.DAT").value_or("<no file>");
}

// The shortest packing by its definition: the best of every last record.
std::size_t shortest_size(const std::string& x) {
  std::vector<std::size_t> best(x.size() + 1, 0);
  for (std::size_t i = 1; i <= x.size(); ++i) {
    best[i] = SIZE_MAX;
    for (std::size_t n = 1; n <= std::min<std::size_t>(128, i); ++n) {
      best[i] = std::min(best[i], best[i - n] + 1 + n);
      if (n >= 2 && x[i - n] == x[i - 1] &&
          std::all_of(x.begin() + static_cast<long>(i - n), x.begin() + static_cast<long>(i),
                      [&](char c) { return c == x[i - 1]; }))
        best[i] = std::min(best[i], best[i - n] + 2);
    }
  }
  return best[x.size()];
}

// Every sequence of records, tried one by one.
std::size_t brute_force_size(const std::string& x, std::size_t from = 0) {
  if (from == x.size()) return 0;
  std::size_t best = SIZE_MAX;
  for (std::size_t n = 1; n <= std::min<std::size_t>(128, x.size() - from); ++n) {
    const std::size_t rest = brute_force_size(x, from + n);
    best = std::min(best, 1 + n + rest);
    if (n >= 2 && std::count(x.begin() + static_cast<long>(from), x.begin() + static_cast<long>(from + n),
                             x[from]) == static_cast<long>(n))
      best = std::min(best, 2 + rest);
  }
  return best;
}

std::string random_bytes(std::size_t size, unsigned seed, int alphabet = 256) {
  std::mt19937 gen(seed);
  std::string s;
  for (std::size_t k = 0; k < size; ++k)
    s.push_back(static_cast<char>(gen() % static_cast<unsigned>(alphabet)));
  return s;
}

// Runs of random lengths (1 to 300) of random bytes, like scanned rows.
std::string random_runs(std::size_t size, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s;
  while (s.size() < size) s.append(1 + gen() % (gen() % 4 == 0 ? 300 : 5), static_cast<char>(gen() % 6));
  s.resize(size);
  return s;
}

// No two neighbours equal: a literal of any length.
std::string distinct(std::size_t size) {
  std::string s;
  for (std::size_t k = 0; k < size; ++k) s.push_back(static_cast<char>(k * 7 % 251));
  return s;
}

std::string repeated(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t k = 0; k < times; ++k) s += unit;
  return s;
}

struct Input {
  const char* what;
  std::string bytes;
};

std::vector<Input> inputs() {
  return {
      {"empty", ""},
      {"one byte", "x"},
      {"two equal bytes", "xx"},
      {"repeat run of 127", std::string(127, 'x')},
      {"repeat run of 128", std::string(128, 'x')},
      {"repeat run of 129", std::string(129, 'x')},
      {"repeat run of 257", std::string(257, '\0')},
      {"repeat run of the skip byte", std::string(300, '\x80')},
      {"literal run of 127", distinct(127)},
      {"literal run of 128", distinct(128)},
      {"literal run of 129", distinct(129)},
      {"literal run of 1000", distinct(1000)},
      {"alternating bytes", repeated("ab", 300)},
      {"alternating pairs", repeated("aabb", 200)},
      {"pairs between singles", repeated("aab", 200)},
      {"runs between literals", repeated(distinct(130) + std::string(130, 'q'), 5)},
      {"random bytes", random_bytes(20000, 1)},
      {"random runs", random_runs(40000, 2)},
      {"text", repeated("DIR 0 APP\r\nCOPY DISK1 README.TXT\r\n    indented   line\r\n", 50)},
  };
}

TEST(Pack, RoundTripsThroughScopyWithinTheBoundAndAtTheShortest) {
  for (const Input& in : inputs()) {
    const std::vector<unsigned char> packed = pack(in.bytes);
    EXPECT_LE(packed.size(), packed_size_bound(in.bytes.size())) << in.what;
    EXPECT_EQ(packed.size(), shortest_size(in.bytes)) << in.what;
    EXPECT_TRUE(unpack_by_scopy(packed) == in.bytes) << in.what;
  }
}

TEST(Pack, NoSequenceOfRecordsIsShorter) {
  // Every string of up to 10 bytes over two letters, then longer random
  // ones over three.
  for (unsigned size = 0; size <= 10; ++size) {
    for (unsigned bits = 0; bits < (1u << size); ++bits) {
      std::string s;
      for (unsigned k = 0; k < size; ++k) s.push_back((bits >> k & 1) != 0 ? 'b' : 'a');
      ASSERT_EQ(pack(s).size(), brute_force_size(s)) << s;
    }
  }
  for (unsigned seed = 0; seed < 100; ++seed) {
    const std::string s = random_bytes(14, seed, 3);
    ASSERT_EQ(pack(s).size(), brute_force_size(s)) << seed;
  }
}

std::vector<unsigned char> pack_in_pieces(PackBitsEncoder& encoder, const std::string& input) {
  std::vector<unsigned char> packed;
  std::mt19937 gen(7);
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  for (std::size_t at = 0; at < input.size();) {
    const std::size_t piece = std::min<std::size_t>(input.size() - at, gen() % 3000);
    encoder.write(bytes + at, piece, packed);
    at += piece;
  }
  encoder.finish(packed);
  return packed;
}

// The input given in pieces of any size, and decisions settled across the
// window: the same shortest packing as all at once, as long as no run of one
// byte fills half the window.
TEST(Pack, StreamingInPiecesKeepsTheShortestPacking) {
  const Input rows[] = {
      {"random runs", random_runs(60000, 3)},
      {"random bytes", random_bytes(30000, 4)},
      {"runs and literals", repeated(std::string(500, 'q') + distinct(3000) + std::string(129, 'q'), 10)},
      {"pairs", repeated("aab", 20000)},
  };
  for (const Input& row : rows) {
    for (std::size_t window : {std::size_t{1024}, std::size_t{4096}, PackBitsEncoder::DEFAULT_WINDOW}) {
      PackBitsEncoder encoder(window);
      const std::vector<unsigned char> packed = pack_in_pieces(encoder, row.bytes);
      EXPECT_EQ(encoder.forced_cuts(), 0u) << row.what << ", window " << window;
      EXPECT_EQ(packed.size(), shortest_size(row.bytes)) << row.what << ", window " << window;
      EXPECT_TRUE(unpack_by_scopy(packed) == row.bytes) << row.what << ", window " << window;

      // The encoder takes a new input after finish().
      std::vector<unsigned char> again;
      encoder.write(reinterpret_cast<const unsigned char*>("xxxy"), 4, again);
      encoder.finish(again);
      EXPECT_EQ(again, (std::vector<unsigned char>{0xFE, 'x', 0, 'y'})) << row.what;
    }
  }
}

// A run longer than the window cannot wait for its end: the packing is cut
// inside it, at a cost of at most two bytes a cut, and still unpacks whole.
TEST(Pack, RunsLongerThanTheWindowAreCut) {
  for (std::size_t tail : {0, 1, 2, 127}) {
    const std::string input = distinct(300) + std::string(20000 + tail, 'z') + distinct(5);
    PackBitsEncoder encoder(1024);
    const std::vector<unsigned char> packed = pack_in_pieces(encoder, input);
    EXPECT_GT(encoder.forced_cuts(), 0u) << tail;
    EXPECT_LE(packed.size(), shortest_size(input) + 2 * encoder.forced_cuts()) << tail;
    EXPECT_TRUE(unpack_by_scopy(packed) == input) << tail;
  }
}

PackedCheck check(const std::string& packed) {
  std::string copy = packed;
  std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
  if (copy.empty()) in = std::fopen("/dev/null", "rb");
  PackedCheck result = check_packed(in);
  std::fclose(in);
  return result;
}

TEST(PackedCheck, FindsTheLastRecordCutShort) {
  struct Row {
    const char* what;
    std::string packed;
    bool cut;
    std::uint64_t offset;
    int control;
    unsigned have, want;
    std::uint64_t records, unpacked;
  };
  const Row rows[] = {
      {"empty", "", false, 0, 0, 0, 0, 0, 0},
      {"skip bytes only", "\x80\x80", false, 0, 0, 0, 0, 0, 0},
      {"whole records",
       std::string("\x02"
                   "ABC\xFD*\x80\x00\n",
                   9),
       false, 0, 0, 0, 0, 3, 8},
      {"literal cut",
       std::string("\x00z\x05"
                   "ab",
                   5),
       true, 2, 5, 2, 6, 2, 3},
      {"literal with no data", std::string("\x00z\x7F", 3), true, 2, 127, 0, 128, 2, 1},
      {"repeat control last", std::string("\x80\xFEq\xFE", 4), true, 3, 254, 0, 1, 2, 3},
  };
  for (const Row& row : rows) {
    const PackedCheck got = check(row.packed);
    EXPECT_FALSE(got.read_failed) << row.what;
    EXPECT_EQ(got.cut, row.cut) << row.what;
    EXPECT_EQ(got.records, row.records) << row.what;
    EXPECT_EQ(got.unpacked, row.unpacked) << row.what;
    if (row.cut) {
      EXPECT_EQ(got.cut_offset, row.offset) << row.what;
      EXPECT_EQ(got.cut_control, row.control) << row.what;
      EXPECT_EQ(got.cut_have, row.have) << row.what;
      EXPECT_EQ(got.cut_want, row.want) << row.what;
    }
  }
  // Every packing the encoder makes is whole.
  for (const Input& in : inputs()) {
    const std::vector<unsigned char> packed = pack(in.bytes);
    const PackedCheck got = check(std::string(packed.begin(), packed.end()));
    EXPECT_FALSE(got.cut) << in.what;
    EXPECT_EQ(got.unpacked, in.bytes.size()) << in.what;
  }
}

TEST(Pack, OutputNameReplacesTheExtension) {
  const std::pair<const char*, const char*> rows[] = {
      {"DATA.RAW", "DATA.PAK"},     {"readme.txt", "readme.pak"}, {"README", "README.PAK"},
      {"Mixed.Txt", "Mixed.PAK"},   {"a.b.c", "a.b.pak"},         {"dir.d/file", "dir.d/file.pak"},
      {".profile", ".profile.pak"}, {"123.456", "123.PAK"},       {"sub/DATA.PAK", "sub/DATA.PAK"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(packed_name(in), out) << in;
}

}  // namespace
}  // namespace dosinst
