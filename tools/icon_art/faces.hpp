#pragma once

#include <optional>
#include <string_view>

#include <QImage>

namespace quembra::icon_art {

// The face of that name, or nothing for a name it does not know.
std::optional<QImage> draw_face(std::string_view name);

}  // namespace quembra::icon_art
