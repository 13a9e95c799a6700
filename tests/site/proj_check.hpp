// PROJ's cs2cs, run as a separate program, is the independent checker of the
// projections; the product never links PROJ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/mesh.hpp"

namespace quembra::site::test_support {

inline const std::string LONLAT = "+proj=longlat +ellps=GRS80";
// The central meridian follows from the zone: 56 * 6 - 183 = 153.
inline const std::string MGA56 = "+proj=tmerc +lon_0=153 +k=0.9996 +x_0=500000 +y_0=10000000 +ellps=GRS80";
inline const std::string WEB_MERCATOR = "+proj=merc +a=6378137 +b=6378137 +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +k=1";

// The points turned from `source` to `target`; empty when cs2cs did not answer.
inline std::vector<core::Point2> cs2cs(const std::string& source, const std::string& target,
                                       const std::vector<core::Point2>& points) {
  // The seed, the process id and the address of the caller's vector keep the input files of runs
  // going on at once apart.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("quembra-cs2cs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&points)));
  std::filesystem::create_directories(dir);
  const auto input = dir / "in.txt";
  {
    std::ofstream out(input);
    // Seventeen significant digits bring a double back unchanged when it is read again.
    out.precision(17);
    for (const core::Point2& p : points) out << p[0] << ' ' << p[1] << '\n';
  }
  // Giving -f makes cs2cs print longitude and latitude as decimal degrees, not degrees, minutes
  // and seconds, which the parsing below needs.
  const std::string command = "cs2cs -f %.10f " + source + " +to " + target + " < '" + input.string() + "'";
  std::vector<core::Point2> out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) {
      std::istringstream fields(line);
      core::Point2 p{};
      // A line that does not start with two numbers is dropped, so the answer can be shorter than
      // `points`; callers check its size before indexing.
      if (fields >> p[0] >> p[1]) out.push_back(p);
    }
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return out;
}

}  // namespace quembra::site::test_support
