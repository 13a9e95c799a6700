/*
 * Exercises write_result_file against real files, links, pipes and devices in a scratch folder
 * made for each test. For regular files the tests look at the bytes at the destination, the names
 * left in the folder, and the fields of a WriteFailure. Pipes, character devices and standard
 * output must keep their identity and receive the bytes directly. Some tests change state of the
 * whole process, namely the file-size limit, a signal handler and descriptor 1, and put it back
 * before they check files.
 */
#include "io/result_file.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "../ingest/test_support.hpp"
#include "devices.hpp"

namespace quembra::io {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::slurp;

// Sorted because a directory is listed in no set order. Dot files are listed too, so a leftover
// temporary would show up under any name.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The temporary stream is closed at the end of the statement, before this returns, so a test can
// read or replace the file at once.
void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(ResultFile, WritesTheWholeFileAndMakesItsFolders) {
  ScratchDir scratch;
  const fs::path destination = scratch / "a/b/out.csv";
  EXPECT_EQ(write_result_file(destination, "x,y\r\n1,2\r\n"), destination);
  EXPECT_EQ(slurp(destination), "x,y\r\n1,2\r\n");
  EXPECT_EQ(names_in(scratch / "a/b"), std::vector<std::string>{"out.csv"});
}

TEST(ResultFile, ReplacesAFileKeepingItsPermissions) {
  ScratchDir scratch;
  const fs::path destination = scratch / "out.json";
  put(destination, "old old old");
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  write_result_file(destination, "{}\n");
  EXPECT_EQ(slurp(destination), "{}\n");
  EXPECT_EQ(fs::status(destination).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"out.json"});
}

TEST(ResultFile, WritesThroughASymbolicLink) {
  ScratchDir scratch;
  fs::create_directories(scratch / "real");
  put(scratch / "real/out.csv", "old");
  // The link's target is relative, so it resolves from the link's own folder, not from the working
  // directory.
  fs::create_symlink("real/out.csv", scratch / "link.csv");
  write_result_file(scratch / "link.csv", "new");
  EXPECT_TRUE(fs::is_symlink(scratch / "link.csv"));
  EXPECT_EQ(slurp(scratch / "real/out.csv"), "new");
  EXPECT_EQ(names_in(scratch / "real"), std::vector<std::string>{"out.csv"});
}

// The file-size limit stands in for a full disk: the write fails part way.
class FileSizeLimit {
 public:
  // Past the limit the kernel sends SIGXFSZ, which by default ends the process; ignored, it leaves
  // write to fail with EFBIG, "File too large".
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    // Only the soft limit drops, so the destructor may raise it again without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(ResultFile, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  ScratchDir scratch;
  const fs::path destination = scratch / "out.csv";
  put(destination, "the old results");
  const std::string big(64 * 1024, 'x');
  try {
    // Lives inside the try block, so the limit is lifted before the handler and the checks below
    // run.
    FileSizeLimit limit(2048);
    write_result_file(destination, big);
    FAIL() << "expected a WriteFailure";
  } catch (const WriteFailure& failure) {
    EXPECT_EQ(failure.destination(), destination);
    EXPECT_TRUE(failure.folder().empty());
    EXPECT_EQ(failure.reason(), "File too large");
    EXPECT_EQ(std::string(failure.what()), "cannot write " + destination.string() + ": File too large");
  }
  EXPECT_EQ(slurp(destination), "the old results");
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"out.csv"});
}

TEST(ResultFile, RefusalsLeaveNothingBehind) {
  ScratchDir scratch;
  put(scratch / "plain", "a file, not a folder");
  fs::create_directories(scratch / "folder/inside");
  struct Case {
    fs::path destination;
    bool folder_failed;
  };
  const Case cases[] = {
      {scratch / "plain/out.csv", true},  // its folder would have to replace a file
      {scratch / "folder", false},        // the destination is a folder
  };
  for (const auto& [destination, folder_failed] : cases) {
    try {
      write_result_file(destination, "data");
      ADD_FAILURE() << destination << ": expected a WriteFailure";
    } catch (const WriteFailure& failure) {
      EXPECT_EQ(failure.destination(), destination);
      // In these cases the failure names a folder just when making that folder was what failed.
      EXPECT_EQ(failure.folder().empty(), !folder_failed) << destination;
      EXPECT_FALSE(failure.reason().empty());
    }
  }
  EXPECT_EQ(slurp(scratch / "plain"), "a file, not a folder");
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(names_in(scratch / "folder"), std::vector<std::string>{"inside"});
}

