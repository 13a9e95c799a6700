/*
 * Tests the reader of the binary model format by writing files from header and element specs and
 * reading them back. One test follows the fields into the model, including empty and badly encoded
 * ones. The others damage a file in one way at a time and check the error type and its message,
 * which has to begin with the path and say where the trouble lies. Each test writes into a scratch
 * directory of its own.
 */
#include "ingest/native_model.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "ingest/errors.hpp"
#include "native_writer.hpp"
#include "test_support.hpp"

namespace quembra::ingest {
namespace {

using quembra::testing::native_model_bytes;
using quembra::testing::NativeElementSpec;
using quembra::testing::NativeHeaderSpec;
using quembra::testing::ScratchDir;
using quembra::testing::write_bytes;
using ::testing::HasSubstr;

// A 4 m by 3 m floor in two triangles, each of them nine numbers: x, y and z of three corners in
// turn. The tests below count on this layout and on the triangles coming last in the file.
NativeElementSpec living_room() {
  return {"1E453521-0000-4000-8000-000000000001",
          "Zones",
          "IfcSpace",
          "A01",
          "Living Room",
          "LEVEL 02",
          {{0, 0, 0, 4, 0, 0, 4, 3, 0}, {0, 0, 0, 4, 3, 0, 0, 3, 0}}};
}

TEST(NativeModel, ReadsHeaderAndElementsIntoTheModel) {
  ScratchDir dir;
  const NativeHeaderSpec header{-33.865, 151.209, -30.0, 12.5, 3};
  NativeElementSpec bare{"guid-2", "", "IfcWall", "W-01", "", "", {}};
  // Invalid UTF-8 in the name: replaced, and the next field still found by its length.
  bare.name =
      "W\xFF"
      "01";
  // The reader stops after the number of elements the file declares, so what follows the last one
  // does not matter.
  write_bytes(dir / "m.qm", native_model_bytes(header, {living_room(), bare}) + "trailing bytes are ignored");

  const IfcModel model = read_native_model(dir / "m.qm", "Australia/Sydney");
  EXPECT_EQ(model.schema(), "QUEMBRA");
  EXPECT_EQ(model.latitude_deg(), -33.865);
  EXPECT_EQ(model.longitude_deg(), 151.209);
  EXPECT_EQ(model.true_north_bearing_deg(), -30.0);
  EXPECT_EQ(model.site_elevation_m(), 12.5);
  // The header spec has no field for a unit scale or a site rotation, so the reader has to supply
  // 1 and 0 itself.
  EXPECT_EQ(model.length_unit_scale(), 1.0);
  EXPECT_EQ(model.site_rotation_deg(), 0.0);
  EXPECT_TRUE(model.space_boundaries().empty());
  ASSERT_EQ(model.elements().size(), 2u);

  const IfcElement& room = model.elements()[0];
  EXPECT_EQ(room.global_id(), "1E453521-0000-4000-8000-000000000001");
  EXPECT_EQ(room.layer(), "Zones");
  EXPECT_EQ(room.ifc_class(), "IfcSpace");
  EXPECT_EQ(room.name(), "A01");
  EXPECT_EQ(room.long_name(), "Living Room");
  EXPECT_EQ(room.storey(), "LEVEL 02");
  EXPECT_EQ(room.predefined_type(), "");
  ASSERT_EQ(room.mesh().triangle_count(), 2u);
  EXPECT_EQ(room.mesh().vertex_count(), 6u);
  // Corners are not merged, even where the two triangles share them: 2 x 3 corners give 6
  // vertices, and the second face is simply 3, 4, 5. Vertex 4 is therefore the second corner of
  // the second triangle.
  EXPECT_EQ(room.mesh().faces()[1], (core::Face{3, 4, 5}));
  EXPECT_EQ(room.mesh().vertices()[4], (core::Point3{4, 3, 0}));

  const IfcElement& wall = model.elements()[1];
  EXPECT_EQ(wall.name(),
            "W\xEF\xBF\xBD"
            "01");
  EXPECT_EQ(wall.ifc_class(), "IfcWall");
  // An empty storey in the file reads as no storey at all, while an empty layer stays an empty
  // string.
  EXPECT_EQ(wall.storey(), std::nullopt);
  EXPECT_EQ(wall.layer(), "");
  EXPECT_EQ(wall.mesh().triangle_count(), 0u);
  EXPECT_EQ(wall.centroid(), std::nullopt);
}

TEST(NativeModel, NoElementsGivesAnEmptyModel) {
  ScratchDir dir;
  write_bytes(dir / "empty.qm", native_model_bytes({}, {}));
  const IfcModel model = read_native_model(dir / "empty.qm");
  EXPECT_TRUE(model.elements().empty());
  EXPECT_EQ(model.schema(), "QUEMBRA");
  EXPECT_EQ(model.length_unit_scale(), 1.0);
}

TEST(NativeModel, RefusesOtherFilesWithTheirMessages) {
  ScratchDir dir;
  const std::string good = native_model_bytes({}, {living_room()});
  NativeHeaderSpec old_header;
  old_header.version = 2;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Takes a pointer to a header field, so that each case spoils one number and leaves the rest at
  // their defaults.
  const auto header_with = [](double NativeHeaderSpec::*field, double value) {
    NativeHeaderSpec header;
    header.*field = value;
    return header;
  };
  NativeElementSpec bad_corner = living_room();
  // Index 8 is 2 x 3 + 2, the z of the third corner. The message counts from one, so
  // triangles[1][8] is reported as the z of corner 3 of triangle 2.
  bad_corner.triangles[1][8] = std::numeric_limits<float>::infinity();
  const std::string not_finite = ", which must be a finite number. Export the model again; no part of it was read.";
  const std::string not_ours =
      " is not a Quembra model file: it does not start with b'QUEMBRAM'. If this was written by an older add-on, "
      "rebuild it; if it is an IFC, pass it as --ifc-in instead.";
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;  // the whole message after the path, or a part of it
    bool whole;
  };
  // The good file ends with two triangles of nine 4-byte floats, 2 x 9 x 4 = 72 bytes, right after
  // their count. Cutting 72 + 2 bytes thus ends it inside the count, and cutting one byte ends it
  // inside the triangles. The short-magic file starts with the right eight bytes but is only 20
  // long, and is refused like a foreign file.
  const Case cases[] = {
      {"ten", "0123456789", not_ours, true},
      {"ifc", "ISO-10303-21;\nHEADER;\nENDSEC;\n", not_ours, true},
      {"short-magic", std::string("QUEMBRAM") + std::string(12, '\0'), not_ours, true},
      {"v2", native_model_bytes(old_header, {}),
       " is version 2 and this reads version 3. The add-on and the tool have to be updated together; rebuild "
       "whichever is older.",
       true},
      {"thirty", good.substr(0, 30), " is cut short: it ends at byte 30 inside the header", false},
      {"in-string", good.substr(0, 60), " is cut short: it ends at byte 60 inside the guid of element 1 of 1", false},
      {"in-count", good.substr(0, good.size() - 72 - 2),
       " is cut short: it ends at byte " + std::to_string(good.size() - 74) +
           " inside the triangle count of element 1 of 1",
       false},
      {"in-triangles", good.substr(0, good.size() - 1),
       " is cut short: it ends at byte " + std::to_string(good.size() - 1) + " inside the triangles of element 1 of 1",
       false},
      {"lat-nan", native_model_bytes(header_with(&NativeHeaderSpec::latitude_deg, nan), {}),
       " holds nan as the latitude in its header" + not_finite, true},
      {"lon-inf", native_model_bytes(header_with(&NativeHeaderSpec::longitude_deg, inf), {}),
       " holds inf as the longitude in its header" + not_finite, true},
      {"north-inf", native_model_bytes(header_with(&NativeHeaderSpec::true_north_bearing_deg, -inf), {}),
       " holds -inf as the true-north bearing in its header" + not_finite, true},
      {"elevation-nan", native_model_bytes(header_with(&NativeHeaderSpec::site_elevation_m, nan), {}),
       " holds nan as the site elevation in its header" + not_finite, true},
      {"corner-inf", native_model_bytes({}, {living_room(), bad_corner}),
       " holds inf as the z of corner 3 of triangle 2 of element 2 of 2 ('1E453521-0000-4000-8000-000000000001')" +
           not_finite,
       true},
  };
  for (const Case& c : cases) {
    const auto path = dir / c.name;
    write_bytes(path, c.bytes);
    try {
      read_native_model(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const NativeModelError& e) {
      // Where whole is false the message goes on after the part given here, so that part is looked
      // for inside it; the path is still checked with it.
      if (c.whole) {
        EXPECT_EQ(e.what(), path.string() + c.message) << c.name;
      } else {
        EXPECT_THAT(e.what(), HasSubstr(path.string() + c.message)) << c.name;
      }
    }
  }
}

// A place off the earth is a georeferencing error, read where the file is read,
// so info and every study refuse it alike.
TEST(NativeModel, ASiteOffTheEarthIsAGeoreferencingError) {
  ScratchDir dir;
  const auto header_at = [](double latitude, double longitude) {
    NativeHeaderSpec header;
    header.latitude_deg = latitude;
    header.longitude_deg = longitude;
    return header;
  };
  // Starts with the bracket that closes the range opened in each message below.
  const std::string advice =
      "]. Set the Project Location in Archicad (Options > Project Preferences > Project Location) and re-export.";
  const struct {
    const char* name;
    NativeHeaderSpec header;
    std::string message;
  } cases[] = {
      {"latitude 1e308", header_at(1e308, 151.2), " places its site at latitude 1e+308, outside [-90, 90" + advice},
      {"latitude -90.5", header_at(-90.5, 151.2), " places its site at latitude -90.5, outside [-90, 90" + advice},
      {"longitude 181", header_at(-33.9, 181.0), " places its site at longitude 181, outside [-180, 180" + advice},
  };
  // The value 1e308 is finite, so it is the range check that refuses it, with a different error
  // type from the one for nan and inf.
  for (const auto& c : cases) {
    const auto path = dir / "m.qm";
    write_bytes(path, native_model_bytes(c.header, {living_room()}));
    try {
      read_native_model(path);
      ADD_FAILURE() << c.name << " was read";
    } catch (const GeoreferencingError& e) {
      EXPECT_EQ(e.what(), path.string() + c.message) << c.name;
    }
  }
  // The limits themselves are allowed: -90 and 180 lie exactly on the edge of their ranges, and
  // the file is read.
  write_bytes(dir / "pole.qm", native_model_bytes(header_at(-90.0, 180.0), {living_room()}));
  EXPECT_EQ(read_native_model(dir / "pole.qm").latitude_deg(), -90.0);
}

}  // namespace
}  // namespace quembra::ingest
