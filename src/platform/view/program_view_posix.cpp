#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "platform/drives/drive_local.h"
#include "platform/programs/host_process.h"
#include "platform/view/program_view.h"
#include "platform/view/view_apply.h"
#include "platform/view/view_layer.h"

namespace dosinst {

namespace {

bool make_dir(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0; }

// The words that overlay `layer` on its drive's folder.
void overlay_words(const ViewLayer& layer, std::vector<std::string>& words) {
  for (const std::string& w : {std::string("--overlay-src"), layer.lower, std::string("--overlay"),
                               layer.upper, layer.work, layer.lower})
    words.push_back(w);
}

struct Changes {
  char letter;
  std::string upper;
  ViewChanges changes;
};

}  // namespace

bool program_view_works(std::string& bwrap) {
  if (!find_executable("bwrap", bwrap)) return false;
  ProgramView probe;
  if (!make_program_view(bwrap, {{'C', "/"}}, probe)) return false;
  // An overlay of a folder of the probe's own, over nothing of the user's.
  probe.layers[0].lower = probe.dir + "/lower";
  const bool made = make_dir(probe.layers[0].lower);
  SpawnRequest request;
  request.file = bwrap;
  request.args = program_view_command(probe);
  request.args.push_back("/bin/true");
  char* const no_env[] = {nullptr};
  request.envp = no_env;
  request.input = "/dev/null";
  request.output = probe.dir + "/probe.log";
  const bool works = made && spawn_and_wait(request) == 0;
  drop_program_view(probe);
  return works;
}

bool make_program_view(const std::string& bwrap, const std::vector<std::pair<char, std::string>>& drives,
                       ProgramView& view) {
  view = ProgramView{};
  if (!make_private_dir("dosinst-view-", view.dir)) {
    view.dir.clear();
    return false;
  }
  view.bwrap = bwrap;
  for (const auto& [letter, folder] : drives) {
    ViewLayer layer;
    layer.letter = letter;
    layer.lower = folder;
    layer.upper = view.dir + "/" + letter + ".upper";
    layer.work = view.dir + "/" + letter + ".work";
    if (!make_dir(layer.upper) || !make_dir(layer.work)) {
      drop_program_view(view);
      return false;
    }
    view.layers.push_back(layer);
  }
  return true;
}

std::vector<std::string> program_view_command(const ProgramView& view) {
  // The host as it is, devices included; the program dies with dosinst.
  std::vector<std::string> words = {view.bwrap,   "--bind", "/",    "/",
                                    "--dev-bind", "/dev",   "/dev", "--die-with-parent"};
  for (const ViewLayer& layer : view.layers) overlay_words(layer, words);
  for (const std::string& folder : view.read_only)
    for (const std::string& w : {std::string("--ro-bind"), folder, folder}) words.push_back(w);
  words.push_back("--");
  return words;
}

bool apply_program_view(const ProgramView& view, Dos& dos, const char* program) {
  // Every layer is read before any is applied: one refusal keeps them all
  // from the drives.
  std::vector<Changes> all;
  for (const ViewLayer& layer : view.layers) {
    const int upper = ::open(layer.upper.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int lower = ::open(layer.lower.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Changes changes{layer.letter, layer.upper, {}};
    ViewRefusal refusal;
    bool read = upper >= 0 && lower >= 0;
    if (!read) refusal.reason = "a view that cannot be read";
    else read = read_view_changes(upper, lower, changes.changes, refusal);
    close_host_fd(upper);
    close_host_fd(lower);
    if (!read) {
      say_view_refusal(layer.letter, refusal, program);
      return false;
    }
    if (!changes.changes.changes.empty()) all.push_back(std::move(changes));
  }
  for (const Changes& changes : all) {
    std::string error;
    std::unique_ptr<LocalDrive> upper = LocalDrive::open(changes.upper, error);
    if (upper == nullptr) {
      say_view_refusal(changes.letter, ViewRefusal{{}, "a view that cannot be read"}, program);
      return false;
    }
    if (!apply_view_changes(dos, changes.letter, *upper, changes.changes, program)) return false;
  }
  return true;
}

void drop_program_view(ProgramView& view) {
  if (view.dir.empty()) return;
  // The overlay leaves its work directory without any permission.
  for (const ViewLayer& layer : view.layers) ::chmod((layer.work + "/work").c_str(), 0700);
  remove_tree(view.dir);
  view = ProgramView{};
}

}  // namespace dosinst
