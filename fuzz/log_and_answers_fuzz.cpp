// libFuzzer target: any bytes as a line of a run log and as an answers file.
// Neither reader may crash, hang or read out of bounds, and every text that
// the log writer quotes reads back as the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/console/answers.h"
#include "platform/log/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dosinst;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, JsonValue> members;
  json_parse_object(text, members);
  const std::string line = JsonObject().text("t", text).str();
  if (!json_parse_object(line, members) || members["t"].text != text) std::abort();
  Answers answers;
  std::string error;
  parse_answers("fuzz", text, answers, error);
  return 0;
}
