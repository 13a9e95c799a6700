// Each test of a program that links this is one run: the run-wide names start from
// their initial values, as in a fresh process, whatever the test before it set.
#include <gtest/gtest.h>

#include <string>

#include "cli/naming.hpp"

namespace quembra::archicad {
namespace {

class FreshRunState : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override {
    cli::set_prefix(std::string{cli::DEFAULT_PREFIX});
    cli::set_context_prefix(std::string{cli::CONTEXT_PREFIX});
    cli::set_day(std::string{});
  }
};

// Registered before main, so it sees the first test too; gtest owns it from here.
const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunState);
  return true;
}();

}  // namespace
}  // namespace quembra::archicad
