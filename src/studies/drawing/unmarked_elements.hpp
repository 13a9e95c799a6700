// Elements made through a command that can name neither their layer nor an
// element ID (Tapir's CreateTexts, CreateSlabs and CreateMeshes): they land on
// the tool's own layer, which is the office's, until moved and marked. What the
// project held of the type before the create is kept, so the elements it made
// can be told from the office's own without its answer -- an answer after
// --timeout, a dropped connection or a stop never brings their GUIDs -- and are
// taken out again when anything fails before they stand where they belong.
#pragma once

#include <set>
#include <string>
#include <utility>

#include "archicad/connection.hpp"

namespace quembra::studies {

class UnmarkedElements {
 public:
  // Lists the elements of `type` now; `one` and `many` name them in a message
  // ("text", "texts").
  UnmarkedElements(archicad::ArchicadConnection& connection, std::string type, std::string one, std::string many);

  // Runs `body` (the create and whatever moves and marks its elements). When it
  // fails, every element of the type the project holds and did not hold before
  // is deleted, its layer borrowed, under a stop shield; an ArchicadError comes
  // back saying what became of them, anything else is rethrown as it was.
  template <class Body>
  auto run(Body&& body) -> decltype(body()) {
    try {
      return std::forward<Body>(body)();
    } catch (const archicad::NoAnswerError& error) {
      throw archicad::NoAnswerError(error.what() + withdrawn());
    } catch (const archicad::ArchicadNotRunningError& error) {
      throw archicad::ArchicadNotRunningError(error.what() + withdrawn());
    } catch (const archicad::ArchicadError& error) {
      throw archicad::ArchicadError(error.what() + withdrawn());
    } catch (...) {
      withdrawn();
      throw;
    }
  }

  // Deletes the elements new since the listing; a sentence, starting with a
  // blank, saying what became of them, empty when there were none.
  std::string withdrawn();

 private:
  archicad::ArchicadConnection& connection_;
  std::string type_;
  std::string one_;
  std::string many_;
  std::set<std::string> before_;
};

}  // namespace quembra::studies
