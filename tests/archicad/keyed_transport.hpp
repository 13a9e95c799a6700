// Answers chosen per command: a test states what Archicad says to each command
// (the add-on's response, or an official command's result) and reads back what
// was asked. GetAddOnVersion answers 1.5.8 unless told otherwise.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "archicad/transport.hpp"

namespace quembra::testing {

class KeyedTransport : public archicad::Transport {
 public:
  using Json = archicad::Json;

  // The same answer every time.
  void answer(const std::string& command, Json response) { fixed_[command] = std::move(response); }
  // Answers in turn; the last one stays.
  void answers(const std::string& command, std::deque<Json> responses) { queued_[command] = std::move(responses); }

  Json send(const Json& payload) override {
    const std::string official = payload["command"].get<std::string>();
    const bool add_on = official == "API.ExecuteAddOnCommand";
    const std::string command = add_on ? payload["parameters"]["addOnCommandId"]["commandName"].get<std::string>()
                                       : official;
    asked.push_back({command, add_on ? payload["parameters"]["addOnCommandParameters"] : payload["parameters"]});
    Json response = Json::object();
    if (auto q = queued_.find(command); q != queued_.end() && !q->second.empty()) {
      response = q->second.front();
      if (q->second.size() > 1) q->second.pop_front();
    } else if (auto f = fixed_.find(command); f != fixed_.end()) {
      response = f->second;
    } else if (command == "GetAddOnVersion") {
      response = {{"version", "1.5.8"}};
    }
    if (add_on) return {{"succeeded", true}, {"result", {{"addOnCommandResponse", response}}}};
    return {{"succeeded", true}, {"result", response}};
  }

  // The parameters of each request of the command, in order.
  std::vector<Json> of(const std::string& command) const {
    std::vector<Json> out;
    for (const auto& [c, p] : asked)
      if (c == command) out.push_back(p);
    return out;
  }

  std::vector<std::pair<std::string, Json>> asked;

 private:
  std::map<std::string, Json> fixed_;
  std::map<std::string, std::deque<Json>> queued_;
};

}  // namespace quembra::testing
