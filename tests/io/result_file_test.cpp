#include "io/result_file.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "../ingest/test_support.hpp"

namespace quembra::io {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::slurp;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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
  fs::create_symlink("real/out.csv", scratch / "link.csv");
  write_result_file(scratch / "link.csv", "new");
  EXPECT_TRUE(fs::is_symlink(scratch / "link.csv"));
  EXPECT_EQ(slurp(scratch / "real/out.csv"), "new");
  EXPECT_EQ(names_in(scratch / "real"), std::vector<std::string>{"out.csv"});
}

// The file-size limit stands in for a full disk: the write fails part way.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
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
      EXPECT_EQ(failure.folder().empty(), !folder_failed) << destination;
      EXPECT_FALSE(failure.reason().empty());
    }
  }
  EXPECT_EQ(slurp(scratch / "plain"), "a file, not a folder");
  EXPECT_EQ(names_in(scratch.path()), (std::vector<std::string>{"folder", "plain"}));
  EXPECT_EQ(names_in(scratch / "folder"), std::vector<std::string>{"inside"});
}

}  // namespace
}  // namespace quembra::io
