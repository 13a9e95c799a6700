// The pieces every read of the open project shares: element lists in and out,
// rows that must be parallel to their request, outlines, and the loose number
// and text fields of Archicad's answers.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archicad/transport.hpp"

namespace quembra::archicad {

using PlanPoint = std::array<double, 2>;

// The `guid` of each item's `elementId` in the answer's `elements`, in order.
// Throws ArchicadError "{command} returned no element list: ..." when there is
// no list, and "... a malformed element: ..." for an item without a GUID.
std::vector<std::string> element_guids(const Json& answer, std::string_view command);

// [{"elementId": {"guid": ...}}, ...] for a request.
Json element_ids(std::span<const std::string> guids);

// The answer's `key` list, which must hold one row per requested item; else
// ArchicadError "{command} returned {n} rows for {m} {what}; the lists must be
// parallel." with n "no" when there is no list.
const Json& parallel_rows(const Json& answer, const char* key, std::size_t requested, std::string_view command,
                          std::string_view what);

// A row that carries an object without `error`.
bool readable_row(const Json& row);

// A polygon's corners: a list of objects each with numeric `x` and `y`, the
// closing repeat of the first corner dropped. Anything else, or fewer than
// three corners, gives an empty outline.
std::vector<PlanPoint> outline_from(const Json& polygon);

// A numeric value as an integer, or nothing.
std::optional<long long> whole_number(const Json& value);
// The member as text when it is a string, else empty text.
std::string text_member(const Json& object, const char* key);
// A member's `guid` (as in {"attributeId": {"guid": ...}}), or nothing.
std::optional<std::string> guid_member(const Json& object, const char* key);
// How many entries the member's list holds (0 when it is not a list).
int list_size(const Json& object, const char* key);

// Leading and trailing whitespace removed.
std::string stripped(std::string_view text);

}  // namespace quembra::archicad
