/*
 * Turns a model file into assessed apartments or into massing areas banded by minutes of sun. Both
 * runs first go through prepared, which settles the rules, zone, model, scene and the day's sky;
 * each then casts its samples against an occluder and weights the lit instants into minutes.
 * Within a run, column i of a sunlit matrix, sun vector i and weight i all belong to instant i, so
 * they must come from one Sky. massing_minutes and cast_open_ground cast again later by rebuilding
 * that sky from what a finished result holds. The InstantSeries methods and summary only read
 * stored results and cast nothing.
 */
#include "pipeline/pipeline.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

#include <fmt/format.h>

#include "core/orientation.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "ingest/ifc_reader.hpp"

namespace quembra {

namespace {

// Rules already loaded are returned as a copy, so the request keeps its own; a string goes to
// load_ruleset, which takes both a built-in name and a path.
rules::Ruleset chosen_rules(const RulesetChoice& choice) {
  if (const auto* loaded = std::get_if<rules::Ruleset>(&choice)) return *loaded;
  return rules::load_ruleset(std::get<std::string>(choice));
}

// Compares the two names as plain text, so two spellings of one zone are refused as well, such as
// Australia/Sydney against Australia/ACT.
void check_zone(const std::string& given, const std::string& setting, std::string_view setting_name) {
  if (given == setting) return;
  throw std::invalid_argument(
      fmt::format("timezone {} does not match {}.timezone {}; the run would use two different zones.",
                  core::quoted(given), setting_name, core::quoted(setting)));
}

// Polls on both sides of the read: a stop already asked for costs no parse, and one that arrives
// late in the read is honoured before the scene is built.
ingest::IfcModel model_read(const std::filesystem::path& model_file, const StopProbe& probe) {
  core::poll(probe);
  ingest::IfcModel model = ingest::read_model(model_file, probe);
  core::poll(probe);
  return model;
}

// The ruleset gives its day in the date library's type while the rest of the run uses std::chrono,
// so year, month and day are carried over as plain numbers.
std::chrono::year_month_day study_date(const rules::Ruleset& ruleset, int year) {
  const date::year_month_day day = ruleset.assessment().date_in(year);
  return std::chrono::year_month_day{std::chrono::year{static_cast<int>(day.year())},
                                     std::chrono::month{static_cast<unsigned>(day.month())},
                                     std::chrono::day{static_cast<unsigned>(day.day())}};
}

core::ClockTime clock_of(const rules::ClockTime& time) { return core::ClockTime(time.hour, time.minute, time.second); }

// The instants, their sun vectors in the model frame and the weights they carry.
struct Sky {
  std::vector<core::Instant> times;
  std::vector<core::Point3> sun_vectors;
  std::vector<double> weights;
  // The step and the weighting stay beside the weights made from them because summarise_by_parent
  // takes these two, not the weights.
  double timestep_minutes;
  core::Weighting weighting;
};

// The ruleset gives the clock window, step and weighting, the zone fixes which instants those
// clock times mean, the model gives the place, and the orientation turns the sun into model
// directions. The same arguments must be passed again to repeat a study's sky.
Sky sky_for(const rules::Ruleset& ruleset, const std::chrono::year_month_day& day, const std::string& timezone,
            const ingest::IfcModel& model, const core::SiteOrientation& orientation) {
  const rules::Assessment& rules_day = ruleset.assessment();
  std::vector<core::Instant> times = core::assessment_times(day, timezone, clock_of(rules_day.start_time()),
                                                            clock_of(rules_day.end_time()),
                                                            static_cast<int>(rules_day.timestep_minutes()));
  const core::SolarPosition sun = core::solar_position(times, model.latitude_deg(), model.longitude_deg());
  const auto timestep = static_cast<double>(rules_day.timestep_minutes());
  const core::Weighting weighting = rules_day.weighting();
  // Counts the instants while times still holds them; the return below moves the vector away.
  std::vector<double> weights = core::instant_weights(static_cast<std::int64_t>(times.size()), timestep, weighting);
  return Sky{std::move(times), orientation.sun_vectors(sun, true), std::move(weights), timestep, weighting};
}

// What a run holds before its first ray: the rules, the model, its scene and the day's sky.
template <class SceneOf>
struct Prepared {
  rules::Ruleset ruleset;
  ingest::IfcModel model;
  SceneOf scene;
  std::chrono::year_month_day day;
  Sky sky;
};

// The rules are chosen and the zones checked before the model is read, so a wrong
// setting costs no parse; `build` makes the scene from the model.
template <class Config, class Build>
auto prepared(const RulesetChoice& choice, const std::string& timezone, const Config& config,
              std::string_view setting_name, const std::filesystem::path& model_file, int year, const StopProbe& probe,
              Build&& build) {
  rules::Ruleset ruleset = chosen_rules(choice);
  check_zone(timezone, config.timezone, setting_name);
  ingest::IfcModel model = model_read(model_file, probe);
  auto scene = build(model, config, probe);
  // A stop raised during the scene build is honoured here, before the sky is worked out.
  core::poll(probe);
  const std::chrono::year_month_day day = study_date(ruleset, year);
  // Has to follow the build, since the orientation comes from the scene.
  Sky sky = sky_for(ruleset, day, timezone, model, scene.orientation);
  // The parts are moved, not copied, which is sound only because the date and the sky have already
  // been taken from them.
  return Prepared<decltype(scene)>{std::move(ruleset), std::move(model), std::move(scene), day, std::move(sky)};
}

// A study's day cast again over other samples: same instants, sun, occluders and weighting.
std::vector<double> minutes_again(const rules::Ruleset& ruleset, const std::chrono::year_month_day& day,
                                  const std::string& timezone, const ingest::IfcModel& model,
                                  const core::SiteOrientation& orientation, const core::TriangleMesh& occluders,
                                  const core::SamplePoints& samples, const StopProbe& probe = {}) {
  // Builds both sky and occluder afresh on every call, because the callers' results keep the
  // occluding mesh and not a ready occluder for it. One call with many samples therefore costs
  // less than many calls with a few.
  const Sky sky = sky_for(ruleset, day, timezone, model, orientation);
  const core::Occluder occluder(occluders);
  return core::cumulative_minutes(core::sunlit_matrix(samples, occluder, sky.sun_vectors, {}, probe), sky.weights);
}

// One set of samples reduced per parent: plain means over the samples, so the figure
// is the share of the element's samples in sun expressed as minutes.
struct Durations {
  core::SunlightResult per_parent;
  // Row i belongs to per_parent.parent_ids[i]; readers pair the two by index, so neither may be
  // reordered alone.
  core::Matrix<double> lit_share;
};

Durations durations_of(const core::SamplePoints& samples, const core::Occluder& occluder, const Sky& sky,
                       const StopProbe& probe) {
  // No samples means no cast, yet the result keeps the shape of a real one: no parents, but the
  // step, weighting and instant count are filled in, and the matrix has 0 rows by the full number
  // of instants.
  if (samples.size() == 0) {
    core::SunlightResult none;
    none.timestep_minutes = sky.timestep_minutes;
    none.weighting = sky.weighting;
    none.instant_count = static_cast<std::int64_t>(sky.times.size());
    return Durations{std::move(none), core::Matrix<double>(0, sky.times.size())};
  }
  const core::SunlitMatrix sunlit = core::sunlit_matrix(samples, occluder, sky.sun_vectors, {}, probe);
  // With "mean", an element whose four samples get 120, 120, 60 and 0 minutes is given 75.
  return Durations{core::summarise_by_parent(samples, sunlit, sky.timestep_minutes, sky.weighting, "mean"),
                   core::lit_share_per_instant(samples, sunlit)};
}

// The living rooms decide who is listed: an apartment with open-space samples but no window
// samples gets no measurement. Open-space and reach values that were not found stay empty, which
// keeps "has none" apart from "has none in sun", a plain 0.
std::vector<rules::ApartmentMeasurement> measurements_of(const ingest::IfcModel& model, const Durations& living,
                                                         const Durations& open_space,
                                                         const std::vector<std::pair<std::string, bool>>& reached) {
  std::map<std::string, std::size_t, std::less<>> open_index;
  for (std::size_t i = 0; i < open_space.per_parent.parent_ids.size(); ++i)
    open_index.emplace(open_space.per_parent.parent_ids[i], i);
  std::map<std::string, bool, std::less<>> reaches(reached.begin(), reached.end());

  std::vector<rules::ApartmentMeasurement> out;
  const core::SunlightResult& rooms = living.per_parent;
  out.reserve(rooms.parent_ids.size());
  for (std::size_t i = 0; i < rooms.parent_ids.size(); ++i) {
    const std::string& id = rooms.parent_ids[i];
    // The element is needed only for its name; when the model has none under this id, the id
    // itself serves as the name.
    const ingest::IfcElement* element = model.by_id(id);
    std::optional<double> open_minutes;
    std::optional<double> open_continuous;
    if (const auto found = open_index.find(id); found != open_index.end()) {
      open_minutes = open_space.per_parent.cumulative_minutes[found->second];
      open_continuous = open_space.per_parent.continuous_minutes[found->second];
    }
    std::optional<bool> sun_reaches;
    if (const auto found = reaches.find(id); found != reaches.end()) sun_reaches = found->second;
    out.emplace_back(id, element != nullptr ? element->name() : id, rooms.cumulative_minutes[i],
                     rooms.continuous_minutes[i], open_minutes, open_continuous, sun_reaches);
  }
  // Names compare character by character, so "Unit 10" comes before "Unit 2". The sort is stable,
  // so apartments that share a name stay in sample order and repeated runs list them alike.
  std::stable_sort(out.begin(), out.end(),
                   [](const auto& a, const auto& b) { return a.apartment_name() < b.apartment_name(); });
  return out;
}

}  // namespace

PipelineResult run_assessment(const std::filesystem::path& model_file, const AssessmentRequest& request) {
  // With no setting given, the default takes the request's own zone, so the zone check in prepared
  // can fail only for a setting the caller supplied.
  const ingest::SceneConfig config = request.scene_config ? *request.scene_config
                                                          : ingest::SceneConfig{.timezone = request.timezone};
  auto run = prepared(request.ruleset, request.timezone, config, "scene_config", model_file, request.year,
                      request.check_stop, ingest::build_scene);
  // These names refer to the members of run, so the moves in the return statement empty run
  // itself.
  auto& [ruleset, model, scene, day, sky] = run;
  const core::Occluder occluder(scene.occluders);
  const Durations living = durations_of(scene.window_samples, occluder, sky, request.check_stop);
  const Durations open_space = durations_of(scene.open_space_samples, occluder, sky, request.check_stop);
  // No occluder is passed in, so the answer rests on the window samples and the sun's directions
  // alone; surrounding obstacles play no part in it.
  const auto reached = core::reached_by_sun(scene.window_samples, sky.sun_vectors);

  std::optional<FloorPatch> floor;
  // The floor is cast only when the scene carries both its samples and its separate mesh. It needs
  // an occluder of its own, since the one above serves the window and open-space samples.
  if (scene.floor_samples && scene.glazed_occluders) {
    core::Occluder floor_occluder(*scene.glazed_occluders);
    core::SunlitMatrix sunlit = core::sunlit_matrix(*scene.floor_samples, floor_occluder, sky.sun_vectors, {},
                                                    request.check_stop);
    // Must come before the matrix is moved into the patch below.
    std::vector<double> minutes = core::cumulative_minutes(sunlit, sky.weights);
    // The occluder is moved in only after its cast is done. The spacing is kept because patches_at
    // needs it to join cells and lit_areas_at squares it to get the area of one cell.
    floor = FloorPatch{.positions = scene.floor_samples->positions(),
                       .parent_ids = scene.floor_samples->parent_ids(),
                       .sunlit = std::move(sunlit),
                       .is_open_space = scene.floor_is_open_space,
                       .minutes = std::move(minutes),
                       .occluder = std::move(floor_occluder),
                       .sun_vectors = sky.sun_vectors,
                       .areas = scene.floor_samples->areas(),
                       .spacing_m = scene.config.floor_patch_spacing_m.value_or(0.0)};
  }
  // The last point at which a stop is honoured; the assessment and the assembly of the result run
  // through to the end.
  core::poll(request.check_stop);

  const std::vector<rules::ApartmentMeasurement> measurements = measurements_of(model, living, open_space, reached);
  rules::BuildingAssessment assessment = rules::assess_building(measurements, ruleset, request.area_key);

  const auto instant_count = static_cast<std::int64_t>(sky.times.size());
  // Each list of ids is taken from the same Durations as its share matrix, which is what keeps
  // rows and ids in step.
  InstantSeries series{
      .times = sky.times,
      .apartment_ids = living.per_parent.parent_ids,
      .living_share = living.lit_share,
      .open_space_share = open_space.lit_share,
      .open_space_ids = open_space.per_parent.parent_ids,
      .floor = std::move(floor),
  };
  // Model and scene are moved out last, after the measurements have read the element names and the
  // casts have read the samples.
  return PipelineResult{.model = std::move(model),
                        .scene = std::move(scene),
                        .ruleset = ruleset,
                        .assessment = std::move(assessment),
                        .sun_position_count = instant_count,
                        .assessment_date = day,
                        .instants = std::move(series)};
}

MassingResult run_massing(const std::filesystem::path& model_file, const MassingRequest& request) {
  const ingest::MassingConfig config = request.massing_config ? *request.massing_config
                                                              : ingest::MassingConfig{.timezone = request.timezone};
  auto run = prepared(request.ruleset, request.timezone, config, "massing_config", model_file, request.year,
                      request.check_stop, ingest::build_massing_scene);
  auto& [ruleset, model, scene, day, sky] = run;
  // Before any ray: an area the ruleset lacks is refused here.
  const double threshold = ruleset.area(request.area_key).minimum_sunlight_minutes();
  const core::Occluder occluder(scene.occluders);
  const std::vector<double> edges(core::DEFAULT_BAND_EDGES_MINUTES.begin(), core::DEFAULT_BAND_EDGES_MINUTES.end());

  // Shared by facade and ground. An empty surface skips the cast but is still handed to
  // band_by_area, with no minutes, so a surface that was asked for is not turned into one that was
  // not measured.
  const auto banded = [&](const core::SamplePoints& samples) {
    std::vector<double> minutes;
    if (samples.size() > 0) {
      const core::SunlitMatrix sunlit = core::sunlit_matrix(samples, occluder, sky.sun_vectors, {}, request.check_stop);
      minutes = core::cumulative_minutes(sunlit, sky.weights);
    }
    return core::band_by_area(samples, minutes, edges, threshold);
  };

  std::optional<core::BandedResult> zone;
  std::optional<std::vector<double>> zone_minutes;
  std::optional<core::SunlitMatrix> zone_sunlit;
  // Zones are measured whenever the scene holds samples for them, with no switch in the setting.
  // They do not go through banded because the result also keeps their matrix and their minutes per
  // sample.
  if (scene.zone_samples.size() > 0) {
    zone_sunlit = core::sunlit_matrix(scene.zone_samples, occluder, sky.sun_vectors, {}, request.check_stop);
    zone_minutes = core::cumulative_minutes(*zone_sunlit, sky.weights);
    zone = core::band_by_area(scene.zone_samples, *zone_minutes, edges, threshold);
  }
  std::optional<core::BandedResult> facade;
  // Left empty when the setting does not ask for it, and summary then leaves out its line; the
  // ground below works the same way.
  if (config.measures_facade()) facade = banded(scene.facade_samples);
  std::optional<core::BandedResult> ground;
  if (config.measures_ground()) ground = banded(scene.ground_samples);
  core::poll(request.check_stop);

  const auto instant_count = static_cast<std::int64_t>(sky.times.size());
  return MassingResult{.model = std::move(model),
                       .scene = std::move(scene),
                       .ruleset = ruleset,
                       .area_key = request.area_key,
                       .threshold_minutes = threshold,
                       .facade = std::move(facade),
                       .ground = std::move(ground),
                       .sun_position_count = instant_count,
                       .assessment_date = day,
                       .zone = std::move(zone),
                       .zone_minutes = std::move(zone_minutes),
                       .zone_sunlit = std::move(zone_sunlit),
                       .times = sky.times};
}

std::vector<double> massing_minutes(const MassingResult& result, const core::SamplePoints& samples,
                                    const StopProbe& check_stop) {
  // Returns before the sky and the occluder are built, so an empty set costs nothing.
  if (samples.size() == 0) return {};
  return minutes_again(result.ruleset, result.assessment_date, result.scene.config.timezone, result.model,
                       result.scene.orientation, result.scene.occluders, samples, check_stop);
}

// Samples and minutes come back paired by index. No probe is passed on, so this cast runs to its
// end once begun.
GroundCast cast_open_ground(const PipelineResult& result, const std::vector<const ingest::IfcElement*>& subject,
                            double level_m, double spacing_m, double margin_m) {
  // A massing setting made only to carry the grid's spacing, level and margin; the study's own
  // setting is not touched.
  const ingest::MassingConfig config{.timezone = result.scene.config.timezone,
                                     .ground_spacing_m = spacing_m,
                                     .ground_level_m = level_m,
                                     .ground_margin_m = margin_m};
  GroundCast out{ingest::open_ground_grid(subject, result.scene.occluders, config), {}};
  // With no open ground found, both lists come back empty and nothing is cast.
  if (out.samples.size() == 0) return out;
  out.minutes = minutes_again(result.ruleset, result.assessment_date, result.scene.config.timezone, result.model,
                              result.scene.orientation, result.scene.occluders, out.samples);
  return out;
}

std::string iso_date(const std::chrono::year_month_day& day) {
  // Sixteen bytes leave room to spare: the usual form takes 11 with its terminator, and even
  // -32767-12-31 takes 13.
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return buffer;
}

// Groups the floor cells by apartment, then merges each group's lit cells into rectangles. The
// instant is an index into times and must be below its size.
std::vector<std::pair<std::string, std::vector<core::Rectangle>>> InstantSeries::patches_at(std::size_t instant) const {
  std::vector<std::pair<std::string, std::vector<core::Rectangle>>> out;
  if (!floor) return out;
  // The map sorts by id, so the order of first appearance is kept here and drives the output.
  std::vector<std::string> order;
  std::map<std::string, std::pair<std::vector<core::Point3>, std::vector<bool>>, std::less<>> cells;
  for (std::size_t i = 0; i < floor->parent_ids.size(); ++i) {
    auto [entry, fresh] = cells.try_emplace(floor->parent_ids[i]);
    if (fresh) order.push_back(floor->parent_ids[i]);
    entry->second.first.push_back(floor->positions[i]);
    // Unlit cells are kept too, because positions and flags must match index by index when they
    // are merged.
    entry->second.second.push_back(floor->sunlit(i, instant) != 0);
  }
  for (const std::string& id : order) {
    const auto& [positions, lit] = cells.at(id);
    if (std::find(lit.begin(), lit.end(), true) == lit.end()) continue;
    out.emplace_back(id, core::merge_lit_cells(positions, lit, floor->spacing_m));
  }
  return out;
}

// Counts lit cells and gives each the full area of a grid square. At a spacing of 0.25 m a cell is
// 0.0625 m2, so six lit room cells and two lit open-space cells give 0.375 and 0.125.
std::vector<std::pair<std::string, std::pair<double, double>>> InstantSeries::lit_areas_at(std::size_t instant) const {
  std::vector<std::pair<std::string, std::pair<double, double>>> out;
  if (!floor) return out;
  const double cell = floor->spacing_m * floor->spacing_m;
  std::map<std::string, std::size_t, std::less<>> slot;
  for (std::size_t i = 0; i < floor->parent_ids.size(); ++i) {
    if (floor->sunlit(i, instant) == 0) continue;
    // Remembers each apartment's place in out as an index, which stays valid when the vector
    // grows; out.size() is the place a new entry is about to take. Entries follow the first lit
    // cell, while patches_at follows the first cell of any kind: with A unlit, B lit, A lit, this
    // gives B, A and patches_at gives A, B. Match the two by id, not by position.
    auto [entry, fresh] = slot.try_emplace(floor->parent_ids[i], out.size());
    if (fresh) out.emplace_back(floor->parent_ids[i], std::pair{0.0, 0.0});
    // Where the scene gave no open-space flags, all lit cells count towards the room.
    auto& [room, open_space] = out[entry->second].second;
    (floor->is_open_space && (*floor->is_open_space)[i] ? open_space : room) += cell;
  }
  return out;
}

namespace {

// Lists every id, including those with a share of 0, unlike patches_at, which drops apartments
// without a lit cell.
std::vector<std::pair<std::string, double>> shares_at(const std::vector<std::string>& ids,
                                                      const core::Matrix<double>& share, std::size_t instant) {
  std::vector<std::pair<std::string, double>> out;
  out.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) out.emplace_back(ids[i], share(i, instant));
  return out;
}

}  // namespace

