// The in-process Archicad stand-in as a connection's transport, counting requests.
#pragma once

#include "archicad/transport.hpp"
#include "simulator.hpp"

namespace quembra::bench {

class InProcess : public archicad::Transport {
 public:
  explicit InProcess(archicad_sim::Simulator& sim) : sim_(sim) {}
  archicad::Json send(const archicad::Json& payload) override {
    ++requests;
    return archicad::Json::parse(sim_.handle(payload.dump()).body);
  }
  long long requests = 0;

 private:
  archicad_sim::Simulator& sim_;
};

}  // namespace quembra::bench
