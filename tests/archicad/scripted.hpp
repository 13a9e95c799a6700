// Scripted answers for the connection, and the message of an expected failure.
#pragma once

#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "archicad/transport.hpp"

namespace quembra::testing {

// Answers given in order, requests kept.
class Scripted : public archicad::Transport {
 public:
  explicit Scripted(std::deque<archicad::Json> answers) : answers_(std::move(answers)) {}
  archicad::Json send(const archicad::Json& payload) override {
    sent.push_back(payload);
    if (answers_.empty()) throw std::logic_error("unscripted request: " + payload.dump());
    archicad::Json next = answers_.front();
    answers_.pop_front();
    return next;
  }
  std::vector<archicad::Json> sent;

 private:
  std::deque<archicad::Json> answers_;
};

// An add-on command's outer success carrying `response`.
inline archicad::Json answered(const archicad::Json& response) {
  return {{"succeeded", true}, {"result", {{"addOnCommandResponse", response}}}};
}

template <class E, class F>
std::string message_of(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("wrong kind: ") + e.what();
  }
  return "no error";
}

}  // namespace quembra::testing
