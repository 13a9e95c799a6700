/*
 * Finds typed addresses in the register and offers completions for partial ones. Every search goes
 * through a RegisterQuery, so the same logic runs against the live layer or whatever function a
 * caller passes in. geocode widens its search in stages, from exact text to anchored patterns, the
 * whole street and then any suburb, gathering matches in Found; once something is found the last
 * two stages are skipped. suggest asks its patterns in parallel, then merges and ranks the
 * answers. A failed query ends geocode, but only thins out what suggest returns.
 */
#include "site/services/geocode.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <tuple>

#include <fmt/format.h>

#include "core/text.hpp"
#include "core/stop_probe.hpp"
#include "site/services/address_text.hpp"
#include "site/http/fetch_error.hpp"
#include "site/bundles/json_fields.hpp"
#include "site/services/nsw_layers.hpp"

namespace quembra::site {
namespace {

// Records per query: the exact match, an anchored pattern, the street-wide
// fall-back and the nearby hint.
constexpr int EXACT_CAP = 5;
constexpr int ANCHORED_CAP = 60;
constexpr int STREET_CAP = 800;
constexpr int HINT_CAP = 400;
// Anchored searches stop after this many outstanding numbers.
constexpr std::size_t MAX_ANCHORED_NUMBERS = 8;
constexpr std::size_t MAX_ELSEWHERE = 5;
constexpr std::size_t MAX_NEARBY = 4;

const char* const FIELDS = "address,housenumber";
// Keeps unit records such as 3/12 from using up the record cap. The exact match does not carry it,
// so an address typed with its unit can still be found.
const char* const NOT_A_UNIT = " AND housenumber NOT LIKE '%/%'";

struct Candidate {
  std::string address;
  std::string house_number;
  // Longitude first, the order result hands to lonlat_to_mercator.
  Point2 lonlat;
};

std::vector<Candidate> candidates_of(const FeatureCollection& answer) {
  std::vector<Candidate> out;
  for (const auto& feature : member_or_null(answer, "features")) {
    const auto point = point_of(member_or_null(feature, "geometry"));
    // A record without a point cannot be placed, so it is dropped; a missing address or number
    // only becomes empty text.
    if (!point) continue;
    const auto& p = member_or_null(feature, "properties");
    const auto& address = member_or_null(p, "address");
    const auto& number = member_or_null(p, "housenumber");
    out.push_back({address.is_null() ? std::string() : text_of(address),
                   number.is_null() ? std::string() : text_of(number), *point});
  }
  return out;
}

// Address text to candidate in first-found order; a later candidate for an
// address already present replaces its record and keeps its place.
class Found {
 public:
  void add(const Candidate& candidate) {
    // The size before the insertion is the position the new entry will take. Entries are not
    // removed, so stored positions stay valid.
    const auto [it, fresh] = index_.try_emplace(candidate.address, entries_.size());
    if (fresh) {
      entries_.push_back(candidate);
    } else {
      entries_[it->second] = candidate;
    }
  }
  bool empty() const { return entries_.empty(); }
  bool covers(const std::string& number) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Candidate& c) { return site::covers(c.house_number, number); });
  }
  const std::vector<Candidate>& entries() const { return entries_; }

 private:
  std::map<std::string, std::size_t> index_;
  std::vector<Candidate> entries_;
};

// The anchor fixes how the address begins and the pattern how it goes on; both bring their own
// wildcards. "12A%" with "%HIGH ST RYDE" asks for addresses that start with 12A and end in HIGH ST
// RYDE.
std::string anchored(const std::string& anchor, const std::string& pattern) {
  return fmt::format("address LIKE '{}' AND address LIKE '{}'{}", sql_quoted(anchor), sql_quoted(pattern), NOT_A_UNIT);
}

long distance_key(const std::string& address, long wanted) {
  const std::string digits = leading_digits(address);
  // Nine digits fit a 32-bit long, ten may not and would make stol throw. Addresses without a
  // usable number sort last.
  if (digits.empty() || digits.size() > 9) return std::numeric_limits<long>::max();
  return std::labs(std::stol(digits) - wanted);
}

// Up to four addresses on the street near the wanted number; any failure only
// drops the hint.
std::vector<std::string> nearby(const RegisterQuery& query, const ParsedAddress& parsed) {
  try {
    const FeatureCollection answer = query(
        fmt::format("address LIKE '%{}%'{}", sql_quoted(parsed.street()), NOT_A_UNIT), "address", HINT_CAP);
    std::vector<std::string> addresses;
    std::set<std::string> seen;
    for (const auto& feature : member_or_null(answer, "features")) {
      const auto& value = member_or_null(member_or_null(feature, "properties"), "address");
      const std::string address = value.is_null() ? std::string() : text_of(value);
      if (address.empty() || !seen.insert(address).second) continue;
      if (!parsed.locality().empty() && address.find(parsed.locality()) == std::string::npos) continue;
      addresses.push_back(address);
    }
    const std::string first = leading_digits(parsed.numbers().front());
    // Needs at least one parsed number. One that cannot be read counts as 0, which puts the
    // street's lowest numbers first.
    const long wanted = first.empty() || first.size() > 9 ? 0 : std::stol(first);
    // Stable, so equal distances keep the register's order: for a wanted 20, both 18 and 22 are 2
    // away.
    std::stable_sort(addresses.begin(), addresses.end(), [&](const std::string& a, const std::string& b) {
      return distance_key(a, wanted) < distance_key(b, wanted);
    });
    if (addresses.size() > MAX_NEARBY) addresses.resize(MAX_NEARBY);
    return addresses;
  } catch (const core::Stopped&) {
    throw;
  } catch (const std::exception&) {
    return {};
  }
}

