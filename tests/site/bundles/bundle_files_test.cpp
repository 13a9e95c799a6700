// The four bundle files a fetch writes, against golden copies, and read by an
// independent JSON reader (Python's) for their key order and their ASCII.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "site/fetch_runs.hpp"
#include "support.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
const std::filesystem::path GOLDEN = std::filesystem::path(QUEMBRA_SOURCE_DIR) / "tests" / "site" / "golden";

std::string text_of_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Python's json module reading each file, one process for all (it is slow to
// start): per file "ascii" when every byte is, "one line" when no line break,
// then the top-level keys in file order.
std::string python_reading(const std::vector<std::filesystem::path>& paths) {
  const std::string script =
      "import collections,json,sys\n"
      "for name in sys.argv[1:]:\n"
      "  raw=open(name,'rb').read()\n"
      "  print('ascii' if all(b<128 for b in raw) else 'not ascii', 'one line' if b'\\n' not in raw else 'lines')\n"
      "  doc=json.loads(raw.decode('utf-8'),object_pairs_hook=collections.OrderedDict)\n"
      "  print(','.join(doc.keys()))\n";
  const auto file = std::filesystem::path(::testing::TempDir()) /
                    ("read-bundles-" + std::to_string(::getpid()) + ".py");
  std::ofstream(file) << script;
  std::string command = "python3 '" + file.string() + "'";
  for (const auto& path : paths) command += " '" + path.string() + "'";
  std::string out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  std::filesystem::remove(file);
  return out;
}

class BundleFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(cache);
  }
  // The saved text with the moment and the run folder masked.
  std::string masked(const std::string& kind) {
    std::string text = text_of_file(folder / "data" / (kind + ".json"));
    text = std::regex_replace(text, std::regex(R"("generated_at": "[^"]*")"), R"("generated_at": "<masked>")");
    const std::string run = folder.string();
    for (std::size_t at = text.find(run); at != std::string::npos; at = text.find(run, at))
      text.replace(at, run.size(), "<run>");
    return text;
  }
  void expect_golden(const std::string& kind) {
    const std::string actual = masked(kind);
    const auto golden = GOLDEN / (kind + ".json");
    if (std::getenv("QUEMBRA_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << actual;
    EXPECT_EQ(actual, text_of_file(golden)) << kind << ": set QUEMBRA_UPDATE_GOLDEN=1 to rewrite the golden file";
  }

  Fixture fixture{{.data = site_fixture::data_set("sampleville")}};
  Http http{settings_for(fixture), {}, skip_waits()};
  std::filesystem::path folder = scratch_path("bundle-files");
  std::filesystem::path cache = scratch_path("bundle-cache");
};

TEST_F(BundleFiles, EachKindAsGoldenAndReadInOrderByPython) {
  run_context(http, site_fixture::SAMPLE_ADDRESS,
              {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache});
  run_site(http, site_fixture::SAMPLE_ADDRESS,
           {.out_dir = folder, .with_aerial = true, .key = std::nullopt, .cache = cache});
  run_summary(http, site_fixture::SAMPLE_ADDRESS, folder);
  run_model(http, site_fixture::SAMPLE_ADDRESS, {.out_dir = folder, .cache = cache});
  for (const std::string kind : {"context", "site", "summary", "model"}) expect_golden(kind);

  const std::string site_keys =
      "kind,address,matched,centre,extent,scale,site_lots,site_rings,all_lots,roads,rail_lines,zoning,"
      "height_of_building,floor_space_ratio,contours,neighbours,furniture,bus_stops,aerial,warnings,generated_at\n";
  const auto data = folder / "data";
  EXPECT_EQ(python_reading({data / "context.json", data / "site.json", data / "model.json", data / "summary.json"}),
            "ascii one line\n"
            "kind,address,matched,centre,extent,scale,site_lots,all_lots,rail_corridors,zoning,height_of_building,"
            "heritage,roads,rail_lines,stations,park_points,park_areas,complexes,institutions,bus,isochrones,aerial,"
            "stops_from_tfnsw,warnings,generated_at\n"
            "ascii one line\n" +
                site_keys + "ascii one line\n" + site_keys +
                "ascii one line\nkind,address,site_address,lot_description,site_area_m2,controls,generated_at\n");
}

}  // namespace
}  // namespace quembra::site
