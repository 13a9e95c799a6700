// archicad-sim: the Archicad stand-in behind HTTP on the loopback address.
//
// archicad-sim [--fixture F] [--port N] [--sandbox DIR] [--schemas DIR]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <httplib.h>

#include "simulator.hpp"

namespace {

// Returns the exit code 2 so that main can report a bad command line and leave in one statement.
int usage(const std::string& problem) {
  std::cerr << "archicad-sim: " << problem << "\n"
            << "usage: archicad-sim [--fixture FILE] [--port N] [--sandbox DIR] [--schemas DIR]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quembra::archicad_sim;
  SimulatorOptions options;
  int port = 19723;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Each option takes a value, so this is tested before the name is looked at. A lone unknown
    // word at the end is thus reported as needing a value.
    if (i + 1 >= argc) return usage(arg + " needs a value");
    const std::string value = argv[++i];
    if (arg == "--fixture") options.fixture = value;
    else if (arg == "--sandbox") options.sandbox = value;
    else if (arg == "--schemas") options.tapir_schemas = value;
    else if (arg == "--port") {
      char* end = nullptr;
      const long p = std::strtol(value.c_str(), &end, 10);
      // An empty value needs its own test, because strtol then leaves end on the terminator as
      // after a full parse. "80x" stops at the x and 70000 is out of range; both are refused.
      if (value.empty() || *end != '\0' || p < 0 || p > 65535)
        return usage("--port takes 0 to 65535, not '" + value + "'");
      port = static_cast<int>(p);
    } else {
      return usage("unknown option " + arg);
    }
  }
  // Declared outside the try so that the simulator lives on after it, and before the server, whose
  // handlers refer to it.
  std::unique_ptr<Simulator> sim;
  try {
    sim = std::make_unique<Simulator>(options);
  } catch (const std::exception& e) {
    std::cerr << "archicad-sim: " << e.what() << "\n";
    return 2;
  }
  if (options.sandbox.empty()) std::cerr << "archicad-sim: exports go to " << sim->sandbox().string() << "\n";

  httplib::Server server;
  server.set_payload_max_length(MAX_BODY_BYTES);
  server.Post("/", [&](const httplib::Request& req, httplib::Response& res) {
    const Reply reply = sim->handle(req.body);
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
  });
  // A body over the limit is not read: it still gets Archicad's outer error, not a bare 413.
  server.set_error_handler(
      httplib::Server::HandlerWithResponse([&](const httplib::Request& req, httplib::Response& res) {
        // Other errors, and a 413 on another path, are left as the server made them.
        if (res.status != 413 || req.path != "/") return httplib::Server::HandlerResponse::Unhandled;
        // The size comes from the request's header, since the body was not read; without that
        // header it counts as 0.
        const std::size_t bytes = std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10);
        const Reply reply = sim->oversized(bytes);
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
        return httplib::Server::HandlerResponse::Handled;
      }));
  // One handler serves GET, POST and DELETE, because the method is passed along. An exception
  // becomes a 500 with a JSON error.
  auto hook = [&](const httplib::Request& req, httplib::Response& res) {
    Reply reply;
    try {
      reply = sim->hook(req.method, req.target, req.body);
    } catch (const std::exception& e) {
      reply = {500, nlohmann::ordered_json{{"error", std::string("archicad-sim failed: ") + e.what()}}.dump()};
    }
    res.status = reply.status;
    res.set_content(reply.body, reply.content_type.c_str());
  };
  server.Get(R"(/__sim/.*)", hook);
  server.Post(R"(/__sim/.*)", hook);
  server.Delete(R"(/__sim/.*)", hook);

  // Port 0 lets the system pick a free port, so bound can differ from port; -1 stands for failure
  // in the other branch.
  const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1")
                              : (server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) {
    std::cerr << "archicad-sim: cannot listen on 127.0.0.1:" << port << " (is another instance there?)\n";
    return 2;
  }
  std::printf("archicad-sim listening on 127.0.0.1:%d\n", bound);
  // The next call blocks while serving, and a piped stdout is buffered, so without the flush a
  // parent process would not see the port.
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
