/*
 * Builds shadow scenes from small box models and from written files, and checks which triangles
 * land in which legend row. Walls are gathered into a model, rules or defaults sort them into
 * sources and terrain, and the resulting meshes, bounds and provenance are compared with counts
 * worked out by hand at 12 triangles a box. Refusals are compared by their full message, since a
 * row that silently came out blank would understate the shadow. The last test carries a real
 * building on through the ground grid, the cast and the traced outlines.
 */
#include "ingest/shadow_scene.hpp"

#include <gtest/gtest.h>

#include "core/contours.hpp"
#include "core/shadow_plane.hpp"
#include "core/solar.hpp"
#include "core/text.hpp"
#include "ingest/ifc_reader.hpp"
#include "ingest/scene_config.hpp"
#include "native_writer.hpp"
#include "scene_fixture.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using testing::box_mesh;
using testing::ModelBuilder;

// The second argument is what selectors treat as the Element ID, while the first is the global id,
// which no selector here refers to.
IfcElement wall(const std::string& id, const std::string& name, const std::string& layer, const core::Point3& lo,
                const core::Point3& hi) {
  return IfcElement(id, "IfcWall", name, "", "", std::nullopt, box_mesh(lo, hi), layer);
}

// The elements are passed through the builder again, and the file name given at the end is what
// the provenance later reports as its source.
IfcModel model_of(std::vector<IfcElement> elements) {
  ModelBuilder b;
  for (const IfcElement& e : elements) {
    b.add({e.global_id(), e.ifc_class(), e.mesh(), e.name(), e.long_name(), e.layer(), e.storey()});
  }
  return b.build("site.qmb");
}

// With no rules the scene falls back to splitting context from proposal. Terrain entries use the
// same kind of selector as the rules.
MassingConfig with_rules(std::vector<ShadowSourceRule> rules, std::vector<std::string> terrain = {}) {
  return MassingConfig{.timezone = "Australia/Sydney", .shadow_terrain = terrain, .shadow_sources = rules};
}

// The message is copied into the returned string before the exception goes away. Other exception
// types are not caught and so fail the test, and a call that doesn't throw yields a text that
// matches no expected message.
std::string error_of(const std::function<void()>& call) {
  try {
    call();
  } catch (const SceneConfigError& e) {
    return e.what();
  }
  return "no error";
}

// A selector has to equal the whole layer name but need only begin the Element ID, both without
// regard to case or outer spaces. Massing therefore leaves out the layer Massing 2D, while BLOCK
// takes both elements. A blank selector claims nothing, although an empty text would be a prefix
// of every ID.
TEST(Claims, LayersWholeAndElementIdsByPrefix) {
  const IfcElement block = wall("1", "BLOCK-01", "Massing", {0, 0, 0}, {1, 1, 1});
  const IfcElement podium = wall("2", "block-podium", "Massing 2D", {0, 0, 0}, {1, 1, 1});
  const struct {
    std::vector<std::string> selectors;
    bool block, podium;
  } cases[] = {
      {{"Massing"}, true, false},  {{"  massing "}, true, false}, {{"BLOCK"}, true, true},
      {{"BLOCK-01"}, true, false}, {{"   "}, false, false},       {{}, false, false},
  };
  for (const auto& c : cases) {
    // The selector list is added to the failure text because the loop would otherwise not show
    // which case broke.
    EXPECT_EQ(claims(block, c.selectors), c.block) << core::quoted_list(c.selectors);
    EXPECT_EQ(claims(podium, c.selectors), c.podium) << core::quoted_list(c.selectors);
  }
}

