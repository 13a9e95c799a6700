/*
 * Encodes the picture to PNG in memory and passes the finished bytes to the result-file writer, so
 * a failed encode never reaches the file.
 */
#include "screens.hpp"

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include <QBuffer>

#include "io/result_file.hpp"

namespace quembra::app::window::testing {

bool save_png(const QImage& image, const QString& path, const char* who) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  // A failed encode and a std::exception from the writer both end in the message below and a false
  // return.
  try {
    if (!image.save(&buffer, "PNG")) throw std::runtime_error("the picture would not encode");
    io::write_result_file(path.toStdU16String(),
                          std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    return true;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", who, qPrintable(path), failure.what());
    return false;
  }
}

}  // namespace quembra::app::window::testing
