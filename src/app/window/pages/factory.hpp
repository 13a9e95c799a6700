// The value every field and tick of the pages starts with: the factory settings.
#pragma once

#include "app/settings.hpp"

namespace quembra::app::window::pages {

const Settings& FACTORY();

}  // namespace quembra::app::window::pages
