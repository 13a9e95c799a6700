// The one printer every command line speaks through: colour, stream and
// indentation are fixed here, and so is the once-only refusal set.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <string_view>

namespace quembra::cli {

enum class Colour { none, red, yellow, green };

struct Style {
  Colour colour = Colour::none;
  bool bold = false;
  bool dim = false;
  bool to_stderr = false;
};

inline constexpr std::string_view DETAIL_INDENT = "  ";  // detail lines under a heading
inline constexpr std::string_view ROW_INDENT = "    ";   // table rows and report notes

inline constexpr std::string_view REPEATED_REFUSAL = "  the same disagreement refused this drawing too";

// True when escape codes may go to this descriptor: it is a terminal, NO_COLOR
// is unset and TERM is not "dumb".
bool colour_wanted(int fd);

// The text with every byte that is not part of valid UTF-8 replaced by "?", so a
// stray name from a project never breaks a listing.
std::string printable(std::string_view text);

class Printer {
 public:
  Printer(std::ostream& out, std::ostream& err, bool colour_out, bool colour_err);

  // One line and a line end, flushed at once so a reader on a pipe sees it now.
  void line(std::string_view text, const Style& style = {});

  void error(std::string_view text);    // red, standard error
  void warning(std::string_view text);  // yellow
  void notice(std::string_view text);   // yellow and bold: changes what the figures mean
  void success(std::string_view text);  // green
  void heading(std::string_view text);  // bold

  // A refusal printed in full the first time its exact text is met, and as one
  // fixed line on every repeat, since each repeat is one more missing drawing.
  void say_once(std::string_view message);
  // A warning printed the first time its exact text is met, and not again.
  void warning_once(std::string_view text);

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool colour_out_;
  bool colour_err_;
  std::set<std::string, std::less<>> already_said_;
  std::set<std::string, std::less<>> warned_;
};

// The process's printer on standard output and standard error.
Printer& printer();

// The opening of every command but shadows and mcp: the bold yellow status line,
// the disclaimer in yellow, an empty line.
void banner(Printer& to = printer());

// The close of the numeric studies: an empty line and the disclaimer in yellow.
void closing_disclaimer(Printer& to = printer());

}  // namespace quembra::cli
