// The archicad-report command: its signature and its body.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "archicad/georeferencing.hpp"
#include "archicad/library_objects.hpp"
#include "archicad/room_labels.hpp"
#include "archicad/zones.hpp"
#include "archicad/commands/archicad_connect.hpp"
#include "archicad/commands/link_options.hpp"
#include "archicad/commands/project_reports.hpp"
#include "command_table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"
#include "cli/printer.hpp"
#include "core/text.hpp"
#include "io/result_file.hpp"

namespace quembra::cli::commands {

namespace {

namespace fs = std::filesystem;

// Fixed for the report, while archicad-info lets --zone-names choose and defaults to the same
// number.
constexpr long long REPORT_ZONE_NAMES = 20;
constexpr std::size_t HEADING_WIDTH = 60;

CommandSpec signature() {
  // Built ahead of the option list so that its default can be set on the spec. body() falls back
  // to the same file name, so change both together.
  OptionSpec out = path("--out", "Where the report text file is written.");
  out.default_value = std::string{"orvant-report.txt"};
  return command("archicad-report", "Write one text report of the project for sending on.", {},
                 {archicad::port(), archicad::timeout(), std::move(out)});
}

// Everything written to the screen also lands in `copy`, without escape codes,
// so the file is plain text even when the screen is a colour terminal.
class Tee : public std::streambuf {
 public:
  // No put area is set up, so single characters arrive in overflow() and blocks in xsputn(), and
  // both go through keep(). The screen buffer and the string are borrowed and must outlive the
  // tee.
  Tee(std::streambuf* screen, std::string& copy) : screen_(screen), copy_(copy) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    keep(static_cast<char>(c));
    return screen_->sputc(static_cast<char>(c)) == traits_type::eof() ? traits_type::eof() : c;
  }
  // The copy is filled before the screen is tried, so it holds the whole block even if the screen
  // accepts fewer characters.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    for (std::streamsize i = 0; i < n; ++i) keep(s[i]);
    return screen_->sputn(s, n);
  }
  int sync() override { return screen_->pubsync(); }

 private:
  // ESC [ ... final byte: a colour code, dropped from the copy.
  void keep(char c) {
    // The state is a member because a colour code can be split between two writes. In ESC [ 3 1 m
    // the digits lie below 0x40 and are dropped, and the m ends the code. The [ is itself inside
    // the final-byte range, so without its exclusion the code would end there and "31m" would
    // reach the file.
    if (in_escape_) {
      if (c != '[' && static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7e)
        in_escape_ = false;
      return;
    }
    if (c == '\x1b') {
      in_escape_ = true;
      return;
    }
    copy_ += c;
  }
  std::streambuf* screen_;
  std::string& copy_;
  bool in_escape_ = false;
};

// Standard output runs through the tee until this ends, however it ends.
class TeeOnStdout {
 public:
  // Member order matters: tee_ is declared first, so it takes the real buffer before saved_ swaps
  // the tee in. The other way round the tee would forward to itself.
  explicit TeeOnStdout(std::string& copy) : tee_(std::cout.rdbuf(), copy), saved_(std::cout.rdbuf(&tee_)) {}
  ~TeeOnStdout() {
    // Flushed while the tee is still installed, then restored before tee_ is destroyed, so
    // std::cout is not left pointing at a dead buffer.
    std::cout.flush();
    std::cout.rdbuf(saved_);
  }
  TeeOnStdout(const TeeOnStdout&) = delete;
  TeeOnStdout& operator=(const TeeOnStdout&) = delete;

 private:
  Tee tee_;
  std::streambuf* saved_;
};

// Why the report cannot be written at `path`, or empty text.
std::string unwritable(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "it is a folder";
  // Made absolute first because a bare "orvant-report.txt" has no parent path; this way its folder
  // is the current directory.
  const fs::path folder = fs::absolute(path, ec).parent_path();
  if (!fs::is_directory(folder, ec)) return "the folder " + core::quoted(folder.string()) + " does not exist";
  if (access(folder.c_str(), W_OK) != 0) return "the folder " + core::quoted(folder.string()) + " cannot be written to";
  if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0) return "the file cannot be written to";
  return "";
}

void heading(const std::string& title) {
  printer().line("");
  // The comparison keeps the unsigned subtraction from wrapping on a long title. "ZONES" has 5
  // characters and gets 55 dashes; a title of 60 or more gets none.
  const std::size_t dashes = title.size() < HEADING_WIDTH ? HEADING_WIDTH - title.size() : 0;
  printer().heading("--- " + title + " " + std::string(dashes, '-'));
}

