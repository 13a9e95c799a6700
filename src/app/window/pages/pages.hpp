// The window's seven pages, each a scrolling column of boxes, and what the frame
// reads and sets through them: every setting, the study marks and counts, the
// day maps, the toggle rows and the floors tick.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings.hpp"
#include "app/window/pages/builders.hpp"
#include "app/window/pages/rows.hpp"

class QCheckBox;

namespace quembra::app::window {
class Scroller;
}

namespace quembra::app::window::pages {

class Pages {
 public:
  explicit Pages(PageHost& host, QWidget* parent = nullptr);

  // The page of that title (one of PAGES), or none.
  Scroller* page(std::string_view title) const;
  Rows& rows() { return rows_; }
  const Rows& rows() const { return rows_; }

  Settings settings() const { return rows_.settings(); }
  void put(const Settings& values) { rows_.put(values); }
  // Restyles a study's box, head tick and count, and writes the count.
  void mark(std::string_view job, bool on, const std::string& count);
  // The day ticks of "solar analysis", "shadow diagram" or "sun views".
  const DayMap& days(std::string_view study) const;
  const std::vector<Toggles*>& toggle_rows() const { return rows_.toggle_rows(); }
  QCheckBox* floors() const { return parts_.floors; }
  void enable_floors(bool on);

 private:
  Rows rows_;
  std::map<std::string, Scroller*, std::less<>> pages_;
  PageParts parts_;
};

}  // namespace quembra::app::window::pages