std::vector<std::pair<std::string, double>> InstantSeries::living_at(std::size_t instant) const {
  return shares_at(apartment_ids, living_share, instant);
}

// Rows here follow open_space_ids, which can be shorter than apartment_ids or ordered differently,
// so an index from living_at must not be used on this list.
std::vector<std::pair<std::string, double>> InstantSeries::open_space_at(std::size_t instant) const {
  return shares_at(open_space_ids, open_space_share, instant);
}

std::string MassingResult::summary() const {
  const std::string hours = core::general(threshold_minutes / 60.0);
  const std::string date_text = iso_date(assessment_date);
  // Holds pointers to the members, so no result is copied and the facade can be told apart by its
  // address. The facade must stay first, because the placing of the date relies on it.
  const std::pair<const char*, const std::optional<core::BandedResult>*> measured[] = {
      {"facade area", &facade}, {"open ground", &ground}, {"named zones", &zone}};
  std::vector<std::string> lines;
  for (const auto& [where, result] : measured) {
    if (!result->has_value()) continue;
    const core::BandedResult& bands = **result;
    // The date stands on the facade line after the hours, or before " with >" on
    // the first line of a run that did not measure the facade.
    const bool is_facade = result == &facade;
    const std::string on_date = fmt::format(" on {}", date_text);
    // The test for an empty list runs before the line is added, so only the first line can take
    // the early date. With the facade measured it reads "facade area with >2hrs on 2024-06-21";
    // with ground first, "open ground on 2024-06-21 with >2hrs". Later lines carry no date.
    lines.push_back(fmt::format("{}{} with >{}hrs{}: {} ({} of {} m2)", where,
                                !is_facade && lines.empty() ? on_date : "", hours, is_facade ? on_date : "",
                                core::percent(bands.at_or_above_threshold_share(), 2),
                                core::fixed(bands.at_or_above_threshold_m2, 1), core::fixed(bands.total_area_m2, 1)));
  }
  if (lines.empty()) return "nothing was measured: no surface was asked for.";
  // Lines after the first are indented by two spaces, and the text ends without a line break.
  return core::join(lines, "\n  ");
}

}  // namespace quembra
