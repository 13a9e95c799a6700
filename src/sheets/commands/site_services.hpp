// The open-data door as the command line opens it: the service addresses read
// once from the environment, and the stop probe on the command line's stop flag,
// so a stop lands inside a transfer or a back-off within a fraction of a second.
#pragma once

#include "site/http/fetch.hpp"

namespace quembra::sheets {

// Throws site::ServiceSettingError for a service variable that is not an
// http(s) address; the frame reports it in red with exit code 2.
site::Http site_http();

}  // namespace quembra::sheets
