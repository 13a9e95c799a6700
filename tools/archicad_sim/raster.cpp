// SVG to PNG through librsvg's rsvg-convert, run without a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "render.hpp"

// Turns SVG text into PNG bytes by way of scratch files: the picture is written to the folder, a
// child process converts it, and the result is read back before the files are removed. The child's
// error output goes to a file of its own, so that a failed conversion can be reported in the
// converter's words. The caller blocks until the child ends, and gets either a non-empty PNG or an
// exception.
extern char** environ;

namespace quembra::archicad_sim {

namespace {

// A file that can't be opened gives empty text, which rasterised relies on when the child left no
// picture.
std::string slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

std::string rasterised(const std::string& svg, const std::filesystem::path& folder) {
  // With the process id, keeps the names apart between threads and between processes that share a
  // folder.
  static std::atomic<int> serial{0};
  std::filesystem::create_directories(folder);
  const std::string stem = ".raster-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  const std::filesystem::path in = folder / (stem + ".svg"), out = folder / (stem + ".png"),
                              said = folder / (stem + ".txt");
  // The temporary stream closes at the end of this statement, so the SVG is on disk before the
  // child starts.
  std::ofstream(in, std::ios::binary) << svg;
  const std::string program = ARCHICAD_SIM_RSVG;
  std::vector<std::string> args = {program, "--format", "png",        "--background-color",
                                   "white", "--output", out.string(), in.string()};
  // Points into the strings of args, which must stay unchanged until the spawn; the list ends in a
  // null pointer.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int started = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (started == 0) ::waitpid(pid, &status, 0);
  std::string png = started == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? slurp(out) : std::string();
  const std::string message = slurp(said);
  // With an error code, removing a file that was never made doesn't throw. Removal comes before
  // the throws below, so failures leave no scratch files either.
  std::error_code ec;
  for (const auto& f : {in, out, said}) std::filesystem::remove(f, ec);
  if (started != 0)
    throw std::runtime_error(program + " could not be started; install librsvg2-bin (scripts/packages.txt).");
  if (png.empty()) throw std::runtime_error(program + " could not draw the picture: " + message);
  return png;
}

}  // namespace quembra::archicad_sim
