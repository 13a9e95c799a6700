#include "sheets/commands/site_services.hpp"

#include "cli/stop_listener.hpp"

namespace quembra::cli {

site::Http site_http() {
  return site::Http(site::ServiceSettings::from_environment(), site::StopProbe([] { return stop_requested(); }));
}

}  // namespace quembra::cli
