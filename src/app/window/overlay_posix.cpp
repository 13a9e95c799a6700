/*
 * Answers each call with an empty list or false, so the overlay uses Qt's own window opacity.
 */
#include "app/window/overlay_platform.hpp"

namespace quembra::app::window::platform {

std::vector<Found> archicad_windows() { return {}; }

bool click_through(Handle, bool) { return false; }

bool key_and_alpha(Handle, std::uint32_t, double) { return false; }

bool native_overlay() { return false; }

}  // namespace quembra::app::window::platform