// Six boxes cover the possible fates of an element: terrain, claimed by one rule, claimed by two
// selectors of the same rule, and left over.
TEST(BuildShadowScene, RulesClaimInOrderAndTerrainStaysApart) {
  const IfcModel model = model_of({
      wall("g", "GROUND", "Terrain", {-50, -50, -1}, {50, 50, 0}),
      wall("a", "BLOCK-01", "Massing", {0, 0, 0}, {10, 10, 20}),
      wall("b", "BLOCK-PODIUM", "Massing 2D", {10, 0, 0}, {20, 10, 5}),
      wall("c", "CTX-1", "Context", {-30, 0, 0}, {-20, 10, 15}),
      wall("d", "Fence", "Misc", {0, -12, 0}, {1, -11, 1}),
      wall("e", "Fence 2", "Misc", {2, -12, 0}, {3, -11, 1}),
  });
  const ShadowScene scene = build_shadow_scene(model,
                                               with_rules({{"existing", "Existing", {"Context"}, "baseline"},
                                                           {"proposal", "Proposal", {"BLOCK-01", "BLOCK"}, "scenario"}},
                                                          {"Terrain"}));
  ASSERT_EQ(scene.sources.size(), 2u);
  EXPECT_EQ(scene.sources[0].mesh.triangle_count(), 12u);
  // BLOCK-01 fits both selectors of this rule but is added once: two boxes of 12 triangles make
  // 24, where counting it twice would give 36.
  EXPECT_EQ(scene.sources[1].mesh.triangle_count(), 24u);
  EXPECT_EQ(scene.sources[1].role, "scenario");
  EXPECT_EQ(scene.terrain.triangle_count(), 12u);
  // Leftovers are reported as a count per layer, and both fences share one layer.
  EXPECT_EQ(scene.unmatched, (std::vector<std::pair<std::string, std::int64_t>>{{"Misc", 2}}));
  // Terrain is outside the model route's bounds.
  EXPECT_EQ(scene.bounds.lo, (core::Point3{-30, -12, 0}));
  // The far corner joins the podium's x of 20 with the tower's height of 20. The unmatched fences
  // count as well: the -12 in the near corner comes from them alone.
  EXPECT_EQ(scene.bounds.hi, (core::Point3{20, 10, 20}));
  EXPECT_EQ(scene.describe(), "existing 12 | proposal 24 triangles | north 0.0 deg");
  // The list is compared in order, so moving a provenance entry fails here just as removing one
  // does.
  EXPECT_EQ(keys_of(scene.provenance),
            (std::vector<std::string>{"mode", "source", "schema", "true_north_bearing_deg", "elements_above_cut",
                                      "unmatched_elements", "terrain_triangles", "sources"}));
  EXPECT_EQ(find(scene.provenance, "source")->as<std::string>(), "site.qmb");
  EXPECT_EQ(find(scene.provenance, "unmatched_elements")->as<std::int64_t>(), 2);
  // One sample for each of the three claimed boxes; the fences and the terrain give none.
  EXPECT_EQ(scene.frame_samples.size(), 3u);
  EXPECT_TRUE(scene.far.empty());

  // A later rule left with nothing because an earlier one took its elements.
  EXPECT_EQ(error_of([&] {
              // The layer Massing holds just BLOCK-01, which the first rule has already taken
              // through its prefix, and the podium's layer is not a whole match. The second rule
              // is therefore empty.
              build_shadow_scene(model, with_rules({{"all", "All", {"BLOCK"}}, {"massing", "M", {"Massing"}}}));
            }),
            "Nothing in the model matches the selector(s) for ['massing'], so those legend rows would be drawn "
            "blank and the sheet would silently understate the shadow. A selector is a layer name or an Element ID "
            "prefix; run 'orvant archicad-info' to see the project's layers.");
  // The selector is longer than the Element ID GROUND, so it can't be a prefix of it, and an
  // unmatched terrain selector is refused rather than ignored.
  EXPECT_EQ(error_of([&] { build_shadow_scene(model, with_rules({}, {"Ground floor"})); }),
            "Nothing matches the terrain selector(s) ['Ground floor'], so the shadows would land on a flat datum "
            "while the run says otherwise. A selector is a layer name or an Element ID prefix.");
}

