// OpenStreetMap features through Overpass: stops and routes for the context
// sheet, the street furniture for the site sheet, and building footprints alone
// for the neighbourhood model. The query text is also the answer cache's key,
// so one extent always gives one text.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "site/http/fetch.hpp"
#include "site/plane/frames.hpp"
#include "site/http/log.hpp"
#include "site/bundles/osm_records.hpp"

namespace quembra::site {

// Stands of one stop nearer than this become one symbol.
inline constexpr double STOP_CLUSTER_M = 30.0;
// Each endpoint try waits the query's own server time-out and this much more,
// so a server still within its budget is never dropped.
inline constexpr double OVERPASS_GRACE_S = 10.0;
inline constexpr double FEATURES_SERVER_TIMEOUT_S = 60.0;
inline constexpr double BUILDINGS_SERVER_TIMEOUT_S = 120.0;

// "<south>,<west>,<north>,<east>", each the shortest real reading back the same.
std::string overpass_box(const Extent& extent);
std::string bus_query(const Extent& extent);
std::string furniture_query(const Extent& extent);
std::string buildings_query(const Extent& extent);

// Where the answers are cached; the user's cache folder when absent.
using CacheFolder = std::optional<std::filesystem::path>;

// Each throws FetchError only when Overpass gives nothing at all.
BusData bus_data(const Http& http, const Extent& extent, const Log& log = {}, const CacheFolder& cache = {});
Furniture furniture(const Http& http, const Extent& extent, const Log& log = {}, const CacheFolder& cache = {});
std::vector<Building> buildings(const Http& http, const Extent& extent, const Log& log = {},
                                const CacheFolder& cache = {});

// Greedy in input order: each group is the first unused stop and every later
// unused one strictly nearer to it than `within_m`, placed at the members' mean
// and named after the first.
std::vector<Stop> cluster_stops(std::span<const Stop> stops, double within_m = STOP_CLUSTER_M);

// The readers of an Overpass answer.
BusData bus_data_in(const nlohmann::ordered_json& answer);
Furniture furniture_in(const nlohmann::ordered_json& answer);
std::vector<Building> buildings_in(const nlohmann::ordered_json& answer);

// Whole storeys from building:levels (its largest part, "3;4" or "3-4") plus
// roof:levels; nothing without building:levels.
std::optional<int> levels(const nlohmann::ordered_json& tags);
// The first word of a tag read as a decimal number: "12 m" reads 12, "12m" nothing.
std::optional<double> number(std::string_view text);

// Lines joined end to end into closed rings (exact point equality); rings left
// open are dropped.
std::vector<Ring> stitched(const std::vector<Line>& lines);

}  // namespace quembra::site
