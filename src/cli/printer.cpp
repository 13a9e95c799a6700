/*
 * Turns messages into terminal lines. Each text is first made printable, then wrapped in escape
 * codes when its stream takes colour, then written and flushed. The methods named for a kind of
 * message differ in the Style they pass to Printer::line, which picks the stream and that stream's
 * colour flag from it. printer() builds the shared instance on its first call and settles colour
 * then, so a later change to NO_COLOR or TERM does not reach it.
 */
#include "cli/printer.hpp"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include <fmt/format.h>

#include "package/disclaimer.hpp"
#include "package/package.hpp"
#include "core/utf8.hpp"

#ifdef _WIN32
#include <io.h>
#define QUEMBRA_ISATTY _isatty
#else
#include <unistd.h>
#define QUEMBRA_ISATTY isatty
#endif

namespace quembra::cli {

namespace {

std::string styled(std::string_view text, const Style& style, bool colour) {
  std::string result = printable(text);
  if (!colour) return result;
  std::string codes;
  if (style.bold) codes += "\x1b[1m";
  if (style.dim) codes += "\x1b[2m";
  switch (style.colour) {
    case Colour::red: codes += "\x1b[31m"; break;
    case Colour::yellow: codes += "\x1b[33m"; break;
    case Colour::green: codes += "\x1b[32m"; break;
    case Colour::none: break;
  }
  // No style or no text means no codes at all, so an empty line stays truly empty even when a
  // style is passed.
  if (codes.empty() || result.empty()) return result;
  return codes + result + "\x1b[0m";
}

}  // namespace

bool colour_wanted(int fd) {
  if (QUEMBRA_ISATTY(fd) == 0) return false;
  if (std::getenv("NO_COLOR") != nullptr) return false;
  const char* term = std::getenv("TERM");
  return term == nullptr || std::strcmp(term, "dumb") != 0;
}

std::string printable(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const core::Utf8Unit unit = core::utf8_unit(text, i);
    if (!unit.valid) {
      result += '?';
      // One bad byte costs one "?" and decoding starts afresh at the next byte, so "a\xFFb"
      // becomes "a?b" and the text behind it survives.
      ++i;
    } else {
      result.append(text.substr(i, unit.length));
      i += unit.length;
    }
  }
  return result;
}

Printer::Printer(std::ostream& out, std::ostream& err, bool colour_out, bool colour_err)
    : out_(out), err_(err), colour_out_(colour_out), colour_err_(colour_err) {}

void Printer::line(std::string_view text, const Style& style) {
  std::ostream& stream = style.to_stderr ? err_ : out_;
  stream << styled(text, style, style.to_stderr ? colour_err_ : colour_out_) << '\n';
  stream.flush();
}

void Printer::error(std::string_view text) { line(text, {.colour = Colour::red, .to_stderr = true}); }
void Printer::warning(std::string_view text) { line(text, {.colour = Colour::yellow}); }
void Printer::notice(std::string_view text) { line(text, {.colour = Colour::yellow, .bold = true}); }
void Printer::success(std::string_view text) { line(text, {.colour = Colour::green}); }
void Printer::heading(std::string_view text) { line(text, {.bold = true}); }

void Printer::say_once(std::string_view message) {
  // Repeats are matched on the whole text as passed, before printable changes it, so two refusals
  // that differ in one character are both printed in full.
  if (already_said_.contains(message)) {
    error(REPEATED_REFUSAL);
    return;
  }
  already_said_.emplace(message);
  error(message);
}

void Printer::warning_once(std::string_view text) {
  if (warned_.contains(text)) return;
  warned_.emplace(text);
  warning(text);
}

Printer& printer() {
  static Printer instance{std::cout, std::cerr, colour_wanted(1), colour_wanted(2)};
  return instance;
}

void banner(Printer& to) {
  to.notice(fmt::format("orvant {}  --  {}", package::VERSION, package::STATUS));
  to.warning(package::DISCLAIMER);
  to.line("");
}

void closing_disclaimer(Printer& to) {
  to.line("");
  to.warning(package::DISCLAIMER);
}

}  // namespace quembra::cli