// With no rules, an element whose name begins with the default context prefix becomes the existing
// source and the remaining solid becomes the additional one.
TEST(BuildShadowScene, WithoutRulesContextStandsAndTheProposalAdds) {
  const IfcModel model = model_of({
      wall("a", "Tower", "Massing", {0, 0, 0}, {10, 10, 20}),
      wall("c", "Context house", "Site", {-30, 0, 0}, {-20, 10, 15}),
  });
  const ShadowScene scene = build_shadow_scene(model, with_rules({}));
  ASSERT_EQ(scene.sources.size(), 2u);
  EXPECT_EQ(scene.sources[0].spec(), (core::SourceSpec{"existing", "Shadow cast by existing buildings", "baseline"}));
  EXPECT_EQ(scene.sources[0].mesh.triangle_count(), 12u);
  EXPECT_EQ(scene.sources[1].key, "additional");
  EXPECT_TRUE(scene.unmatched.empty());
  EXPECT_TRUE(scene.far.empty());

  // Context without a proposal is an error, because the additional source would have nothing to
  // cast.
  const IfcModel all_context = model_of({wall("c", "Context house", "Site", {-30, 0, 0}, {-20, 10, 15})});
  EXPECT_EQ(error_of([&] { build_shadow_scene(all_context, with_rules({})); }),
            "Nothing in the model is the proposal, so there is no additional shadow to draw and the sheets would "
            "show only what already stands. Check --subject-layer against the project's layer names.");
  // A space is not solid geometry, so this model fails with a different message from the one above
  // even though it does hold a mesh.
  const IfcModel zones_only = model_of(
      {IfcElement("z", "IfcSpace", "Flat", "", "", std::nullopt, box_mesh({0, 0, 0}, {1, 1, 1}), "Zones")});
  EXPECT_EQ(error_of([&] { build_shadow_scene(zones_only, with_rules({})); }),
            "No solid geometry in the model at all, so there is no shadow to cast. Check the export carries 3D "
            "elements and not only Zones.");
}

// Elements below the compact count are 5 m long and the rest 30 m, which lets each case set how
// many are compact.
TEST(FrameSamples, StrideSpreadsOverCompactElements) {
  auto elements = [](std::size_t compact, std::size_t total) {
    std::vector<IfcElement> out;
    for (std::size_t k = 0; k < total; ++k) {
      const double x = static_cast<double>(k);
      const double span = k < compact ? 5.0 : 30.0;
      out.push_back(wall("id" + std::to_string(k), "", "", {x, 0, 0}, {x + span, 1, 1}));
    }
    return out;
  };
  const struct {
    std::size_t compact, total, expected;
  } cases[] = {{1000, 1000, 500}, {250, 1000, 250}, {80, 1000, 500}, {3, 3, 3}};
  // 1000 compact elements are thinned to every second one, giving 500. 250 compact ones are all
  // taken and the long ones left out. 80 are too few to stand for the model, so all 1000 are used
  // and thinned to 500 again. Three out of three are simply kept.
  for (const auto& c : cases) {
    const std::vector<IfcElement> list = elements(c.compact, c.total);
    // The pointers refer into the list above, so it has to stay alive and must not grow while they
    // are in use.
    std::vector<const IfcElement*> pointers;
    for (const IfcElement& e : list) pointers.push_back(&e);
    const auto samples = frame_samples(pointers);
    EXPECT_EQ(samples.size(), c.expected) << c.compact << " of " << c.total;
    // A sample holds the global id and the plan centre: a box from x = 0 to 5 and y = 0 to 1 gives
    // 2.5 and 0.5.
    EXPECT_EQ(samples[0], (FrameSample{"id0", c.compact > 0 ? 2.5 : 15.0, 0.5}));
  }
}

TEST(FarLayers, ReportsLayersBeyondTheCastingBox) {
  const IfcElement core_block = wall("a", "", "Massing", {0, 0, 0}, {10, 10, 10});
  const IfcElement far_off = wall("b", "", "Parked", {610, 0, 0}, {611, 1, 1});
  const IfcElement farther = wall("c", "", "Parked", {0, 710, 0}, {1, 711, 1});
  const IfcElement near = wall("d", "", "Trees", {410, 0, 0}, {411, 1, 1});
  const IfcElement bare = wall("e", "", "", {0, -800, 0}, {1, -799, 1});
  // The second list forms the casting box, and distances run from its sides to the nearest side of
  // an element. The two Parked boxes are 610 - 10 = 600 and 710 - 10 = 700 away and the layer
  // reports the larger. Trees at 400 is near enough to go unreported.
  const auto far = far_layers({&core_block, &far_off, &farther, &near, &bare}, {&core_block});
  EXPECT_EQ(far, (std::vector<std::pair<std::string, double>>{{"(no layer)", 799.0}, {"Parked", 700.0}}));
  // Without casting elements there is no box to measure from, so nothing is reported as far.
  EXPECT_TRUE(far_layers({&far_off}, {}).empty());
}

