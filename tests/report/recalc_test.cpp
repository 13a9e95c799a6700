// Every workbook we write, recalculated by LibreOffice in one run (it is slow
// to start): each formula must give the value it was written with.
#include <gtest/gtest.h>

#include "area_fixtures.hpp"
#include "report/area_table.hpp"
#include "report/cos_table.hpp"
#include "report/xlsx.hpp"
#include "workbook_readers.hpp"

namespace quembra::report {
namespace {

using namespace std::chrono_literals;
using testing::recalculate;
using testing::ScratchFolder;

Sheet formulas_sheet() {
  Sheet sheet("Checks & <sums>", {20, 12});
  const Format share{.number = "0.0%", .boxed = true};
  sheet.text(1, 1, "a < b & \"c\" — m²");
  sheet.number(2, 1, 1234.5);
  sheet.number(3, 1, 0.1);
  sheet.number(4, 1, 1e-05);
  sheet.formula(5, 1, "SUM(A2:A4)", 1234.5 + 0.1 + 1e-05);
  sheet.formula(6, 1, "A2*0.75*0.85", 1234.5 * 0.75 * 0.85);
  sheet.formula(7, 1, "IF(A2>1E6,A2,\"\")", std::string{});
  sheet.formula(8, 1, "A3/A2", 0.1 / 1234.5, share);
  sheet.formula(9, 1, "INT(A2/75+1E-9)", 16.0);
  sheet.formula(10, 1, "IF(A3>0,\"yes\",\"no\")", std::string("yes"));
  return sheet;
}

std::vector<ZoneTable> cos_tables() {
  // Zone "d" is large enough that six digits drop its decimal: 123456.7 is written 123457.
  const std::vector<std::string> ids{"a", "a", "b", "c", "c", "d", "d"};
  const std::vector<double> areas{10.04, 20.07, 33.3, 0.0, 0.0, 100000.04, 23456.66};
  const std::vector<double> heights{3, 3, 6, 9, 9, 12, 12};
  const std::vector<double> minutes{150, 60, 300, 0, 0, 200, 10};
  const auto* zone = date::locate_zone("Australia/Sydney");
  std::vector<date::zoned_seconds> instants;
  for (std::chrono::minutes at = 9h; at <= 15h; at += 30min) {
    instants.emplace_back(zone, date::local_seconds{date::local_days{date::year{2025} / 6 / 21} + at});
  }
  core::SunlitMatrix sunlit(ids.size(), instants.size());
  for (std::size_t s = 0; s < ids.size(); ++s) {
    for (std::size_t i = 0; i < instants.size(); ++i) sunlit(s, i) = (s + i) % 3 != 0;
  }
  return zone_tables(ids, areas, heights, sunlit, instants, {{"a", "LEVEL 1"}, {"b", "LEVEL 2"}}, {},
                     std::span<const double>(minutes), 2.0);
}

TEST(Recalculation, LibreOfficeAgreesWithEveryCachedValue) {
  ScratchFolder folder("recalc");
  const auto sheet = write(folder / "sheet.xlsx", formulas_sheet());
  const auto tables = cos_tables();
  const std::vector<std::string> notes{"Areas in m² & shares of each Zone"};
  const auto cos = write_workbook(folder / "cos.xlsx", tables, "COS SOLAR ACCESS", notes);
  // The proof that the check can fail: one formula cached with a wrong value.
  Sheet wrong_sheet("Wrong");
  wrong_sheet.number(1, 1, 21.0);
  wrong_sheet.formula(1, 2, "A1*2", 42.0);
  wrong_sheet.formula(2, 2, "A1*3", 64.0);
  const auto wrong = write(folder / "wrong.xlsx", wrong_sheet);

  const auto area = write_workbook(folder / "area.xlsx", testing::default_schedule(), "GBA : 3 slabs");
  const auto sparse = write_workbook(folder / "sparse.xlsx", testing::sparse_schedule());
  const auto empty = write_workbook(folder / "empty.xlsx", testing::empty_schedule());
  const auto off_hundred = write_workbook(folder / "off.xlsx", testing::off_hundred_schedule());

  // What-ifs typed into copies: a new mix, and a site area and target FSR where there were none.
  const nlohmann::json what_if{{area.string(), {{"B15", 0.1}, {"B16", 0.6}, {"B17", 0.3}}},
                               {sparse.string(), {{"B5", 2000}, {"B6", 0.5}}}};
  const auto result = recalculate(folder.path(), {sheet, wrong, area, sparse, empty, off_hundred}, {cos}, what_if);

  const auto& checked_sheet = result.at(sheet.string());
  EXPECT_EQ(checked_sheet.value("formulas", 0), 6) << checked_sheet.dump();
  EXPECT_EQ(checked_sheet["mismatches"], nlohmann::json::array()) << checked_sheet.dump();

  const auto& checked_cos = result.at(cos.string());
  EXPECT_EQ(checked_cos.value("formulas", 0), 4 * (7 + 2)) << checked_cos.dump();
  EXPECT_EQ(checked_cos["mismatches"], nlohmann::json::array()) << checked_cos.dump();

  for (const auto& file : {area, sparse, empty, off_hundred}) {
    const auto& checked = result.at(file.string());
    EXPECT_GT(checked.value("formulas", 0), 30) << checked.dump();
    EXPECT_EQ(checked["mismatches"], nlohmann::json::array()) << file << " " << checked.dump();
  }
  // The default mix with 112 units splits 17/78/17 in the workbook's own formulas.
  const auto& split = result.at(area.string())["values"];
  EXPECT_EQ(split["B35"], 112);
  EXPECT_EQ(split["B36"], 17);
  EXPECT_EQ(split["B37"], 78);
  EXPECT_EQ(split["B38"], 17);

  // Shares a little off 100% still split into counts that add back to the units.
  const auto off_homes = testing::off_hundred_schedule().homes();
  const auto& off = result.at(off_hundred.string())["values"];
  EXPECT_EQ(off["B34"], off_homes.units());
  EXPECT_EQ(off["B35"].get<std::int64_t>() + off["B36"].get<std::int64_t>(), off_homes.units()) << off.dump();

  // After an edit the spreadsheet says what the program would have said.
  const std::vector<rules::UnitType> mix{{"1 Bedroom", 0.1, 55.0}, {"2 Bedroom", 0.6, 75.0}, {"3 Bedroom", 0.3, 95.0}};
  const auto homes = rules::homes_for(testing::default_schedule().residential().nsa_m2(), mix);
  const auto& edited = result.at(area.string() + " edited")["values"];
  EXPECT_EQ(edited["B35"], homes.units());
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(edited[std::string("B").append(std::to_string(36 + i))], homes.counts()[i].count()) << mix[i].name();
  }
  EXPECT_NEAR(edited["B18"].get<double>(), homes.average_m2(), 1e-9);
  const auto& sited = result.at(sparse.string() + " edited")["values"];
  EXPECT_NEAR(sited["B29"].get<double>(), 750.0 / 2000.0, 1e-12);  // total FSR
  EXPECT_NEAR(sited["C23"].get<double>(), 1000.0, 1e-9);           // target GFA
  EXPECT_NEAR(sited["C29"].get<double>(), 0.5, 1e-12);

  const auto& checked_wrong = result.at(wrong.string());
  ASSERT_EQ(checked_wrong["mismatches"].size(), 1u) << checked_wrong.dump();
  EXPECT_EQ(checked_wrong["mismatches"][0]["cell"], "B2");
  EXPECT_EQ(checked_wrong["mismatches"][0]["cached"], 64.0);
  EXPECT_EQ(checked_wrong["mismatches"][0]["recalculated"], 63);
}

}  // namespace
}  // namespace quembra::report