// Reads the type without following a link, and without opening the pipe, which could block.
bool still_a_pipe(const fs::path& path) { return fs::is_fifo(fs::symlink_status(path)); }

// What `write_result_file` says of `destination`: "" when it wrote.
std::string refusal(const fs::path& destination, std::string_view bytes) {
  try {
    write_result_file(destination, bytes);
    return "";
  } catch (const WriteFailure& failure) {
    // The failure must name the path as the caller gave it: for a link, the link and not its
    // target.
    EXPECT_EQ(failure.destination(), destination);
    return failure.reason();
  }
}

// A pipe or a device stays what it is: written as it stands or refused, never
// replaced by a file.
TEST(ResultFile, APipeIsWrittenAsItStandsOrRefused) {
  ScratchDir scratch;
  const fs::path pipe = scratch / "pipe.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(refusal(pipe, "x,y\n"), "it is a named pipe and nothing is reading it");
  EXPECT_TRUE(still_a_pipe(pipe));

  // With a reader, the bytes go down the pipe, more than the pipe holds at once.
  const std::string big(256 * 1024, 'p');
  // The reader opens first: a non-blocking open for writing fails while a pipe has no reader.
  const int reading = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reading, 0);
  // A second writer held open until the write is done, so the reader never
  // meets the end of the pipe before the writer under test has opened it.
  const int holding = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(holding, 0);
  // Reading needs its own thread, as a writer blocks once the pipe is full. Blocking mode is
  // restored because an empty non-blocking pipe makes read return -1, which would end the loop
  // early.
  auto drained = std::async(std::launch::async, [reading] {
    ::fcntl(reading, F_SETFL, ::fcntl(reading, F_GETFL) & ~O_NONBLOCK);
    std::string got;
    char chunk[65536];
    for (ssize_t n; (n = ::read(reading, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    ::close(reading);
    return got;
  });
  EXPECT_EQ(refusal(pipe, big), "");
  ::close(holding);
  // The reader meets the end of the pipe only when the last writer is gone, so without closing the
  // held descriptor first this would wait forever.
  EXPECT_EQ(drained.get(), big);
  EXPECT_TRUE(still_a_pipe(pipe));
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"pipe.csv"});
}

TEST(ResultFile, ADeviceIsWrittenAsItStands) {
  ScratchDir scratch;
  const fs::path full = scratch / "full";
  const fs::path null = scratch / "null";
  if (!test_devices::make(full, test_devices::FULL) || !test_devices::make(null, test_devices::NULL_DEVICE))
    GTEST_SKIP() << "making a device takes root";
  const fs::path link = scratch / "link.csv";
  fs::create_symlink("full", link);
  for (const fs::path& device : {full, link}) {
    EXPECT_EQ(refusal(device, "x,y\n"), "No space left on device") << device;
    EXPECT_TRUE(fs::is_character_file(fs::status(device))) << device;
  }
  EXPECT_EQ(refusal(null, "x,y\n"), "");
  EXPECT_TRUE(fs::is_character_file(fs::status(null)));
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"full", "link.csv", "null"}));
}

// `--csv /dev/stdout` with standard output sent to a file: the bytes land in the
// stream between the lines printed before and after, and the file is the same one.
TEST(ResultFile, StandardOutputNamedAsAPathIsWrittenThroughIt) {
  ScratchDir scratch;
  const fs::path console = scratch / "console.txt";
  // Sends out text already buffered, which could otherwise end up in the console file after the
  // swap.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ASSERT_GE(::dup2(file, STDOUT_FILENO), 0);
  ::close(file);
  struct stat before {};
  ::stat(console.c_str(), &before);
  // No flush follows, so this line may still sit in stdio's buffer; the expected order needs it to
  // go out before the result bytes.
  std::printf("before\n");
  const std::string said = refusal("/dev/stdout", "x,y\n1,2\n");
  std::printf("after\n");
  // Must come before descriptor 1 is restored, or "after" could go to the real output.
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(said, "");
  EXPECT_EQ(slurp(console), "before\nx,y\n1,2\nafter\n");
  struct stat after {};
  ::stat(console.c_str(), &after);
  // The same inode shows the file was written in place, not swapped for a new one.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(names_in(scratch.path()), std::vector<std::string>{"console.txt"});
}

}  // namespace
}  // namespace quembra::io
