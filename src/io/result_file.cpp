#include "io/result_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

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

}  // namespace

fs::path write_result_file(const fs::path& destination, std::string_view bytes) {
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
