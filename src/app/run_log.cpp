/*
 * Keeps one text transcript per run on disk and thins out the old ones. Starting a log makes the
 * folder, opens a file named after the local start time and the job labels, writes the head and
 * then prunes; lines are appended from there until a close, the destructor or a failed write. A
 * null FILE pointer is the one sign of a closed log, so a failure shows as an empty optional or a
 * log gone quiet.
 */
#include "app/run_log.hpp"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

#include "app/platform.hpp"
#include "core/resources.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"
#include "package/package.hpp"
#include "core/utf8.hpp"

namespace quembra::app {

namespace {

#ifdef QUEMBRA_PACKAGED
constexpr std::string_view KIND = "packaged";
#else
constexpr std::string_view KIND = "from source";
#endif

// strftime gives the length without the terminator, or 0 when the text does not fit the 64 bytes,
// so an overlong format yields an empty string.
std::string formatted(std::chrono::system_clock::time_point when, const char* format) {
  const std::tm fields = platform::local_time(when);
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, format, &fields);
  return {text, size};
}

// The filter can leave only spaces or nothing at all, hence the second fallback to "run": the file
// name has a studies part whatever the labels hold. The cut counts code points, so it does not
// split a multi-byte character.
std::string studies_part(std::span<const std::string> labels) {
  const std::string joined = labels.empty() ? std::string{"run"} : core::join(labels, ", ");
  std::string kept = ingest::letters_digits_and(joined, "_ ,.-");
  const auto first = kept.find_first_not_of(' ');
  const auto last = kept.find_last_not_of(' ');
  kept = first == std::string::npos ? std::string{} : kept.substr(first, last - first + 1);
  kept = core::first_code_points(kept, STUDIES_NAME_LENGTH);
  return kept.empty() ? std::string{"run"} : kept;
}

std::vector<std::string> head_lines(std::span<const std::string> labels,
                                    std::chrono::system_clock::time_point started) {
  // A size of 0 is reported like a missing one. The empty last entry sets the head apart from the
  // run's own lines.
  const std::optional<std::uint64_t> memory = core::physical_memory_bytes();
  return {
      fmt::format("{} {} ({}), {}, {}", package::PRODUCT, package::VERSION, KIND, platform::runtime_text(),
                  platform::platform_text()),
      memory && *memory > 0 ? "memory: " + core::size_text(memory) + " on this machine" : "memory: not reported",
      "started " + formatted(started, "%Y-%m-%d %H:%M:%S") + ": " +
          (labels.empty() ? std::string{"nothing"} : core::join(labels, ", ")),
      "",
  };
}

}  // namespace

std::filesystem::path logs_folder() { return package::user_folder() / "Logs"; }

std::string log_file_name(std::span<const std::string> labels, std::chrono::system_clock::time_point started) {
  std::string name = formatted(started, "%Y-%m-%d %H%M%S") + " " + studies_part(labels);
  name += LOG_SUFFIX;
  return name;
}

std::optional<RunLog> RunLog::start(std::span<const std::string> labels, const std::filesystem::path& folder,
                                    std::chrono::system_clock::time_point started) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::nullopt;
  const auto path = folder / log_file_name(labels, started);
  // Binary: LF line ends on every platform.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return std::nullopt;
  // From here the RunLog owns the file, so the early return below closes it too.
  RunLog log{path, file};
  for (const std::string& line : head_lines(labels, started)) log.write(line);
  // A failed write closes the log, so this one check covers the whole head. Pruning comes after
  // it: a start that fails deletes no older transcript.
  if (!log.open()) return std::nullopt;
  prune(folder, KEEP, path);
  return log;
}

std::optional<RunLog> RunLog::start(std::span<const std::string> labels) {
  return start(labels, logs_folder(), std::chrono::system_clock::now());
}

// Clearing the source pointer leaves one owner, otherwise both destructors would close the same
// file.
RunLog::RunLog(RunLog&& other) noexcept : path_(std::move(other.path_)), file_(other.file_) { other.file_ = nullptr; }

RunLog& RunLog::operator=(RunLog&& other) noexcept {
  // The self check matters because close() would otherwise end the very file being kept.
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    file_ = other.file_;
    other.file_ = nullptr;
  }
  return *this;
}

RunLog::~RunLog() { close(); }

void RunLog::write(std::string_view line) {
  if (file_ == nullptr) return;
  while (line.ends_with('\n')) line.remove_suffix(1);
  // An empty line passes, since 0 bytes written equals its size, and becomes a bare LF. The flush
  // hands each line to the system at once, so it outlasts a crash of this process.
  const bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                       std::fputc('\n', file_) != EOF && std::fflush(file_) == 0;
  if (!written) close();
}

void RunLog::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

int prune(const std::filesystem::path& folder, int keep, const std::optional<std::filesystem::path>& besides) {
  std::vector<std::filesystem::path> transcripts;
  std::error_code error;
  for (std::filesystem::directory_iterator entry{folder, error}, end; !error && entry != end; entry.increment(error)) {
    // A separate error code, so that one entry that cannot be examined is skipped without ending
    // the walk.
    std::error_code unreadable;
    if (!entry->is_regular_file(unreadable) || entry->path().extension() != LOG_SUFFIX) continue;
    if (besides && entry->path().filename() == besides->filename()) continue;
    transcripts.push_back(entry->path());
  }
  // A listing that broke off is incomplete, so nothing is deleted on its strength.
  if (error) return 0;
  // Names begin with the start time, so name order is time order.
  std::sort(transcripts.begin(), transcripts.end(),
            [](const auto& a, const auto& b) { return a.filename() > b.filename(); });
  // The file being written was left out of the list but takes one of the places. With keep 60 and
  // 62 others, kept is 59 and the three oldest go; keep 0 stays at 0.
  const auto kept = static_cast<std::size_t>(std::max(0, besides ? keep - 1 : keep));
  int deleted = 0;
  for (std::size_t k = kept; k < transcripts.size(); ++k) {
    std::error_code refused;
    deleted += std::filesystem::remove(transcripts[k], refused) && !refused ? 1 : 0;
  }
  return deleted;
}

bool open_file(const std::filesystem::path& path) { return platform::open_with_default_application(path); }

}  // namespace quembra::app
