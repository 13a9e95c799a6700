// The Windows calls the reference picture needs, behind native handles so the
// Windows side builds without the toolkit: finding Archicad's windows, letting
// the mouse fall through the picture, and the colour key with the alpha. Off
// Windows nothing is found and nothing is possible.
#pragma once

#include <cstdint>
#include <vector>

#include "app/placement.hpp"

namespace quembra::app::window::platform {

using Handle = std::uintptr_t;

// Visible, unminimised top-level windows whose title holds "archicad", in walk order.
std::vector<Found> archicad_windows();

// Sets or clears the mouse falling through the window; true when the call was made.
bool click_through(Handle window, bool on);

// Leaves pixels of exactly `key` (0xRRGGBB) out and sets the alpha, in one call;
// false where there is no colour key.
bool key_and_alpha(Handle window, std::uint32_t key, double alpha);

// True where the calls above can succeed.
bool native_overlay();

}  // namespace quembra::app::window::platform
