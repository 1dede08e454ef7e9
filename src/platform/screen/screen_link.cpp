/*
 * Prepares what DOSBox needs to reach the link: the resident program on disk, and the
 * configuration lines that connect the serial port and load it.
 */
#include "platform/screen/screen_link.h"

#include <fstream>

#include "platform/screen/resident_program.h"

namespace dosinst {

const char* const RESIDENT_PROGRAM = "SCRLINK.COM";

bool resident_program_available() { return RESIDENT_PROGRAM_SIZE > 0; }

bool write_resident_program(const std::string& dir, std::string& error) {
  if (!resident_program_available()) {
    error = "this dosinst was built without the resident program of the terminal screen (nasm)";
    return false;
  }
  const std::string path = dir + "/" + RESIDENT_PROGRAM;
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(RESIDENT_PROGRAM_BYTES),
            static_cast<std::streamsize>(RESIDENT_PROGRAM_SIZE));
  // Closing flushes the buffered bytes, so a full disk may show only now; the check must follow
  // it.
  out.close();
  if (out.fail()) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

// The link must be open by now, as its port is 0 until then.
std::string screen_serial_line(const ScreenLink& link) {
  return "serial1=nullmodem server:127.0.0.1 port:" + std::to_string(link.port()) + " transparent:1";
}

// For the letter D this gives "D:\SCRLINK.COM" followed by the token.
std::string screen_autoexec_load(char letter, const ScreenLink& link) {
  return std::string(1, letter) + ":\\" + RESIDENT_PROGRAM + " " + link.token();
}

const char* const SCREEN_AUTOEXEC_CLEAR = "cls";

}  // namespace dosinst
