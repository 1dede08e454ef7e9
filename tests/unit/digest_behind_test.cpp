// The digest read back behind the kernel's copies, on a real temporary file.
#include "platform/host/digest_behind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

namespace dosinst {
namespace {

// The reference value: the same bytes hashed in one go from memory.
std::string digest_of(const std::string& bytes) {
  Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return sha.hex();
}

struct DigestBehindTest : ::testing::Test {
  // mkstemp writes the chosen name over the X's, so this has to be a writable array. TearDown
  // removes the file by that name.
  char path[64] = "/tmp/dosinst-digest-XXXXXX";
  int fd = -1;
  void SetUp() override {
    fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    ::close(fd);
    ::unlink(path);
  }
  void append(const std::string& bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
};

TEST_F(DigestBehindTest, HashesEachPieceAsItIsWrittenFromWhereTheHandleStood) {
  std::mt19937 random(7);
  std::string head(1000, 'h'), body;
  // 786509 bytes, a little over three times 256 KiB, so the body has an uneven rest.
  for (int i = 0; i < 3 * 256 * 1024 + 77; ++i) body += static_cast<char>(random());
  append(head);  // hashed by the caller, as bytes written through our buffers
  auto digest = std::make_shared<Sha256>();
  digest->update(head.data(), head.size());
  auto behind = DigestBehind::start(fd, digest, head.size());
  ASSERT_NE(behind, nullptr);
  std::size_t at = 0;
  // The last entry is larger than what remains and is cut to it, which appends the rest of the
  // body.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{300000}, std::size_t{4096}, body.size()}) {
    const std::size_t n = std::min(piece, body.size() - at);
    append(body.substr(at, n));
    at += n;
    // The argument is the file's new end, not the length of the piece: 1001 after the first one.
    behind->written(head.size() + at);
  }
  // The digest is shared with the object at work, so it is read only after finish has returned.
  EXPECT_TRUE(behind->finish());
  EXPECT_EQ(digest->hex(), digest_of(head + body));
}

TEST_F(DigestBehindTest, BytesThatAreNotInTheFileFailTheDigest) {
  append("short");
  auto behind = DigestBehind::start(fd, std::make_shared<Sha256>(), 0);
  ASSERT_NE(behind, nullptr);
  behind->written(10);  // five more than the file holds
  EXPECT_FALSE(behind->finish());
  EXPECT_EQ(DigestBehind::start(-1, std::make_shared<Sha256>(), 0), nullptr);
}

TEST_F(DigestBehindTest, ReadNowHashesTheRangeOrFailsPastTheFilesEnd) {
  std::string bytes;
  // Letters repeating every 23 bytes make a range that starts at the wrong offset hash
  // differently.
  for (int i = 0; i < 40000; ++i) bytes += static_cast<char>('a' + i % 23);
  append(bytes);
  Sha256 middle;
  ASSERT_TRUE(DigestBehind::read_now(fd, 5, 33000, middle));
  EXPECT_EQ(middle.hex(), digest_of(bytes.substr(5, 33000)));
  Sha256 beyond;
  // 39000 + 1001 is one byte past the end at 40000.
  EXPECT_FALSE(DigestBehind::read_now(fd, 39000, 1001, beyond));
}

}  // namespace
}  // namespace dosinst