// Points and matched texts are filled in step, so the same index in both means the same record.
Geocode result(const Found& found, const std::string& text) {
  std::vector<Point2> points;
  std::vector<std::string> matched;
  for (const Candidate& c : found.entries()) {
    points.push_back(lonlat_to_mercator(c.lonlat[0], c.lonlat[1]));
    matched.push_back(c.address);
  }
  return Geocode(std::move(points), std::move(matched), text);
}

RegisterQuery register_of(const Http& http) {
  const std::string url = address_point(http.settings());
  // Holds http by reference, so the returned function must not outlive it; the address is copied.
  return [&http, url](const std::string& where, const std::string& out_fields, int cap) {
    return query_where(http, url, where, out_fields, cap);
  };
}

}  // namespace

std::string address_point(const ServiceSettings& settings) { return layer(addressing(settings), 1); }

Geocode::Geocode(std::vector<Point2> points, std::vector<std::string> matched, std::string query)
    : points_(std::move(points)), matched_(std::move(matched)), query_(std::move(query)) {
  // Sums the member, as the parameter has been moved from. With no points the centre stays at 0,
  // 0.
  for (const Point2& p : points_) {
    centre_[0] += p[0];
    centre_[1] += p[1];
  }
  if (!points_.empty()) {
    const auto count = static_cast<double>(points_.size());
    centre_ = {centre_[0] / count, centre_[1] / count};
  }
}

std::vector<Point2> Geocode::lonlat_points() const {
  std::vector<Point2> out;
  out.reserve(points_.size());
  for (const Point2& p : points_) out.push_back(mercator_to_lonlat(p[0], p[1]));
  return out;
}

Geocode geocode(const Http& http, const std::string& text) { return geocode(register_of(http), text); }

Geocode geocode(const RegisterQuery& query, const std::string& text) {
  const ParsedAddress parsed = parse_address(text);
  const std::string tail = parsed.locality().empty() ? parsed.street() : parsed.street() + " " + parsed.locality();
  Found found;

  // Every number is tried as the full address text first, ranges included: "12-14" is asked for as
  // '12-14 HIGH ST RYDE'.
  for (const std::string& number : parsed.numbers()) {
    const auto answer = query(fmt::format("address = '{} {}'", sql_quoted(number), sql_quoted(tail)), FIELDS,
                              EXACT_CAP);
    for (const Candidate& c : candidates_of(answer)) found.add(c);
  }

  std::vector<std::string> wanted;
  for (const std::string& number : parsed.numbers()) {
    // A number with a hyphen is matched only by the exact query above; the wider stages work from
    // the others.
    if (number.find('-') == std::string::npos) wanted.push_back(number);
  }
  std::vector<std::string> outstanding;
  for (const std::string& number : wanted) {
    // A record found for one number may cover another too, which then needs no query of its own.
    if (!found.covers(number)) outstanding.push_back(number);
  }
  if (outstanding.size() > MAX_ANCHORED_NUMBERS) outstanding.resize(MAX_ANCHORED_NUMBERS);
  for (const std::string& number : outstanding) {
    for (const std::string& anchor : anchors(number)) {
      for (const Candidate& c : candidates_of(query(anchored(anchor, "%" + tail), FIELDS, ANCHORED_CAP))) {
        // The pattern only compares text and may bring in other house numbers, so covers has the
        // final say.
        if (covers(c.house_number, number)) found.add(c);
      }
    }
  }

  if (found.empty()) {
    // No anchor here: the whole street comes back, up to the cap, and the numbers are picked out
    // below.
    const auto street_wide = candidates_of(
        query(fmt::format("address LIKE '%{}'{}", sql_quoted(tail), NOT_A_UNIT), FIELDS, STREET_CAP));
    for (const std::string& number : wanted) {
      for (const Candidate& c : street_wide) {
        if (covers(c.house_number, number)) found.add(c);
      }
    }
  }

  // Without a locality the stages above already searched in every suburb, so this one would add
  // nothing.
  if (found.empty() && !parsed.locality().empty()) {
    // The suburb typed may not be the register's.
    std::vector<Candidate> collected;
    // Nothing has been found, so these are the same numbers the anchored stage tried, now with any
    // text allowed after the street.
    const std::size_t count = std::min(wanted.size(), MAX_ANCHORED_NUMBERS);
    for (std::size_t i = 0; i < count; ++i) {
      for (const std::string& anchor : anchors(wanted[i])) {
        const auto answer = query(anchored(anchor, "%" + parsed.street() + "%"), FIELDS, ANCHORED_CAP);
        for (const Candidate& c : candidates_of(answer)) {
          if (covers(c.house_number, wanted[i])) collected.push_back(c);
        }
      }
    }
    for (const Candidate& c : collected) {
      // The locality may stand anywhere in the text: a typed RYDE accepts "12 HIGH ST NORTH RYDE",
      // which the earlier patterns ending in "HIGH ST RYDE" miss.
      if (c.address.find(parsed.locality()) != std::string::npos) found.add(c);
    }
    if (found.empty() && !collected.empty()) {
      std::vector<std::string> elsewhere;
      for (const Candidate& c : collected) {
        if (elsewhere.size() < MAX_ELSEWHERE &&
            std::find(elsewhere.begin(), elsewhere.end(), c.address) == elsewhere.end()) {
          elsewhere.push_back(c.address);
        }
      }
      // The number exists on such a street but under another suburb, so the error names those
      // addresses and the nearby hint is not asked for.
      throw std::invalid_argument(
          fmt::format("Address not found in {}: \"{}\". Same street number elsewhere in NSW: {}.", parsed.locality(),
                      text, core::join(elsewhere, "; ")));
    }
  }

  if (found.empty()) {
    std::string message = fmt::format("Address not found: \"{}\".", text);
    const auto hint = nearby(query, parsed);
    if (!hint.empty()) message += fmt::format(" Nearby on this street: {}.", core::join(hint, "; "));
    throw std::invalid_argument(message);
  }
  return result(found, text);
}

