// The General and Model pages.
#include <QGridLayout>

#include "app/window/pages/builders.hpp"
#include "app/window/pages/panel.hpp"
#include "app/window/pages/rows.hpp"

namespace quembra::app::window::pages {

// The quoted keys are what settings() and put() use, and FACTORY() is asked for the starting
// values under them, so a renamed key has to change in those places together. The drop-down and
// entries leave syncs off; the tiles and the folder's Browse button call sync themselves.
void build_general(Rows& rows, QWidget* page, PageParts&) {
  Panel* box = rows.panel(page, 0, "Layouts and title block");
  int row = 0;
  rows.combo(box, row, "master_layout", "Master layout", "Title block the layouts are built on.");
  rows.entry(box, row, "eye_title_block", "Title block width (mm)",
             "Millimetres kept clear down the right of every sheet the tools make.");
  // The label "Sheets" also selects the tile choices, so it is more than display text.
  rows.tiles(box, row, "sheets", "Sheets", "How a tool's drawings are dealt onto layouts.");

  box = rows.panel(page, 1, "Archicad layers the results are drawn on");
  // Each box has its own grid, so the count starts again at 0; the rows then move it on by
  // reference.
  row = 0;
  rows.entry(box, row, "layer_prefix", "Layer prefix — solar analysis", "The apartment results and the facade bands.");
  rows.entry(box, row, "shadow_layer_prefix", "Layer prefix — shadow diagram",
             "The shadow sheets, which are about the neighbourhood rather than the apartments.");
  rows.entry(box, row, "sun_view_layer_prefix", "Layer prefix — sun views",
             "The 3D documents aimed along the sun, and their sheets.");
  rows.entry(box, row, "site_layer_prefix", "Layer prefix — site analysis",
             "The site and context worksheets, and the summary of controls.");
  rows.entry(box, row, "context_site_group", "Layer group — context model",
             "The office's own group, where the neighbours already live.");

  box = rows.panel(page, 2, "Archicad connection");
  row = 0;
  rows.entry(box, row, "archicad_wait_minutes", "Archicad wait (min)",
             "How long to let Archicad think about one command before giving up.");

  box = rows.panel(page, 3, "Tables");
  row = 0;
  rows.folder_row(box, row, "tables_folder", "Tables", "The folder every table is written into. Blank writes none.");
}

// The drop-downs are laid without any values in their lists. Rows::offer fills them by key and
// leaves the text already in them.
void build_model(Rows& rows, QWidget* page, PageParts&) {
  Panel* box = rows.panel(page, 0, "Storeys measured");
  int row = 0;
  rows.combo(box, row, "storey_from", "Measure from storey",
             "The storey the building starts at. Leave empty for no lower limit.");
  rows.combo(box, row, "storey_to", "...to storey", "The storey the building ends at. Leave empty for no upper limit.");

  box = rows.panel(page, 1, "Layers the solar studies see");
  rows.caption(box, 0,
               "What every solar study reads the model under: what shows is what is measured and what casts shadow. "
               "Set once for the project.");
  // The caption took row 0 without moving the count, so the first control starts at 1; at 0 the
  // two would share a cell.
  row = 1;
  rows.combo(box, row, "layer_combination", "Layer combination",
             "The layer combination every solar study reads the model under.");
  // The pickers pass no list of their own, so their chooser offers the project's layers and needs
  // a project that has been read.
  rows.picker(box, row, "require_layers", "Layers forced visible",
              "Layers switched on for every solar study, whatever the combination says.");
  rows.picker(box, row, "context_layers", "Neighbouring buildings",
              "Layers that shade the site without being part of it.");
  rows.picker(box, row, "hide_layers", "Layers hidden on sheets",
              "Layers switched off on the study drawings and in the model read.");
}

}  // namespace quembra::app::window::pages
