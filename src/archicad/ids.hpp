// Element IDs and groups on the fills a study draws, so that a Schedule can
// filter the fills by study word and total their Area, and one click selects a
// whole band. A convenience on top of the drawing: nothing here raises, every
// loss is a report's problem.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/connection.hpp"

namespace quembra::archicad {

inline constexpr std::string_view SOLAR = "SOLAR";
inline constexpr std::string_view SHADOW = "SHADOW";
inline constexpr std::string_view ELEMENT_ID = "Element ID";
inline constexpr std::size_t ID_BATCH_SIZE = 500;
inline const std::vector<int> GROUPING_MINIMUM_TAPIR_VERSION = {1, 5, 7};

// "SOLAR ANALYSIS / {study word} / {part} / ...": parts trimmed, empty ones dropped.
// The group word is fixed, never the run's prefix, and carries no day tag.
std::string fill_id(std::string_view study_word, std::initializer_list<std::string_view> parts = {});
std::string fill_id(std::string_view study_word, std::span<const std::string> parts);

// One drawn element as its create command answered it (an entry carrying
// `elementId`), and the ID it is to wear; none: drawn, never totalled.
class IdAssignment {
 public:
  IdAssignment(Json element, std::optional<std::string> id) : element_(std::move(element)), id_(std::move(id)) {}
  const Json& element() const { return element_; }
  const std::optional<std::string>& id() const { return id_; }

 private:
  Json element_;
  std::optional<std::string> id_;
};

class StampReport {
 public:
  StampReport(long long written, long long attempted, std::string problem = {})
      : written_(written), attempted_(attempted), problem_(std::move(problem)) {}
  long long written() const { return written_; }
  long long attempted() const { return attempted_; }
  const std::string& problem() const { return problem_; }
  bool complete() const { return written_ == attempted_ && problem_.empty(); }
  std::string describe() const;

 private:
  long long written_;
  long long attempted_;
  std::string problem_;
};

class GroupReport {
 public:
  GroupReport(long long groups, long long elements, std::string problem = {}, std::vector<std::string> singles = {})
      : groups_(groups), elements_(elements), problem_(std::move(problem)), singles_(std::move(singles)) {}
  long long groups() const { return groups_; }
  long long elements() const { return elements_; }
  const std::string& problem() const { return problem_; }
  // The IDs worn by one fill alone, left ungrouped: Archicad groups two or more.
  const std::vector<std::string>& singles() const { return singles_; }
  bool complete() const { return problem_.empty(); }
  // Empty text when nothing was to be grouped.
  std::string describe() const;

 private:
  long long groups_;
  long long elements_;
  std::string problem_;
  std::vector<std::string> singles_;
};

inline const StampReport NOT_STAMPED{0, 0};
inline const GroupReport NOT_GROUPED{0, 0};

// The writable built-in "Element ID" property's identifier, or none.
std::optional<std::string> element_id_property(ArchicadConnection& connection);

// Writes the IDs in batches of 500; a refused batch is counted and the next one sent.
StampReport stamp_element_ids(ArchicadConnection& connection, std::span<const IdAssignment> assignments);

// The elements a create command answered, paired with the IDs by position; a
// count that differs writes nothing, since IDs against a shifted list would
// total one band's fills under another's.
StampReport stamp_in_order(ArchicadConnection& connection, const Json& made,
                           std::span<const std::optional<std::string>> values);

// Several passes as one report.
StampReport combined(std::span<const StampReport> reports);

// One Archicad Group per distinct ID worn by two fills or more, in order of first appearance.
GroupReport group_by_value(ArchicadConnection& connection, std::span<const IdAssignment> assignments);

}  // namespace quembra::archicad
