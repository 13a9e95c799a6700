// Text crossing between the program's UTF-8 strings and the toolkit's.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace quembra::app::window {

inline QString qt_text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string utf8_text(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace quembra::app::window
