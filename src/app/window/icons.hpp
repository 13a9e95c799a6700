// Reading the window's pictures by name. Nothing here raises: a missing folder,
// file or size, a damaged picture or a toolkit that will not read it all answer
// nothing, and callers show their text alone.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include "app/icon_tables.hpp"

class QCoreApplication;

namespace quembra::app::window {

// A read asked at most this often: only a refusal with an empty message is asked again.
constexpr int ASKS = 3;

struct ReadAnswer {
  QImage image;   // null when refused
  QString error;  // why, when the toolkit says
};
using Reader = std::function<ReadAnswer(const QString& path)>;

ReadAnswer read_with_qt(const QString& path);

class Icons {
 public:
  explicit Icons(std::filesystem::path root, Reader reader = read_with_qt);

  // The icon at a size of SIZES, or nothing; any other size never touches the disk.
  std::optional<QPixmap> named(std::string_view name, int size = DEFAULT_SIZE);
  // A face picture ("face_up"), or nothing.
  std::optional<QPixmap> face(std::string_view name);
  // The picture BY_LABEL gives that row label, or nothing.
  std::optional<QPixmap> for_label(std::string_view label, int size = DEFAULT_SIZE);

  const std::filesystem::path& root() const { return root_; }
  // The folder of the pictures, with forward slashes, as style sheets name it.
  QString folder() const;

 private:
  struct Entry {
    QImage image;
    QPixmap pixmap;
    // The application the pixmap was made for; null once that application is gone.
    QPointer<QCoreApplication> owner;
  };
  std::optional<QPixmap> picture(const std::string& file, std::string_view name, int size);
  std::optional<QImage> read(const QString& path) const;

  std::filesystem::path root_;
  Reader reader_;
  std::map<std::pair<std::string, int>, Entry> cache_;  // faces under size 0
};

// The pictures under resource_root(), for the life of the process.
Icons& icons();

}  // namespace quembra::app::window
