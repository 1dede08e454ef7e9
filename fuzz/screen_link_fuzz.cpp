// libFuzzer target: any bytes as what the resident program sends over the
// screen link, in chunks of the sizes the first byte gives, and as terminal
// keys and screen answer lines. The decoder holds at most one frame, the
// screen stays within its bounds, and every drawing is of that screen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen/dos_keys.h"
#include "platform/screen/link_protocol.h"
#include "platform/screen/screen_answers.h"
#include "platform/screen/terminal_renderer.h"
#include "platform/screen/text_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dosinst;
  if (size == 0) return 0;
  const std::size_t chunk = 1 + data[0] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  LinkDecoder decoder;
  TextScreen screen;
  TerminalRenderer renderer;
  LinkFrame frame;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::string part = bytes.substr(at, chunk);
    decoder.feed(part.data(), part.size());
    while (decoder.next(frame)) {
      if (frame.payload.size() > LINK_PAYLOAD_MAX) std::abort();
      apply_frame(frame, screen);
      if (screen.cells.size() != static_cast<std::size_t>(screen.columns * screen.rows)) std::abort();
      renderer.render(screen);
    }
  }
  screen_text(screen);

  std::size_t at = 0;
  const ByteSource source = [&](int) {
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at++]) : -1;
  };
  while (read_dos_key(source)) {
  }
  ScreenAnswer answer;
  std::string error;
  if (parse_screen_answer(bytes, answer, error)) {
    ScreenAnswer again;
    if (!parse_screen_answer(screen_answer_line(answer), again, error) || again.keys != answer.keys)
      std::abort();
  }
  return 0;
}
