// How a stop request reaches the main thread: a signal or the stop file sets one
// process-wide flag, and the main thread checks it at every step boundary and in
// every long loop, so the unwinding runs every clean-up on its way out.
#pragma once

#include "core/stop_probe.hpp"

namespace quembra::cli {

inline constexpr double STOP_POLL_SECONDS = 0.25;
inline constexpr const char* STOP_THREAD_NAME = "orvant-stop";

// Installs the SIGTERM, SIGBREAK and SIGINT handlers (those the platform has)
// and, when ORVANT_STOP_FILE names a file, starts the orvant-stop watcher.
// Called once, on the main thread, before any command runs.
void listen_for_stop();

bool stop_requested();

// Throws core::Stopped once per stop request, at the first call after it. Call
// between steps, from progress callbacks and inside long loops.
void check_stop();

// Asks for a stop as the watcher does; for code that learns of a stop some
// other way (a closed protocol stream, a parent's request).
void request_stop();

}  // namespace quembra::cli
