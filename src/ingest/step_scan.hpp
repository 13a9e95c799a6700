// A check of a STEP physical file's structure before any IFC library sees it.
// IFC libraries are lenient: a file cut in half, or with one string left open,
// reads as a smaller model without a word. This scan refuses such files and
// names what is wrong, so a damaged export is never assessed.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quembra::ingest {

// Deepest list nesting accepted inside one instance; real exports stay below 10.
inline constexpr int MAX_LIST_NESTING = 64;
// Longest chain of references accepted; real exports stay below 40, and the
// geometry library follows chains by recursion.
inline constexpr int MAX_REFERENCE_DEPTH = 500;

// Most points accepted in one polygon outline (IFCPOLYLOOP, IFCPOLYLINE). The
// geometry library triangulates outlines in time that grows with the square of
// their points: 10,000 take about a second, 100,000 several minutes. Real
// exports stay in the tens.
inline constexpr std::size_t MAX_OUTLINE_POINTS = 10'000;

// Most items accepted in any one list. The geometry library meshes every item
// it is handed, so a short line repeating one reference a million times costs
// minutes and gigabytes; real exports stay in the thousands even for a layer
// holding every wall of a tower.
inline constexpr std::size_t MAX_LIST_ITEMS = 100'000;
// Most geometry items accepted in one product once its mapped items are expanded:
// a map placed in a map placed in a map multiplies, so a file of a few lines can
// otherwise ask for millions of meshes.
inline constexpr std::size_t MAX_MESHED_ITEMS = 100'000;

struct StepInstance {
  int id = 0;
  std::string_view type;  // upper case, as written ("IFCWALL"); empty for a complex instance
  std::size_t line = 0;
  std::size_t arguments = 0;             // of its outer list; 0 for a complex instance
  std::span<const int> references;       // instance numbers its arguments name, in order
  std::span<const std::size_t> targets;  // positions in the scan's `instances` of those it names
  std::size_t begin = 0;                 // offset of its '#' in the text
  std::size_t end = 0;                   // offset just past its ';'
};

// Move only: instances view the names and lists it holds.
struct StepScan {
  std::string schema;                             // the first name in FILE_SCHEMA, such as "IFC4"
  std::vector<StepInstance> instances;            // in file order
  std::unordered_map<int, std::size_t> index_of;  // instance id -> position in `instances`
  std::unordered_set<std::string> type_names;     // what `type` views
  std::vector<int> reference_ids;                 // what `references` views
  std::vector<std::size_t> reference_targets;     // what `targets` views

  StepScan() = default;
  StepScan(StepScan&&) noexcept = default;
  StepScan& operator=(StepScan&&) noexcept = default;
  StepScan(const StepScan&) = delete;
  StepScan& operator=(const StepScan&) = delete;
  ~StepScan() = default;
};

// Throws IfcFileError naming `shown` and what is wrong: empty, not STEP, cut short
// (no END-ISO-10303-21;), a syntax error with its line, an instance defined twice,
// a reference to an instance that is not in the file, a loop of references (a
// placement chain that loops is named as such), nesting or chains too deep, a
// real that is not finite, an outline of too many points, a list of too many items.
StepScan scan_step(std::string_view text, const std::string& shown);

}  // namespace quembra::ingest