// The test framework makes a new fixture object for each test, so files written by one test don't
// depend on those of another.
class PublishedViews : public ::testing::Test {
 protected:
  // Writes one file per name, with one element per mesh whose id is the name followed by its
  // index. An empty list of meshes still writes a file, which is how a view that published blank
  // is imitated.
  std::filesystem::path publish(const std::string& name, double bearing, std::vector<core::TriangleMesh> meshes) {
    std::vector<testing::NativeElementSpec> elements;
    for (std::size_t k = 0; k < meshes.size(); ++k) {
      elements.push_back(
          {name + std::to_string(k), "Layer", "IfcWall", name, "", "", testing::triangles_of(meshes[k])});
    }
    const auto path = scratch_ / (name + ".qmb");
    testing::write_native_model(path, {.true_north_bearing_deg = bearing}, elements);
    return path;
  }
  testing::ScratchDir scratch_;
};

TEST_F(PublishedViews, EachRowIsItsOwnFilesAndNorthMustAgree) {
  // Bearings of 359.996 and 0.004 lie 0.008 degrees apart across north, so they must agree; a
  // plain subtraction would put them almost 360 apart.
  const auto existing = publish("existing", 359.996, {box_mesh({0, 0, 0}, {10, 10, 10})});
  const auto proposal = publish("proposal", 0.004,
                                {box_mesh({20, 0, 0}, {30, 10, 40}), box_mesh({0, 0, 0}, {1, 1, 1})});
  const auto ground = publish("ground", 0.0, {box_mesh({-100, -100, -1}, {100, 100, 0})});
  const MassingConfig config = with_rules({});
  // On this route a rule's selectors are file paths rather than layers or IDs. The ground file is
  // used here and again as terrain.
  const std::vector<ShadowSourceRule> rules = {{"existing", "Existing", {existing.string(), ground.string()}},
                                               {"proposal", "Proposal", {proposal.string()}, "scenario"}};
  const ShadowScene scene = build_shadow_scene_from_files(rules, {ground}, config);
  ASSERT_EQ(scene.sources.size(), 2u);
  // The ground counts in both roles: 12 triangles from the building and 12 from the ground slab
  // here, and the same 12 once more as terrain.
  EXPECT_EQ(scene.sources[0].mesh.triangle_count(), 24u);
  EXPECT_EQ(scene.sources[1].mesh.triangle_count(), 24u);
  EXPECT_EQ(scene.terrain.triangle_count(), 12u);
  // The ground slab sets these bounds because it is part of a source row; the top of 40 comes from
  // the proposal.
  EXPECT_EQ(scene.bounds.lo, (core::Point3{-100, -100, -1}));
  EXPECT_EQ(scene.bounds.hi, (core::Point3{100, 100, 40}));
  // Files appear in the order they are first used, and the ground file is listed once despite its
  // two uses.
  EXPECT_EQ(find(scene.provenance, "files")->as<std::vector<std::string>>(),
            (std::vector<std::string>{existing.string(), ground.string(), proposal.string()}));
  // The bearing of the first file is the one recorded, neither averaged nor replaced by a later
  // one.
  EXPECT_DOUBLE_EQ(find(scene.provenance, "true_north_bearing_deg")->as<double>(), 359.996);
  EXPECT_TRUE(scene.unmatched.empty());

  // A difference of 0.02 degrees is refused, while the 0.008 above was accepted.
  const auto turned = publish("turned", 10.02, {box_mesh({0, 0, 0}, {1, 1, 1})});
  const auto level = publish("level", 10.0, {box_mesh({0, 0, 0}, {1, 1, 1})});
  EXPECT_EQ(error_of([&] {
              build_shadow_scene_from_files({{"a", "A", {level.string()}}, {"b", "B", {turned.string()}}}, {}, config);
            }),
            "turned.qmb reports north at 10.02 deg while the others report 10.00. These should be one project "
            "exported several times; a file from another run has been picked up, and one legend row would be "
            "drawn at a different north from the rest.");
}

