// icon_art FOLDER: draws every icon at every size, every face and the application
// icon into FOLDER/icons and FOLDER/quembra.ico. Drawn offscreen; nothing is read.
#include <cstdio>
#include <string>

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>

#include "app/icon_tables.hpp"
#include "art.hpp"
#include "io/result_file.hpp"
#include "faces.hpp"
#include "ico.hpp"

namespace {

using namespace quembra;

QByteArray png_of(const QImage& image) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Turns a write failure into a message and false, so main can stop with a plain exit code and no
// exception leaves it.
bool save(const QString& path, const QByteArray& bytes) {
  try {
    io::write_result_file(path.toStdU16String(),
                          std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return true;
  } catch (const io::WriteFailure& failure) {
    std::fprintf(stderr, "icon_art: cannot write %s: %s\n", qPrintable(path), failure.reason().c_str());
    return false;
  }
}

QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
  image.fill(Qt::transparent);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Counted after the application object is made, since Qt takes the options it knows out of argc
  // and argv. Wrong usage exits with 2, a failed run with 1.
  if (argc != 2) {
    std::fprintf(stderr, "usage: icon_art FOLDER (the assets folder to write)\n");
    return 2;
  }
  const QDir root(QString::fromLocal8Bit(argv[1]));
  const QString icons = root.filePath("icons");
  // This succeeds when the folder is already there, so a second run writes into the same place.
  if (!QDir().mkpath(icons)) {
    std::fprintf(stderr, "icon_art: cannot make the folder %s\n", qPrintable(icons));
    return 1;
  }
  int written = 0;
  for (std::string_view name : app::icon_names()) {
    for (int size : app::SIZES) {
      QImage image = blank(size, size);
      {
        // The inner block ends the Art, and with it its painter, before the image is encoded.
        icon_art::Art art(image, size);
        // The names come from the application's own list, so a name added there without a motif
        // stops the run here. Files written before that stay in the folder.
        if (!icon_art::draw_icon(name, art)) {
          std::fprintf(stderr, "icon_art: no drawing for the icon '%.*s'; add its motif\n", int(name.size()),
                       name.data());
          return 1;
        }
      }
      const QString file =
          QString("%1/%2-%3.png").arg(icons, QString::fromUtf8(name.data(), qsizetype(name.size()))).arg(size);
      if (!save(file, png_of(image))) return 1;
      ++written;
    }
  }
  for (std::string_view name : app::face_names()) {
    const auto face = icon_art::draw_face(name);
    if (!face) {
      std::fprintf(stderr, "icon_art: no drawing for the face '%.*s'; add its measures\n", int(name.size()),
                   name.data());
      return 1;
    }
    // Faces have one size, so their file names carry no size suffix.
    if (!save(QString("%1/%2.png").arg(icons, QString::fromUtf8(name.data(), qsizetype(name.size()))), png_of(*face)))
      return 1;
    ++written;
  }
  std::vector<QImage> pictures;
  for (int size : app::APP_ICON_SIZES) {
    QImage image = blank(size, size);
    icon_art::draw_app_icon(image, size);
    // The order of the sizes becomes the order of the entries in the icon file.
    pictures.push_back(image);
  }
  if (!save(root.filePath("quembra.ico"), icon_art::ico_of(pictures))) return 1;
  std::printf("icon_art: %d pictures and quembra.ico in %s\n", written, qPrintable(root.absolutePath()));
  return 0;
}
