/*
 * Loads icon files as pixmaps and keeps them in a cache keyed by name and size. Requests by label,
 * by name and size, or for a face all end in picture(), which checks the cache and then asks the
 * reader. Anything that cannot be shown comes back as an empty optional, not an exception from the
 * reader.
 */
#include "app/window/icons.hpp"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <exception>

#include "app/window/resources.hpp"

namespace quembra::app::window {

ReadAnswer read_with_qt(const QString& path) {
  QImageReader reader(path);
  ReadAnswer answer;
  answer.image = reader.read();
  if (answer.image.isNull()) answer.error = reader.errorString();
  return answer;
}

Icons::Icons(std::filesystem::path root, Reader reader) : root_(std::move(root)), reader_(std::move(reader)) {}

QString Icons::folder() const { return qt_path(icons_folder(root_)); }

// Asks again, up to ASKS times, when the reader gives neither an image nor an error.
std::optional<QImage> Icons::read(const QString& path) const {
  for (int ask = 0; ask < ASKS; ++ask) {
    try {
      ReadAnswer answer = reader_(path);
      if (!answer.image.isNull()) return answer.image;
      // A refusal that says why (missing, damaged) will not change; an empty one may.
      if (!answer.error.isEmpty()) return std::nullopt;
    } catch (const std::exception&) {
      // A reader that fails has said why, as a refusal does: the text is shown alone.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<QPixmap> Icons::picture(const std::string& file, std::string_view name, int size) {
  // Pixmaps belong to a running GUI application; without one there is nothing to show.
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  if (app == nullptr || name.empty()) return std::nullopt;
  const auto key = std::make_pair(std::string{name}, size);
  if (auto found = cache_.find(key); found != cache_.end()) {
    // A pixmap made under an earlier application object is dropped and read afresh.
    if (found->second.owner == app && found->second.pixmap.width() > 0) return found->second.pixmap;
    cache_.erase(found);
  }
  auto image = read(qt_path(icons_folder(root_) / file));
  // Failures are not cached, so the next request tries the file again.
  if (!image) return std::nullopt;
  Entry entry{*image, QPixmap::fromImage(*image), app};
  if (entry.pixmap.isNull()) return std::nullopt;
  // Copied before the entry is moved into the cache.
  auto pixmap = entry.pixmap;
  cache_.insert_or_assign(key, std::move(entry));
  return pixmap;
}

// Name "sun" at size 16 reads "sun-16.png".
std::optional<QPixmap> Icons::named(std::string_view name, int size) {
  if (!is_icon_size(size)) return std::nullopt;
  return picture(std::string{name} + "-" + std::to_string(size) + ".png", name, size);
}

// Faces have no size in their file name and are cached under size 0.
std::optional<QPixmap> Icons::face(std::string_view name) { return picture(std::string{name} + ".png", name, 0); }

std::optional<QPixmap> Icons::for_label(std::string_view label, int size) {
  const auto icon = lookup(BY_LABEL(), label);
  if (!icon) return std::nullopt;
  return named(*icon, size);
}

// Built on first use, so the resource root is looked up once.
Icons& icons() {
  static Icons shared{resource_root()};
  return shared;
}

}  // namespace quembra::app::window
