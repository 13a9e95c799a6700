// Getting into a worksheet of the tool's own: found by name, else made, then
// made current. A worksheet made through the API since Archicad started cannot
// be made current from outside, so the last way in is a person opening it while
// the run waits.
#pragma once

#include <functional>
#include <string>

#include "archicad/connection.hpp"
#include "archicad/report_line.hpp"
#include "core/stop_probe.hpp"

namespace quembra::studies {

inline constexpr double WORKSHEET_POLL_SECONDS = 2.0;
inline constexpr std::size_t REFERENCE_ID_LIMIT = 31;  // code points

// The worksheet is in the project but did not become current while the run waited.
class WorksheetNotEnteredError : public archicad::ArchicadError {
 public:
  using archicad::ArchicadError::ArchicadError;
};

// Runs of white space made one blank, the ends trimmed, the case folded.
std::string tidied_name(const std::string& name);

// The Project Map id of the first worksheet whose tidied name is the wanted
// one's; empty when there is none or the tree is no object.
std::string worksheet_by_name(archicad::ArchicadConnection& connection, const std::string& name);

// Asks the add-on to make the worksheet current; an Archicad error is a no.
bool enter_worksheet(archicad::ArchicadConnection& connection, const std::string& database_id);

// Asks the add-on to make the layout current and reads back where it stands.
bool enter_layout_checked(archicad::ArchicadConnection& connection, const std::string& database_id);

struct WorksheetEntry {
  std::string database_id;
  std::string navigator_id;
  bool reused = false;
};

// The worksheet found or made, and current. `wait_s` is how long a person has to
// open it (0: one look and one attempt); `say` prints the waiting line; `stop`
// is polled through the wait.
WorksheetEntry ensure_worksheet(archicad::ArchicadConnection& connection, const std::string& name, double wait_s = 0.0,
                                const archicad::Say& say = {}, const core::StopProbe& stop = {});

}  // namespace quembra::studies
