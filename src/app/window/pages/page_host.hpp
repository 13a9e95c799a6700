// What a page needs of the window around it. Pages reach the frame only through
// this, so they build and are tested without it.
#pragma once

#include <string>
#include <string_view>

#include "app/project_options.hpp"

class QWidget;

namespace quembra::app::window::pages {

class PageHost {
 public:
  virtual ~PageHost() = default;
  // Brings the marks, counts and sheet panel up to date with the pages.
  virtual void sync() = 0;
  // Writes the message to the run note and transcript and shows it in a box.
  virtual void tell(const std::string& title, const std::string& message) = 0;
  // The last project read; the default record when none has been.
  virtual const ProjectOptions& options() const = 0;
  virtual bool project_read() const = 0;
  // Offers the zone names of the layer now in that zone row's layer box.
  virtual void offer_zone_names(std::string_view layer_key) = 0;
  // Opens the information box at its data sources.
  virtual void show_sources() = 0;
  // What dialogs are shown over; may be none.
  virtual QWidget* window() = 0;
};

}  // namespace quembra::app::window::pages
