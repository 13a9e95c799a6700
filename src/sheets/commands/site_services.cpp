#include "sheets/commands/site_services.hpp"

#include "cli/stop_listener.hpp"
#include "core/stop_probe.hpp"

namespace quembra::sheets {

site::Http site_http() {
  // Asked from fetch workers too, so it reads the flag and leaves the one
  // delivery of the stop to the main thread.
  return site::Http(site::ServiceSettings::from_environment(), [] {
    if (cli::stop_requested()) throw core::Stopped{"stopped during a site-data request"};
  });
}

}  // namespace quembra::sheets
