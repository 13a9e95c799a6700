// The in-process Archicad stand-in as a connection's transport, counting requests and bytes.
#pragma once

#include <string>

#include "archicad/transport.hpp"
#include "simulator.hpp"

namespace quembra::bench {

// Dumps and parses real JSON text in both directions, so the byte counts are those of the
// serialised bodies.
class InProcess : public archicad::Transport {
 public:
  explicit InProcess(archicad_sim::Simulator& sim) : sim_(sim) {}
  archicad::Json send(const archicad::Json& payload) override {
    ++requests;
    const std::string body = payload.dump();
    const archicad_sim::Reply reply = sim_.handle(body);
    bytes_sent += static_cast<long long>(body.size());
    bytes_received += static_cast<long long>(reply.body.size());
    return archicad::Json::parse(reply.body);
  }
  // Raised before the simulator runs, so a request that throws there is counted here but adds no
  // bytes.
  long long requests = 0;
  long long bytes_sent = 0;
  long long bytes_received = 0;

 private:
  // Borrowed, so the simulator must outlive this transport.
  archicad_sim::Simulator& sim_;
};

}  // namespace quembra::bench
