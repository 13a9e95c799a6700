// Moving Archicad's current database, which reads and creation follow and which
// Tapir's ChangeWindow moves without moving the window on screen: every move is
// checked, since a refusal would leave the reads describing the wrong database.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archicad/connection.hpp"
#include "archicad/navigator.hpp"

namespace quembra::archicad {

// The window type Archicad reports in front (empty when it names none). It is
// no check of a move: ChangeWindow moves the database, not the window.
std::string current_window_type(ArchicadConnection& connection);

// Where the project stands as the add-on says: the current database's window
// type, name and id, all empty when the add-on will not say (an Archicad error
// or an answer that is no object).
struct Standing {
  std::string kind;
  std::string name;
  std::string database_id;
};
Standing standing_in(ArchicadConnection& connection);

// Where Archicad stands after a ChangeWindow: its answer as received (a
// refusal included) and, after a success, the current database and the window
// type in front, both read back since a success can be a move that never
// happened; both empty after anything else.
struct WindowAfter {
  Json answer;
  Standing here;
  std::string front;
};

// The one road for ChangeWindow; the caller judges the move by what was read back.
WindowAfter change_window(ArchicadConnection& connection, const Json& parameters);

// Notes the layout in front when the current database is a layout this run did
// not make current (a person's click moves both), and forgets it once another
// kind of window is in front.
void note_person_front(ArchicadConnection& connection, const std::string& front, const Standing& here);

// Before navigator items are deleted: deleting the database Archicad stands in,
// or the one in front, can take it down with the project unsaved, and the window
// in front does not say which layout or worksheet it shows. When the current
// database is a doomed one, or cannot be read, or a window of a doomed kind is in
// front and not known to be spared, the floor plan is made current first and
// both are read back; a doomed database still current, or a window of a doomed
// kind still in front and not known to be spared, is an ArchicadError and the
// caller deletes nothing. Views and folders are no database and doom nothing.
void leave_doomed(ArchicadConnection& connection, const std::vector<NavigatorItem>& items);

// The one road by which navigator items are deleted: `leave_doomed` first, and
// an ArchicadError from that deletes nothing. How many were asked to go; the
// caller reads the tree back.
int delete_navigator_items(ArchicadConnection& connection, const std::vector<NavigatorItem>& items);

// Makes one database current; throws ArchicadError unless Archicad confirms.
void activate(ArchicadConnection& connection, const std::string& database_id, const std::string& window_type);

// The database id behind a navigator item.
std::string database_of(ArchicadConnection& connection, const std::string& navigator_item_id);

// Reads the window type in front and, when it is a layout that is also the
// current database (a person's click), notes that layout on the connection
// before the run moves anything; answers the window type.
std::string note_front(ArchicadConnection& connection);

// Makes a floor plan current when another kind is; the window type that was
// showing when the model itself was unreadable, else none. No request at all
// when the connection already recorded a floor plan.
std::optional<std::string> ensure_model_database(ArchicadConnection& connection);

// Brings the storey's floor plan back after a worksheet run; whether Archicad
// then really shows a floor plan. Not cut short by a pending stop.
bool restore_after(ArchicadConnection& connection, const std::string& storey_database_id);

}  // namespace quembra::archicad