std::vector<std::string> suggest(const Http& http, const std::string& text, std::size_t limit) {
  return suggest(register_of(http), text, limit);
}

std::vector<std::string> suggest(const RegisterQuery& query, const std::string& text, std::size_t limit) {
  std::string upper = core::ascii_upper(text);
  std::replace(upper.begin(), upper.end(), ',', ' ');
  // Counted after commas and runs of blanks are reduced: "1, A" becomes "1 A", three characters,
  // and asks nothing.
  if (core::collapse_whitespace(upper).size() < 4) return {};
  const AddressTokens tokens = split_address(clean_address(text));
  if (tokens.numbers.empty() || tokens.street_words.empty()) return {};
  const std::string& number = tokens.numbers.front();
  const std::string digits = leading_digits(number);
  const auto [street, locality] = street_and_locality(tokens.street_words);

  std::vector<std::string> patterns;
  // Each pattern costs a query, so repeats are left out.
  const auto add_pattern = [&](const std::string& p) {
    if (std::find(patterns.begin(), patterns.end(), p) == patterns.end()) patterns.push_back(p);
  };
  if (all_digits(number)) {
    for (const auto& a : anchors(number)) add_pattern(a);
  } else {
    // For "12A" the full number is asked first, then the anchors of 12, so the plain number is
    // offered as well.
    add_pattern(number + "%");
    for (const auto& a : anchors(digits)) add_pattern(a);
  }

  // One worker per anchor; a failed query answers nothing, a stop ends the lot.
  std::vector<std::vector<std::string>> answers(patterns.size());
  // Both lists get their full size before a worker starts and each worker writes only its own
  // slot, so no lock is needed. The query function itself is called from several threads at once
  // and must allow that.
  std::vector<std::exception_ptr> stops(patterns.size());
  {
    // The jthreads join when this block ends, so the answers and stops are complete before they
    // are read.
    std::vector<std::jthread> workers;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      workers.emplace_back([&, i] {
        try {
          const auto answer = query(anchored(patterns[i], "%" + street + "%"), FIELDS, ANCHORED_CAP);
          for (const Candidate& c : candidates_of(answer)) {
            if (covers(c.house_number, digits)) answers[i].push_back(c.address);
          }
        } catch (const core::Stopped&) {
          // An exception that left the thread function would terminate the program, so the stop is
          // carried out and thrown again after the join.
          stops[i] = std::current_exception();
        } catch (const std::exception&) {
          answers[i].clear();
        }
      });
    }
  }
  for (const auto& stop : stops) {
    if (stop) std::rethrow_exception(stop);
  }

  std::vector<std::string> merged;
  std::set<std::string> seen;
  for (const auto& answer : answers) {
    for (const auto& address : answer) {
      if (seen.insert(address).second) merged.push_back(address);
    }
  }
  // Lower is better: 0 for street and locality, 1 for the street alone, 2 for the locality alone,
  // 3 for neither. Shorter texts win a tie, then alphabetical order. For "12 HIGH ST RYDE" the
  // street is compared with "HIGH ST RYDE", the text after the first blank.
  const auto rank = [&](const std::string& address) {
    const std::size_t blank = address.find(' ');
    const std::string rest = blank == std::string::npos ? std::string() : address.substr(blank + 1);
    const int on_street = rest.starts_with(street) ? 0 : 2;
    const int in_locality = !locality.empty() && address.ends_with(locality) ? 0 : 1;
    return std::make_tuple(on_street + in_locality, address.size(), address);
  };
  std::sort(merged.begin(), merged.end(),
            [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  if (merged.size() > limit) merged.resize(limit);
  return merged;
}

}  // namespace quembra::site
