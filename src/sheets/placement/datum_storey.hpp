// Where the site's model stands in the project: what level project zero is,
// which storey absolute heights are measured from, and the floor plan in front
// of creation, since Archicad makes no slab or mesh in a worksheet or layout.
#pragma once

#include "archicad/connection.hpp"

namespace quembra::sheets {

class DatumStorey {
 public:
  DatumStorey(int index, double level_m) : index_(index), level_m_(level_m) {}
  int index() const { return index_; }
  double level_m() const { return level_m_; }
  friend bool operator==(const DatumStorey&, const DatumStorey&) = default;

 private:
  int index_;
  double level_m_;
};

// Project Location's altitude; 0 when it cannot be read. Never raises.
double project_datum(archicad::ArchicadConnection& connection);

// The storey whose level is nearest 0, the first on a tie; (0, 0.0) when the
// storeys cannot be read. Never raises.
DatumStorey datum_storey(archicad::ArchicadConnection& connection);

// Makes the floor plan the current database, believing the add-on's
// GetCurrentDatabase rather than ChangeWindow's answer; ArchicadError when it
// stays elsewhere.
void on_the_floor_plan(archicad::ArchicadConnection& connection);

}  // namespace quembra::sheets
