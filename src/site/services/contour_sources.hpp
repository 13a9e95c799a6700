// Which contours a sheet and a model get. A council's finer survey is preferred
// where it reaches: a sheet takes it only when it covers nearly the whole map
// field (else part of the sheet would be blank, or carry two intervals under one
// legend); a model takes the council's lines inside the council's area and the
// state's outside it, each cut at the boundary.
#pragma once

#include <optional>
#include <vector>

#include "site/plane/contour_cut.hpp"
#include "site/http/fetch.hpp"
#include "site/http/log.hpp"

namespace quembra::site {

// A sheet's contours. Every council failure is a warning in the log and a fall
// back; only the state's own fetch raises its FetchError.
std::vector<Contour> sheet_contours(const Http& http, const Extent& extent, const Log& log = {});

// A model's contours; the council's server is asked to thin its lines to
// `generalise_m` first.
std::vector<Contour> model_contours(const Http& http, const Extent& extent, const Log& log = {},
                                    double generalise_m = MODEL_GENERALISE_M);

// One source's lines over the extent, the server generalising them to
// `generalise_m` when given; features without a numeric level are skipped.
std::vector<Contour> fetch_source(const Http& http, const ContourSource& source, const Extent& extent,
                                  std::optional<double> generalise_m = std::nullopt);

// The extent's longitude and latitude box widened by a tenth of its size on
// every side: the box a model's lines are cut to.
LonLatBox widened_box(const Extent& extent);

// The rings of the council's local government area, clipped to the widened box.
std::vector<Ring> council_area(const Http& http, const ContourSource& council, const Extent& extent);

}  // namespace quembra::site