TEST_F(PublishedViews, RefusesWhatWouldDrawBlank) {
  const auto empty = publish("empty", 0.0, {});
  const auto house = publish("house", 0.0, {box_mesh({0, 0, 0}, {1, 1, 1})});
  const MassingConfig config = with_rules({});
  // This path is never written, which separates a file that isn't there from one that exists but
  // holds nothing.
  const auto missing = (scratch_ / "missing.ifc").string();
  EXPECT_EQ(error_of([&] { build_shadow_scene_from_files({}, {}, config); }),
            "No shadow sources given, so there is nothing to draw.");
  EXPECT_EQ(error_of([&] {
              build_shadow_scene_from_files({{"a", "A", {missing}}}, {}, config);
            }),
            "No IFC at " + missing +
                ". Publisher writes one file per view; check the set published, and that the file names match "
                "what was asked for.");
  EXPECT_EQ(error_of([&] {
              build_shadow_scene_from_files({{"a", "A", {empty.string()}}}, {}, config);
            }),
            "The file(s) for 'a' carry no solid geometry, so that legend row would be drawn blank. A view that "
            "publishes empty is usually one whose layers are all off, or whose renovation filter excludes "
            "everything on them.");
  // The source is sound here, so the refusal comes from the terrain file alone.
  EXPECT_EQ(error_of([&] {
              build_shadow_scene_from_files({{"a", "A", {house.string()}}}, {empty}, config);
            }),
            "The terrain file(s) ['" + empty.string() +
                "'] carry no geometry, so the shadows would land on a flat datum while the run says otherwise.");
}

// The whole road on a real export: scene, ground plane, cast, traced outlines.
TEST(ShadowStudy, RealHouseCastsItsShadowOnTheGround) {
  const auto path = testing::ifc_sample("AC20-FZK-Haus.ifc");
  QUEMBRA_NEED_SAMPLE(path);
  const IfcModel model = read_model(path);
  const ShadowScene scene = build_shadow_scene(model, MassingConfig{.timezone = "Europe/Berlin"});
  // Both sources are present even though the existing one casts no shadow in the checks below.
  ASSERT_EQ(scene.sources.size(), 2u);
  EXPECT_GT(scene.sources[1].mesh.triangle_count(), 100u);
  EXPECT_FALSE(scene.frame_samples.empty());

  const core::SamplePoints grid = core::ground_plane_grid(scene.bounds, scene.bounds.lo[2], 0.5, 20.0);
  // Ten o'clock on this summer day in Berlin is 08:00 UTC, so reading the clock time without its
  // zone would put the sun in another place.
  const auto day = std::chrono::year_month_day{std::chrono::year(2024), std::chrono::June, std::chrono::day(21)};
  const std::vector<core::Instant> moments = {
      core::Instant::from_local(day, core::ClockTime(10, 0), core::resolve_timezone("Europe/Berlin"))};
  const auto& o = scene.orientation;
  // Latitude and longitude come from the scene's own orientation, which also turns the solar
  // positions into vectors for the model's axes.
  const auto suns = o.sun_vectors(core::solar_position(moments, o.latitude_deg(), o.longitude_deg()));
  const std::vector<std::string> labels = {"10AM"};
  // The 0.5 passed here repeats the spacing of the grid above, and outlines are asked for the
  // additional shadow only.
  const auto series = core::cast_shadows(grid, scene.sources, suns, moments, labels, 0.5,
                                         {.edge_tolerance_m = 0.001, .outline = core::ADDITIONAL});
  const core::ShadowInstant& at = series.instants.at(0);
  // This is the plan rectangle of the bounds, so the next check is a rough lower limit on the
  // shadow and not an exact area.
  const double footprint = (scene.bounds.hi[0] - scene.bounds.lo[0]) * (scene.bounds.hi[1] - scene.bounds.lo[1]);
  EXPECT_GT(at.area_of(core::ADDITIONAL), 0.5 * footprint);
  EXPECT_EQ(at.area_of(core::EXISTING), 0.0);
  double drawn = 0.0;
  for (const core::Ring& r : at.regions_of(core::ADDITIONAL)) {
    EXPECT_FALSE(core::self_intersects(r));
    // Signed areas let rings of opposite winding subtract from each other, so a hole reduces the
    // total. That sum means little for a ring that crosses itself, hence the check before it.
    drawn += core::signed_area(r);
  }
  EXPECT_NEAR(drawn, at.area_of(core::ADDITIONAL), 0.1 * at.area_of(core::ADDITIONAL));
}

}  // namespace
}  // namespace quembra::ingest
