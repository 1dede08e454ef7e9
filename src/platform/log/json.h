// The little JSON that the run log needs: one object a line, written
// member by member, and read back into its top-level members.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dosinst {

// `text` as a JSON string with its quotes. Valid UTF-8 stands as it is; a
// byte that is not part of a UTF-8 sequence is written as \u00XX, which
// json_parse_object turns back into that byte.
std::string json_quote(const std::string& text);

// A JSON object built member by member, in the order given.
class JsonObject {
 public:
  JsonObject& text(const char* key, const std::string& value);
  JsonObject& number(const char* key, std::int64_t value);
  JsonObject& boolean(const char* key, bool value);
  JsonObject& texts(const char* key, const std::vector<std::string>& values);
  // `json` must be a complete JSON value.
  JsonObject& raw(const char* key, const std::string& json);
  std::string str() const { return body_ + "}"; }

 private:
  void key(const char* name);
  std::string body_ = "{";
};

struct JsonValue {
  enum class Kind { text, number, boolean, null, texts, other } kind = Kind::null;
  std::string text;
  std::int64_t number = 0;
  bool boolean = false;
  std::vector<std::string> texts;
};

// The top-level members of the object `line`; false when it is not one
// complete JSON object. Nested objects and arrays of other than strings are
// checked and kept as Kind::other.
bool json_parse_object(const std::string& line, std::map<std::string, JsonValue>& members);

}  // namespace dosinst
