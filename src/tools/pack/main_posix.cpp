// dosinst-pack: packs files into the run-length records that SCOPY unpacks,
// and checks packed files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "escaped.h"
#include "tools/pack/pack_file.h"
#include "tools/pack/packed_check.h"
#include "tools/pack/temp_output.h"
#include "version.h"

namespace {

using namespace dosinst;

// main keeps the greatest status among its files, so the order of these numbers is their ranking:
// one file cut short (1) and one unreadable (2) give 2.
constexpr int EXIT_CUT = 1;
constexpr int EXIT_FILE = 2;
constexpr int EXIT_USAGE = 64;

const char* const USAGE_TEXT =
    "Usage: dosinst-pack [-o OUT] IN...\n"
    "       dosinst-pack --check FILE...\n"
    "Packs each IN into the run-length records that SCOPY unpacks. Without -o\n"
    "the output is IN with its extension replaced by .PAK (.pak for a name in\n"
    "small letters), and its name is printed.\n"
    "\n"
    "  -o, --output OUT   the output, for a single IN\n"
    "  -c, --check        read packed files; report a last record cut short\n"
    "  -h, --help         this help\n"
    "  -V, --version      the version\n"
    "\n"
    "Exit status: 0 done, 1 a checked file is cut short, 2 a file could not be\n"
    "read or written, 64 a bad command line or an output that is a link or not\n"
    "a regular file.\n";

// has_output is kept apart from output so that an empty name, as in "--output=", still counts as
// given and can be refused.
struct Options {
  std::string output;
  bool has_output = false;
  bool check = false;
  bool help = false;
  bool version = false;
  std::vector<std::string> operands;
};

// Reads all the arguments first and checks how they go together afterwards, so options may stand
// before or after the file names. On false, error holds the message and options may be half
// filled.
bool parse(int argc, char** argv, Options& options, std::string& error) {
  bool operands_only = false;
  for (int k = 1; k < argc; ++k) {
    const std::string arg = argv[k];
    // A lone "-" is taken as a file name, and so is an empty argument, which the loop at the end
    // refuses. After "--" a name such as "-x" is taken too.
    if (operands_only || arg.empty() || arg[0] != '-' || arg == "-") {
      options.operands.push_back(arg);
    } else if (arg == "--") {
      operands_only = true;
    } else if (arg == "-o" || arg == "--output") {
      if (options.has_output) {
        error = "-o given twice";
        return false;
      }
      if (k + 1 == argc) {
        error = arg + " needs a file name";
        return false;
      }
      // The next argument is the name whatever it looks like: "-o -c" names the output "-c" and
      // does not turn on checking.
      options.output = argv[++k];
      options.has_output = true;
    } else if (arg.rfind("--output=", 0) == 0 || (arg.rfind("-o", 0) == 0 && arg.size() > 2)) {
      if (options.has_output) {
        error = "-o given twice";
        return false;
      }
      // Cuts off the option itself: 9 characters of "--output=A.PAK" or 2 of "-oA.PAK", both
      // leaving "A.PAK".
      options.output = arg.substr(arg[1] == '-' ? 9 : 2);
      options.has_output = true;
    } else if (arg == "-c" || arg == "--check") {
      options.check = true;
    } else if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-V" || arg == "--version") {
      options.version = true;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  // Help and version need no files, so the checks below are skipped; an unknown option has already
  // failed in the loop.
  if (options.help || options.version) return true;
  if (options.operands.empty()) {
    error = options.check ? "--check needs a file" : "no input file";
    return false;
  }
  if (options.has_output && options.check) {
    error = "-o does not go with --check";
    return false;
  }
  if (options.has_output && options.operands.size() > 1) {
    error = "-o names the output of a single input";
    return false;
  }
  if (options.has_output && options.output.empty()) {
    error = "-o needs a file name";
    return false;
  }
  for (const std::string& name : options.operands) {
    if (name.empty()) {
      error = "an empty file name";
      return false;
    }
  }
  return true;
}

// Returns the exit status for one file. The descriptor is this function's to close until fdopen
// succeeds; from then on fclose closes it with the stream.
int check_file(const std::string& name) {
  // Not blocking: a FIFO opens at once instead of waiting for a writer, and
  // is then refused, as a device is.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  const char* why = nullptr;
  // fstat runs only on a good descriptor, and the reason is fetched before another call can change
  // errno.
  if (fd < 0 || ::fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode)) why = std::strerror(EISDIR);
  else if (!S_ISREG(st.st_mode)) why = "not a regular file";
  std::FILE* in = why == nullptr ? ::fdopen(fd, "rb") : nullptr;
  if (in == nullptr) {
    // No stream and no reason yet means that fdopen itself failed; its errno has to be read before
    // close.
    if (why == nullptr) why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "dosinst-pack: cannot read %s: %s\n", name.c_str(), why);
    return EXIT_FILE;
  }
  const PackedCheck result = check_packed(in);
  // fclose may change errno, so the value is kept for the message below.
  const int read_errno = errno;
  std::fclose(in);
  if (result.read_failed) {
    std::fprintf(stderr, "dosinst-pack: cannot read %s: %s\n", name.c_str(), std::strerror(read_errno));
    return EXIT_FILE;
  }
  if (result.cut) {
    // A literal's length is the data it needs. A repeat's count comes from the control instead, as
    // 257 less its value: 254 repeats 3 times, 128 repeats 129 times.
    const bool literal = result.cut_control < 128;
    std::printf("%s: offset %llu: the last record (control %u, %s %u bytes) is cut short: %u of %u data %s\n",
                name.c_str(), static_cast<unsigned long long>(result.cut_offset),
                static_cast<unsigned>(result.cut_control), literal ? "literal" : "repeat of",
                literal ? result.cut_want : static_cast<unsigned>(257 - result.cut_control), result.cut_have,
                result.cut_want, result.cut_want == 1 ? "byte" : "bytes");
    return EXIT_CUT;
  }
  std::printf("%s: %llu record%s, %llu byte%s unpacked\n", name.c_str(),
              static_cast<unsigned long long>(result.records), result.records == 1 ? "" : "s",
              static_cast<unsigned long long>(result.unpacked), result.unpacked == 1 ? "" : "s");
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  Options options;
  std::string error;
  if (!parse(argc, argv, options, error)) {
    std::fprintf(stderr, "dosinst-pack: %s\nTry 'dosinst-pack --help'.\n", error.c_str());
    return EXIT_USAGE;
  }
  if (options.help) {
    std::fputs(USAGE_TEXT, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("dosinst-pack %s\n%s", DOSINST_VERSION, dosinst::COPYRIGHT_TEXT);
    return 0;
  }
  remove_temp_on_signals();
  int status = 0;
  // A file that fails does not end the loop; those after it are still handled.
  for (const std::string& name : options.operands) {
    int one = 0;
    if (options.check) {
      one = check_file(name);
    } else {
      // parse allows -o with a single operand only, so a given name never serves two inputs.
      const std::string output = options.has_output ? options.output : packed_name(name);
      const PackOutcome packed = pack_file(name, output, error);
      if (packed != PackOutcome::packed) {
        std::fprintf(stderr, "dosinst-pack: %s\n", error.c_str());
        one = packed == PackOutcome::refused ? EXIT_USAGE : EXIT_FILE;
      } else if (!options.has_output) {
        std::printf("%s\n", output.c_str());
      }
    }
    // An output refused outweighs a file that cannot be read or written,
    // which outweighs one cut short.
    if (one > status) status = one;
  }
  // Standard output may be buffered, so a full disk can show up only here. This failure replaces
  // the status of the files, even 64.
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "dosinst-pack: cannot write standard output: %s\n", std::strerror(errno));
    return EXIT_FILE;
  }
  return status;
} catch (...) {
  // Reached by whatever the body of main throws, such as std::bad_alloc from a string; the value
  // returned here is the exit status.
  return dosinst::report_escaped("dosinst-pack");
}
