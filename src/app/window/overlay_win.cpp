// The reference picture's Windows calls, on native handles only.
#include <windows.h>

#include <algorithm>
#include <string>

#include "app/window/overlay_platform.hpp"
#include "ingest/names.hpp"

namespace quembra::app::window::platform {

namespace {

// The first call measures and the second fills. Passing the exact length leaves out the
// terminating null, and a failed measurement gives an empty string.
std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                       nullptr);
  std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
  return out;
}

// EnumWindows stops at the first FALSE, so skipped windows return TRUE as well. The LPARAM carries
// the caller's vector, which must live until the walk ends.
BOOL CALLBACK visit(HWND window, LPARAM found_list) {
  auto& found = *reinterpret_cast<std::vector<Found>*>(found_list);
  if (!IsWindowVisible(window) || IsIconic(window)) return TRUE;
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return TRUE;
  std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(window, title.data(), length + 1);
  // Drops the spare place for the terminating null, and any tail left if the title shrank between
  // the two calls.
  title.resize(static_cast<std::size_t>(std::max(read, 0)));
  const std::string text = utf8(title);
  if (ingest::case_fold(text).find("archicad") == std::string::npos) return TRUE;
  RECT client{};
  // A client rectangle starts at (0, 0) in its own coordinates; ClientToScreen gives its place on
  // the screen, without title bar or borders.
  POINT corner{0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &corner)) return TRUE;
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return TRUE;
  found.push_back({text, Placement(corner.x, corner.y, width, height)});
  return TRUE;
}

// The toolkit wraps every top-level window in a window of its own.
HWND styled(Handle handle) {
  HWND window = reinterpret_cast<HWND>(handle);
  HWND parent = GetParent(window);
  return parent != nullptr ? parent : window;
}

}  // namespace

std::vector<Found> archicad_windows() {
  std::vector<Found> found;
  EnumWindows(visit, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Turning it off removes only WS_EX_TRANSPARENT; WS_EX_LAYERED stays because the colour key and
// alpha depend on it.
bool click_through(Handle handle, bool on) {
  if (handle == 0) return false;
  HWND window = styled(handle);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  const LONG_PTR wanted = on ? (style | WS_EX_LAYERED | WS_EX_TRANSPARENT)
                             : (style & ~static_cast<LONG_PTR>(WS_EX_TRANSPARENT));
  if (wanted != style) SetWindowLongPtrW(window, GWL_EXSTYLE, wanted);
  // SWP_FRAMECHANGED makes Windows take up the changed style; the other flags keep size, position,
  // stacking order and activation as they are.
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return true;
}

bool key_and_alpha(Handle handle, std::uint32_t key, double alpha) {
  if (handle == 0) return false;
  HWND window = styled(handle);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  // SetLayeredWindowAttributes fails on a window without this style, so it must come first.
  if ((style & WS_EX_LAYERED) == 0) SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_LAYERED);
  // COLORREF keeps red in the lowest byte, so 0x010203 becomes 0x030201.
  const COLORREF colour = RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
  // Adding 0.5 rounds to the nearest level: 0.5 gives 128 and 0.05 gives 13.
  const BYTE level = static_cast<BYTE>(std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
  return SetLayeredWindowAttributes(window, colour, level, LWA_COLORKEY | LWA_ALPHA) != 0;
}

bool native_overlay() { return true; }

}  // namespace quembra::app::window::platform
