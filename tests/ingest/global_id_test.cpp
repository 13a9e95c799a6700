#include "ingest/global_id.hpp"

#include <gtest/gtest.h>

namespace quembra::ingest {
namespace {

TEST(ExpandedIfcGuid, ExpandsTheCompressedFormAndRefusesAnythingElse) {
  struct Case {
    const char* id;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      // The pair Archicad's own API documents for its GUID conversion.
      {"32vZ_y6Kf8bQUeOicmrSnx", "C2E63FBC-194A-4895-A7A8-62C9B0D5CC7B"},
      {"0000000000000000000000", "00000000-0000-0000-0000-000000000000"},
      {"3$$$$$$$$$$$$$$$$$$$$$", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
      {"4000000000000000000000", std::nullopt},  // more than 128 bits
      {"32vZ_y6Kf8bQUeOicmrSn", std::nullopt},   // 21 characters
      {"32vZ_y6Kf8bQUeOicmrSnxx", std::nullopt},
      {"32vZ_y6Kf8bQUeOicmrSn-", std::nullopt},  // outside the alphabet
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(expanded_ifc_guid(c.id), c.expected) << c.id;
}

}  // namespace
}  // namespace quembra::ingest
