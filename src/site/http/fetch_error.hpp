// How a site-data request ends without an answer, short of a stop.
#pragma once

#include <exception>
#include <string>

namespace quembra::site {

// A request given up for good: every attempt spent, or a refusal no retry can
// mend. Derived from std::exception only, so neither a handler of value errors
// (std::invalid_argument) nor one of I/O errors (std::system_error) swallows it:
// a caller that reports fetch failures names it. The message is always
// "<label> -> <cause>".
class FetchError : public std::exception {
 public:
  explicit FetchError(std::string message) : message_(std::move(message)) {}
  FetchError(const std::string& label, const std::string& cause) : message_(label + " -> " + cause) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace quembra::site
