// A QApplication per test, offscreen, so a test may also replace it.
#pragma once

#include <filesystem>
#include <memory>

#include <QApplication>

namespace quembra::app::window::testing {

std::unique_ptr<QApplication> make_app();

// The source tree: the real assets.
std::filesystem::path source_root();

// A fresh resource root holding a copy of the real pictures less those named.
class PartialRoot {
 public:
  explicit PartialRoot(std::initializer_list<const char*> removed = {}, bool empty = false);
  ~PartialRoot();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path icons() const { return path_ / "assets" / "icons"; }

 private:
  std::filesystem::path path_;
};

}  // namespace quembra::app::window::testing
