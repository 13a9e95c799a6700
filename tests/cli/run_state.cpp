// Each test here is one run of the program: the run-wide names start from their
// initial values, as a fresh process would, whatever the test before it set.
#include <gtest/gtest.h>

#include <string>

#include "archicad/naming.hpp"

namespace quembra::cli {
namespace {

class FreshRunState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    archicad::set_prefix(std::string{archicad::DEFAULT_PREFIX});
    archicad::set_context_prefix(std::string{archicad::CONTEXT_PREFIX});
    archicad::set_day(std::string{});
  }
};

// Registered before main, so it sees the first test too; gtest owns it from here.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
  return true;
}();

}  // namespace
}  // namespace quembra::cli
