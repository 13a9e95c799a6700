// The project's active pen table, and pointing each band at the pen that looks
// most like its colour, one pen per band.
#pragma once

#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "studies/drawing/band_styles.hpp"
#include "archicad/connection.hpp"

namespace quembra::studies {

inline constexpr double INDISTINGUISHABLE_RGB = 30.0;

class Pen {
 public:
  Pen(int index, Rgb rgb, std::string description = {})
      : index_(index), rgb_(rgb), description_(std::move(description)) {}
  int index() const { return index_; }
  const Rgb& rgb() const { return rgb_; }
  const std::string& description() const { return description_; }
  bool operator==(const Pen&) const = default;

 private:
  int index_;
  Rgb rgb_;
  std::string description_;
};

// The pens of the table active for the model, in the table's order; an
// ArchicadError when Archicad cannot say.
std::vector<Pen> pen_table(archicad::ArchicadConnection& connection);

// Colour likeness: the CIEDE2000 difference of the two colours, lower closer.
double looks_like(const Rgb& a, const Rgb& b);
double distance(const Rgb& a, const Rgb& b);

struct PenMatch {
  std::vector<BandStyle> bands;
  std::map<std::string, double> likeness;  // by band label; bands left without a pen are absent
};

// Greedy and one-to-one: the closest pairing first, ties by band order, then pen index.
PenMatch match_pens(std::span<const BandStyle> bands, std::span<const Pen> pens);

// Label pairs, earlier band first, whose pens' colours are closer than INDISTINGUISHABLE_RGB.
std::vector<std::pair<std::string, std::string>> indistinguishable_bands(std::span<const BandStyle> bands,
                                                                         std::span<const Pen> pens);

}  // namespace quembra::studies