void section(const std::string& title, const std::function<void()>& work) {
  heading(title);
  // The heading is printed outside the try, so a refused section still shows its title. Only
  // ArchicadError is absorbed; another exception leaves through sections() and ends the report.
  try {
    work();
  } catch (const archicad::ArchicadError& e) {
    printer().warning(std::string("  unavailable: ") + e.what());
  }
}

void rooms_per_candidate_layer(archicad::ArchicadConnection& connection) {
  Printer& out = printer();
  const archicad::LayerNames layers = archicad::layer_names(connection);
  const auto zones = archicad::zones(connection);
  const auto labels = archicad::room_labels(
      archicad::library_objects(connection, std::numeric_limits<std::size_t>::max()));
  out.line("  " + std::to_string(labels.size()) + " named room labels in the project");
  if (labels.empty()) return;
  // Layers are collected from the zones, so a layer without zones cannot become a candidate. Each
  // is listed once, and sorting makes the order independent of the order of the zones.
  std::vector<std::string> candidates;
  for (const auto& z : zones) {
    const std::string layer = archicad::layer_of(z, layers);
    if (is_candidate_layer(layer) && std::find(candidates.begin(), candidates.end(), layer) == candidates.end())
      candidates.push_back(layer);
  }
  std::sort(candidates.begin(), candidates.end());
  if (candidates.empty()) {
    out.line("  no '06 | Zone.*' layers, so no obvious apartment layer to try");
    return;
  }
  // Each candidate is matched against the full label list, so the layers can be compared with one
  // another.
  for (const std::string& layer : candidates) {
    std::vector<archicad::ArchicadZone> on_layer;
    for (const auto& z : zones)
      if (archicad::layer_of(z, layers) == layer) on_layer.push_back(z);
    out.line("");
    out.heading("  " + core::quoted(layer) + " -- " + std::to_string(on_layer.size()) + " zones");
    print_lines(archicad::match_rooms(on_layer, labels).describe(), {}, "  ");
  }
}

// The sections do their own reads, even repeating the zone read, so a refusal in one does not
// leave another without its data.
void sections(archicad::ArchicadConnection& connection) {
  Printer& out = printer();
  section("CONNECTION AND SITE", [&] { print_lines(archicad::describe_connection(connection), {}); });
  section("ZONES", [&] {
    const auto zones = archicad::zones(connection);
    out.line("  " + std::to_string(zones.size()) + " zones");
    if (zones.empty()) return;
    report_zone_layers(connection, zones);
    report_zone_names(zones, REPORT_ZONE_NAMES);
  });
  section("LIBRARY OBJECTS", [&] {
    const auto objects = archicad::library_objects(connection);
    const auto parts = part_counts(objects);
    out.line("  " + std::to_string(objects.size()) + " library objects across " + std::to_string(parts.size()) +
             " library parts:");
    for (std::size_t i = 0; i < parts.size() && i < 10; ++i)
      out.line("    " + right(std::to_string(parts[i].second), 5) + "  " + parts[i].first);
  });
  section("ROOMS PER CANDIDATE LAYER", [&] { rooms_per_candidate_layer(connection); });
  section("PROPERTIES", [&] { report_properties(connection); });
}

void body(const ParsedCommand& parsed) {
  Printer& out = printer();
  banner();
  archicad::ArchicadConnection connection = archicad::connect(parsed);
  const fs::path path = parsed.text("--out").value_or("orvant-report.txt");
  // Tested before the sections run, so a bad path is reported before the project is read for the
  // report.
  if (const std::string why = unwritable(path); !why.empty()) {
    out.error("Cannot write the report to " + core::quoted(path.string()) + ": " + why +
              ". Give --out a file in a folder you can write to.");
    throw ExitRequest{EXIT_BAD_INPUT};
  }
  std::string copy;
  const auto save = [&] {
    try {
      io::write_result_file(path, copy);
      return true;
    } catch (const io::WriteFailure& e) {
      out.error("Cannot write the report to " + core::quoted(path.string()) + ": " + e.reason() + ".");
      return false;
    }
  };
  // The tee lives for this block alone. On an exception it is unwound before the handler runs, so
  // a message from save() stays out of the copy; on success the "wrote" lines below stay out of
  // the file too.
  try {
    TeeOnStdout tee(copy);
    sections(connection);
  } catch (...) {
    save();  // what was reported so far is kept
    // Rethrown whatever save() returned, so the original failure decides how the command ends.
    throw;
  }
  if (!save()) throw ExitRequest{EXIT_BAD_INPUT};
  out.line("");
  out.heading("wrote " + path.string());
  out.line("  Read-only: nothing in the project was created or changed.");
}

}  // namespace

Command archicad_report_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
