/*
 * Sets up what window tests run on: a QApplication owned by the caller, and scratch resource
 * folders deleted with their PartialRoot.
 */
#include "window_fixture.hpp"

#include <atomic>
#include <random>

#include <unistd.h>

namespace quembra::app::window::testing {

std::unique_ptr<QApplication> make_app() {
  // A platform already set is kept, such as the look test's offscreen:configfile with its own
  // screen size.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Static because QApplication holds argc by reference and both must outlive this call.
  static int argc = 1;
  static char name[] = "tests_window";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QApplication>(argc, argv);
}

std::filesystem::path source_root() { return QUEMBRA_SOURCE_DIR; }

PartialRoot::PartialRoot(std::initializer_list<const char*> removed, bool empty) {
  static std::atomic<int> serial{0};
  path_ = std::filesystem::temp_directory_path() /
          ("quembra-root-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
           std::to_string(std::random_device{}()));
  std::filesystem::create_directories(icons());
  if (empty) return;
  std::filesystem::copy(source_root() / "assets" / "icons", icons(),
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  // A name that isn't there is passed over without an error.
  for (const char* name : removed) std::filesystem::remove(icons() / name);
}

PartialRoot::~PartialRoot() {
  // With an error code, a failed removal cannot throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quembra::app::window::testing
