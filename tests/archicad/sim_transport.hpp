// The stand-in as the connection's transport, in-process: what HttpTransport
// would make of the HTTP answer, without the network.
#pragma once

#include <memory>

#include "archicad/answer_text.hpp"
#include "archicad/errors.hpp"
#include "archicad/transport.hpp"
#include "simulator.hpp"

namespace quembra::testing {

class SimTransport : public archicad::Transport {
 public:
  explicit SimTransport(archicad_sim::Simulator& sim) : sim_(sim) {}
  archicad::Json send(const archicad::Json& payload) override {
    ++sent_;
    const archicad_sim::Reply reply = sim_.handle(payload.dump());
    if (reply.status != 200) throw archicad::ArchicadNotRunningError("HTTP Error " + std::to_string(reply.status));
    try {
      return archicad::Json::parse(reply.body);
    } catch (const archicad::Json::parse_error&) {
      throw archicad::ArchicadError("Archicad returned something that is not JSON: " +
                                    archicad::byte_literal(reply.body));
    }
  }
  int sent() const { return sent_; }

 private:
  archicad_sim::Simulator& sim_;
  int sent_ = 0;
};

}  // namespace quembra::testing
