#include "io/result_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

namespace quembra::io {

namespace fs = std::filesystem;

WriteFailure::WriteFailure(fs::path destination, fs::path folder, std::string reason)
    : std::runtime_error(fmt::format("cannot write {}: {}", destination.string(), reason)),
      destination_(std::move(destination)),
      folder_(std::move(folder)),
      reason_(std::move(reason)) {}

namespace {

std::string errno_text(int number, std::string_view otherwise) {
  return number != 0 ? std::string(std::strerror(number)) : std::string(otherwise);
}

// The file a chain of symbolic links ends at; a path that is no link is its own.
fs::path link_target(const fs::path& destination) {
  fs::path path = destination;
  // The bound matches the usual kernel limit on links followed in one lookup.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(path, error)) || error) return path;
    const fs::path next = fs::read_symlink(path, error);
    if (error) return path;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw WriteFailure(destination, {}, "it is a chain of more than 40 symbolic links");
}

// Exclusive creation, so an existing file is never taken for our own.
std::FILE* create_temporary(const fs::path& target, fs::path& temporary) {
  std::random_device seed;
  std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
  int last_error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    temporary = target.parent_path() /
                fmt::format(".{}.{:012x}.part", target.filename().string(), random() & 0xffffffffffffULL);
    errno = 0;
    if (std::FILE* file = std::fopen(temporary.c_str(), "wbx")) return file;
    last_error = errno;
    if (last_error != EEXIST) break;
  }
  throw WriteFailure(target, {}, errno_text(last_error, "no temporary file could be made beside it"));
}

// Every byte onto an open descriptor; the errno of the failure, or 0.
int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// Standard output or standard error when `seen` is the file behind it
// (`--csv /dev/stdout`, or the file the shell redirected into): written through
// the descriptor at its own offset, so the console's lines around it stay.
int standard_stream(const struct stat& seen) {
  for (const int stream : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat held {};
    if (::fstat(stream, &held) == 0 && held.st_dev == seen.st_dev && held.st_ino == seen.st_ino) return stream;
  }
  return -1;
}

void write_to_stream(const fs::path& destination, int stream, std::string_view bytes) {
  std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
  if (const int error = write_all(stream, bytes); error != 0) throw WriteFailure(destination, {}, std::strerror(error));
}

// A pipe or a device is written as it stands: renaming a file over it would
// put a plain file where the pipe or the device was. Opened without waiting, so
// a pipe that nothing reads is refused rather than hanging the program.
void write_in_place(const fs::path& destination, const struct stat& seen, std::string_view bytes) {
  if (S_ISBLK(seen.st_mode)) throw WriteFailure(destination, {}, "it is a disk device, not a file");
  if (S_ISSOCK(seen.st_mode)) throw WriteFailure(destination, {}, "it is a socket, not a file");
  const int descriptor = ::open(destination.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    const int error = errno;
    if (error == ENXIO && S_ISFIFO(seen.st_mode))
      throw WriteFailure(destination, {}, "it is a named pipe and nothing is reading it");
    throw WriteFailure(destination, {}, std::strerror(error));
  }
  // A reader is there: from now on wait for it as any writer to a pipe does.
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
  const int write_error = write_all(descriptor, bytes);
  const int close_error = ::close(descriptor) == 0 ? 0 : errno;
  if (write_error != 0) throw WriteFailure(destination, {}, std::strerror(write_error));
  if (close_error != 0 && close_error != EINTR) throw WriteFailure(destination, {}, std::strerror(close_error));
}

}  // namespace

fs::path write_result_file(const fs::path& destination, std::string_view bytes) {
  // The kernel follows every link here, the descriptor links of /dev/stdout included.
  struct stat seen {};
  if (::stat(destination.c_str(), &seen) == 0) {
    if (const int stream = standard_stream(seen); stream >= 0) {
      write_to_stream(destination, stream, bytes);
      return destination;
    }
    if (!S_ISREG(seen.st_mode) && !S_ISDIR(seen.st_mode)) {
      write_in_place(destination, seen, bytes);
      return destination;
    }
  }
  const fs::path target = link_target(destination);
  const fs::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw WriteFailure(destination, folder, error.message());
  }
  fs::path temporary;
  std::FILE* file = create_temporary(target, temporary);
  const auto fail = [&](std::string reason) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw WriteFailure(destination, {}, std::move(reason));
  };
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int write_error = errno;
  errno = 0;
  const bool closed = std::fclose(file) == 0;
  const int close_error = errno;
  if (!written) fail(errno_text(write_error, "it could not be written whole"));
  if (!closed) fail(errno_text(close_error, "it could not be written whole"));

  std::error_code error;
  const auto old = fs::status(target, error);
  if (!error && fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), error);
  fs::rename(temporary, target, error);
  if (error) fail(error.message());
  return destination;
}

}  // namespace quembra::io
