// The digest and the JSON of the run log.
#include <gtest/gtest.h>

#include <string>

#include "platform/log/json.h"
#include "platform/log/sha256.h"

namespace dosinst {
namespace {

// Checks the two building blocks of the run log: SHA-256 digests fed in pieces, and JSON objects
// written to one line and parsed back. sha_of cuts the data into pieces of a given size, the last
// one shorter, and returns the digest in hex; the piece size must not be zero, or the loop would
// not advance. Empty data leads to no update call at all.
std::string sha_of(const std::string& data, std::size_t piece) {
  Sha256 sha;
  for (std::size_t at = 0; at < data.size(); at += piece)
    sha.update(data.data() + at, std::min(piece, data.size() - at));
  return sha.hex();
}

TEST(Sha256, KnownDigestsWhateverThePieces) {
  struct Case {
    std::string data;
    const char* hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // SHA-256 works on blocks of 64 bytes, so 63, 64 and 65 end just before, on and just after a
  // block. The largest piece exceeds the million bytes and passes them in one call.
  for (const Case& c : cases)
    for (std::size_t piece : {1, 7, 63, 64, 65, 1 << 20}) EXPECT_EQ(sha_of(c.data, piece), c.hex) << piece;
}

TEST(Json, WrittenObjectsReadBackWithTheirBytes) {
  // Besides the quote, backslash and control characters, the path holds a valid UTF-8 pair and two
  // bytes that are not valid UTF-8; all must come back unchanged.
  const std::string path = std::string("C:\\A \"B\"\n\t\x01") + "\xC3\xA9" + "\xFF\x80";
  const std::string line = JsonObject()
                               .text("event", "file_created")
                               .text("dos", path)
                               .number("bytes", -12345678901)
                               .boolean("existed", true)
                               .texts("arguments", {"a", "b\\"})
                               .raw("disks", R"([{"label":null,"dir":"x"}])")
                               .str();
  // The newline in the path has to be escaped, so that an object stays on one line.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  std::map<std::string, JsonValue> m;
  ASSERT_TRUE(json_parse_object(line, m)) << line;
  EXPECT_EQ(m["dos"].text, path);
  EXPECT_EQ(m["bytes"].number, -12345678901);
  EXPECT_TRUE(m["existed"].boolean);
  EXPECT_EQ(m["arguments"].texts, (std::vector<std::string>{"a", "b\\"}));
  // A nested value is accepted, but the parser only marks it as other.
  EXPECT_EQ(m["disks"].kind, JsonValue::Kind::other);
}

TEST(Json, IncompleteOrForeignLinesAreRefused) {
  std::map<std::string, JsonValue> m;
  // The cases cover lines cut off at several points, text after the closing brace, a top level
  // that is no object, an unknown escape and a raw control character.
  for (const char* line : {"", "{", R"({"event":"start")", R"({"event":"st)", R"({"a":1} x)", "[1]",
                           R"({"a":tru})", R"({"a":"\q"})", "{\"a\":\"\x01\"}", R"({"a":[1,)"})
    EXPECT_FALSE(json_parse_object(line, m)) << line;
  EXPECT_TRUE(json_parse_object(R"( { "a" : [ ] , "b" : { } } )", m));
}

}  // namespace
}  // namespace dosinst
