// Writing a grabbed picture for the galleries.
#pragma once

#include <QImage>
#include <QString>

namespace quembra::app::window::testing {

// Saves the picture as PNG at `path`; says why on standard error, naming `who`, when it cannot.
bool save_png(const QImage& image, const QString& path, const char* who);

}  // namespace quembra::app::window::testing
