// Every line of every run, on disk as it is said: a study that fails forty
// minutes in, or takes the window down with it, still leaves its whole story.
// Nothing here may stop a run: a folder that will not take the file or a disk
// that fills makes the transcript go quiet, and the study carries on.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::app {

inline constexpr int KEEP = 60;
inline constexpr std::string_view LOG_SUFFIX = ".log";
// How many characters of the job labels a file name carries.
inline constexpr std::size_t STUDIES_NAME_LENGTH = 80;

// "Logs" in the per-user folder, beside settings.json.
std::filesystem::path logs_folder();

// "{%Y-%m-%d %H%M%S} {studies}.log" in local time: the labels joined by ", ",
// with what a file name cannot safely hold removed.
std::string log_file_name(std::span<const std::string> labels, std::chrono::system_clock::time_point started);

// One transcript open for writing: UTF-8, LF line ends, flushed line by line.
class RunLog {
 public:
  // Creates the folder, creates or truncates the file, writes the four head
  // lines and prunes the folder keeping this file. No transcript when the folder
  // or the file cannot be made, or the head cannot be written.
  static std::optional<RunLog> start(std::span<const std::string> labels, const std::filesystem::path& folder,
                                     std::chrono::system_clock::time_point started);
  static std::optional<RunLog> start(std::span<const std::string> labels);

  RunLog(RunLog&& other) noexcept;
  RunLog& operator=(RunLog&& other) noexcept;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog();

  // Appends the line without its trailing line feeds, then one LF, and flushes.
  // A failure closes the transcript quietly; later writes do nothing.
  void write(std::string_view line);
  void close();
  bool open() const { return file_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }

 private:
  RunLog(std::filesystem::path path, std::FILE* file) : path_(std::move(path)), file_(file) {}
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
};

// Keeps the `keep` newest transcripts of `folder` (one fewer besides the one
// being written) and deletes the rest; answers how many it deleted.
int prune(const std::filesystem::path& folder, int keep = KEEP,
          const std::optional<std::filesystem::path>& besides = std::nullopt);

// Opens the file the way a double click would, without waiting; false when the
// system refuses.
bool open_file(const std::filesystem::path& path);

}  // namespace quembra::app
