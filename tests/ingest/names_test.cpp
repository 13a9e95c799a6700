/*
 * Tests the common forms in which names and IFC classes are compared. Names have their case folded
 * and their whitespace collapsed and trimmed, and NameFilter compares whole names in that form.
 * Class variants are reduced to their parent class.
 */
#include "ingest/names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingest/class_family.hpp"

namespace quembra::ingest {
namespace {

// The fold ignores a letter's position: the capital sigma that ends the Greek case becomes the
// ordinary small sigma, not the form written at the end of a word.
TEST(NormaliseName, CollapsesWhitespaceAndFoldsCase) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"01 | Walls", "01 | walls"},
      {"  01 |\t\tWALLS  ", "01 | walls"},
      {"01  |  Walls", "01 | walls"},
      {"01|Walls", "01|walls"},
      {"", ""},
      {" \n ", ""},
      {"Stra\xc3\x9f"
       "e",
       "strasse"},  // full folding: sharp s becomes ss
      {"\xce\xa3\xce\x9f\xce\xa6\xce\x9f\xce\xa3", "\xcf\x83\xce\xbf\xcf\x86\xce\xbf\xcf\x83"},  // Greek capitals
      {"a\xc2\xa0\xe3\x80\x80"
       "b",
       "a b"},  // no-break and ideographic spaces are whitespace
      {"bad\xff"
       "byte",
       "bad\xef\xbf\xbd"
       "byte"},  // invalid UTF-8 reads as U+FFFD
  };
  for (const auto& c : cases) EXPECT_EQ(normalise_name(c.in), c.out) << c.in;
}

TEST(CaseFold, FoldsWithoutTouchingWhitespace) {
  EXPECT_EQ(case_fold("  Living  ROOM "), "  living  room ");
  // The literal is split because a hex escape takes in each hex digit that follows, and the e
  // would become part of it.
  EXPECT_EQ(case_fold("STRASSE"), case_fold("Stra\xc3\x9f"
                                            "e"));
}

TEST(NameFilter, MatchesWholeNormalisedNames) {
  const std::vector<std::string> names{"01 | Walls", "Wohnen"};
  const NameFilter filter(names);
  EXPECT_FALSE(filter.empty());
  EXPECT_TRUE(filter.matches("01  |  walls"));
  EXPECT_TRUE(filter.matches(" WOHNEN "));
  EXPECT_FALSE(filter.matches("01|Walls"));  // the blanks round the bar are part of the name
  EXPECT_FALSE(filter.matches("Wohnen 2"));  // whole names, not substrings
  EXPECT_TRUE(NameFilter().empty());
  // A filter without names matches nothing, not even an empty name, so a caller that takes no
  // names to mean no restriction has to ask empty() first.
  EXPECT_FALSE(NameFilter().matches(""));
}

TEST(ClassFamily, StandardAndElementedCasesJoinTheirParent) {
  const struct {
    const char* ifc_class;
    const char* family;
  } cases[] = {
      {"IfcWallStandardCase", "IfcWall"},
      {"IfcWallElementedCase", "IfcWall"},
      {"IfcSlabStandardCase", "IfcSlab"},
      {"IfcSlabElementedCase", "IfcSlab"},
      {"IfcWindowStandardCase", "IfcWindow"},
      {"IfcDoorStandardCase", "IfcDoor"},
      {"IfcOpeningStandardCase", "IfcOpeningElement"},
      {"IfcSpace", "IfcSpace"},
      {"IfcCurtainWall", "IfcCurtainWall"},
  };
  for (const auto& c : cases) EXPECT_EQ(class_family(c.ifc_class), c.family) << c.ifc_class;

  const std::vector<std::string> livable{"IfcWindow", "IfcDoor"};
  EXPECT_TRUE(is_one_of("IfcWindowStandardCase", livable));
  EXPECT_FALSE(is_one_of("IfcPlate", livable));
  EXPECT_TRUE(is_class("IfcOpeningStandardCase", "IfcOpeningElement"));
  // Both arguments are reduced to their family, so two different variants of a wall count as one
  // class.
  EXPECT_TRUE(is_class("IfcWallStandardCase", "IfcWallElementedCase"));
}

}  // namespace
}  // namespace quembra::ingest
