/*
 * Turns a building's slabs into an area schedule and reads and writes the text form of a unit mix.
 * schedule() checks its options first, adds the floors up per storey and per use, applies the
 * factors to get GFA and then NSA, and passes the residential NSA to homes_for() for the unit
 * count. checked_mix() has to run before homes_for(), which does no checking of shares or sizes
 * itself. The text path is separate: parse_unit() wraps read_unit(), which walks the input with a
 * Scanner and leaves the judging of the numbers to checked_mix().
 */
#include "rules/area_yield.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <numeric>
#include <stdexcept>

#include "core/text.hpp"

namespace quembra::rules {

using core::general;

std::string_view use_word(Use use) { return use == Use::RESIDENTIAL ? "residential" : "non-residential"; }

namespace {

void check_factor(double value, std::string_view label) {
  // The negated comparison also refuses NaN.
  if (!(value > 0.0 && value <= 1.0)) {
    throw std::invalid_argument("The " + std::string(label) + " factor has to be more than 0 and at most 1, not " +
                                general(value) + ": it is the share of one area that the next one is.");
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A cursor over the part of a mix type after its "=".
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  void blanks() {
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
  }
  // The word has to be given in lower case, because only the text is folded. On a mismatch the
  // cursor stays where it was, so callers can try one alternative after another.
  bool take(std::string_view word) {
    if (core::ascii_lower(text_.substr(at_, word.size())) != word) return false;
    at_ += word.size();
    return true;
  }
  // Digits, optionally a point and more digits.
  std::optional<double> number() {
    const std::size_t start = at_;
    auto digits = [&] {
      const std::size_t from = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > from;
    };
    // At least one digit has to come first, so a sign or ".5" is refused. A refusal may leave the
    // cursor moved; read_unit() gives up at once, so nothing reads on from there.
    if (!digits()) return std::nullopt;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      // A point needs digits after it: "70." is refused, "70.5" is read.
      if (!digits()) return std::nullopt;
    }
    double value = 0.0;
    std::from_chars(text_.data() + start, text_.data() + at_, value);
    return value;
  }
  bool done() const { return at_ == text_.size(); }

 private:
  // A view, not a copy: the text has to outlive the scanner. at_ stays at or below its size, which
  // keeps substr() in take() from throwing.
  std::string_view text_;
  std::size_t at_ = 0;
};

// Trims the ends and turns each inner run of blanks into one space. The space is written only when
// a later character arrives, so trailing blanks vanish: "  2   Bedroom " becomes "2 Bedroom".
std::string collapsed(std::string_view text) {
  std::string out;
  bool in_blank = false;
  for (const char c : text) {
    if (is_blank(c)) {
      in_blank = true;
      continue;
    }
    if (in_blank && !out.empty()) out += ' ';
    in_blank = false;
    out += c;
  }
  return out;
}

std::optional<UnitType> read_unit(std::string_view text) {
  // The first "=" ends the name, so a parsed name cannot contain one.
  const auto equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string name = collapsed(text.substr(0, equals));
  if (name.empty()) return std::nullopt;
  Scanner rest(text.substr(equals + 1));
  rest.blanks();
  const auto share = rest.number();
  if (!share) return std::nullopt;
  rest.blanks();
  // The per cent sign is optional, so the result is ignored. The separator after it is not
  // optional.
  rest.take("%");
  rest.blanks();
  if (!rest.take(",") && !rest.take(";")) return std::nullopt;
  rest.blanks();
  const auto size = rest.number();
  if (!size) return std::nullopt;
  rest.blanks();
  // The area unit may be left out; when written, one of three spellings is taken. Anything else
  // stays unread and fails the done() check below.
  if (!rest.take("m2") && !rest.take("m\xc2\xb2")) rest.take("sqm");
  rest.blanks();
  if (!rest.done()) return std::nullopt;
  // Per cent becomes a fraction here: "2 Bedroom=70,75" gives a share of 0.7 and a size of 75.
  // Zero or oversized shares pass, since one type alone cannot show whether a mix is sound.
  return UnitType(std::move(name), *share / 100.0, *size);
}

}  // namespace

Ratios::Ratios(double gfa_residential, double gfa_non_residential, double nsa_residential, double nsa_non_residential)
    : gfa_residential_(gfa_residential),
      gfa_non_residential_(gfa_non_residential),
      nsa_residential_(nsa_residential),
      nsa_non_residential_(nsa_non_residential) {
  // The checks run in argument order and the first bad factor is the one reported; the throw means
  // no Ratios with a bad factor comes to exist.
  check_factor(gfa_residential, "GBA to GFA (residential)");
  check_factor(gfa_non_residential, "GBA to GFA (non-residential)");
  check_factor(nsa_residential, "GFA to NSA (residential)");
  check_factor(nsa_non_residential, "GFA to NSA (non-residential)");
}

std::optional<double> AreaSchedule::fsr(const Areas& areas) const {
  // schedule() refuses a site area that is not above 0, so a schedule it built never divides by
  // zero here.
  if (!site_area_m2_) return std::nullopt;
  return areas.gfa_m2() / *site_area_m2_;
}

std::optional<double> AreaSchedule::target_gfa_m2() const {
  if (!site_area_m2_ || !targets_.fsr()) return std::nullopt;
  return *targets_.fsr() * *site_area_m2_;
}

std::optional<double> AreaSchedule::gfa_per_unit_m2() const {
  if (homes_.units() == 0) return std::nullopt;
  return residential_.gfa_m2() / static_cast<double>(homes_.units());
}

UnitType parse_unit(std::string_view text) {
  if (auto unit = read_unit(text)) return *unit;
  throw std::invalid_argument(core::quoted(text) +
                              " is not a unit type. Write it as the name, its share of the units in per cent and its "
                              "size in m\xc2\xb2, like '2 Bedroom=70,75'.");
}

std::string unit_text(const UnitType& unit) {
  return unit.name() + "=" + general(unit.share() * 100.0) + "," + general(unit.size_m2());
}

std::vector<UnitType> checked_mix(std::span<const UnitType> mix) {
  std::vector<UnitType> kept;
  for (const UnitType& unit : mix) {
    // Negated so that a NaN share is refused along with a negative one.
    if (!(unit.share() >= 0.0)) throw std::invalid_argument(unit.name() + " has a share below nothing.");
    // Dropped before the size and duplicate checks, so a type switched off with a zero share may
    // lack a size or repeat a name.
    if (unit.share() == 0.0) continue;
    if (!(unit.size_m2() > 0.0)) {
      throw std::invalid_argument(unit.name() + " has no size; it needs its typical area in m\xc2\xb2.");
    }
    // Names are compared without regard to case: "Studio" and "studio" count as the same type.
    const std::string folded = core::ascii_lower(unit.name());
    for (const UnitType& earlier : kept) {
      if (core::ascii_lower(earlier.name()) == folded)
        throw std::invalid_argument(unit.name() + " is in the mix twice.");
    }
    kept.push_back(unit);
  }
  if (kept.empty()) throw std::invalid_argument("The mix has no unit types in it with a share.");
  double total = 0.0;
  for (const UnitType& unit : kept) total += unit.share();
  // Three types at 33.3 % sum to 0.999 and pass; 70 % and 20 % sum to 0.9 and are refused. The
  // shares are returned as given, not scaled to 1.
  if (!(std::abs(total - 1.0) <= SHARE_SLACK)) {
    std::vector<std::string> items;
    for (const UnitType& unit : kept) items.push_back(unit.name() + " " + general(unit.share() * 100.0) + "%");
    throw std::invalid_argument("The mix's shares come to " + general(total * 100.0) +
                                "% and have to come to 100%: " + core::join(items, ", ") + ".");
  }
  return kept;
}

// Largest remainder, worked with DEFAULT_MIX and 1000 m²: the average is 75, so 13 units fit. The
// quotas 1.95, 9.1 and 1.95 floor to 1, 9 and 1, which leaves 2 units; they go to the two largest
// fractions, giving 2, 9 and 2.
Homes homes_for(double residential_nsa_m2, std::span<const UnitType> mix) {
  // A mix may sum a little off 1 (within SHARE_SLACK); the split and the average use
  // the shares scaled to 1, so the counts always add back up to the unit count.
  double total_share = 0.0;
  for (const UnitType& unit : mix) total_share += unit.share();
  // An empty mix or one without shares keeps a scale of 1 instead of dividing by zero; its average
  // is then 0 and the yield is no units.
  const double scale = total_share > 0.0 ? 1.0 / total_share : 1.0;

  double average = 0.0;
  for (const UnitType& unit : mix) average += unit.share() * scale * unit.size_m2();

  std::int64_t units = 0;
  // The 1e-9 below keeps a quotient that rounding left just under a whole number, such as
  // 9.9999999999, from losing a unit.
  if (average > 0.0 && residential_nsa_m2 > 0.0) {
    // A yield promises what fits: the remainder of a unit is not a unit.
    units = static_cast<std::int64_t>(std::floor(residential_nsa_m2 / average + 1e-9));
  }

  std::vector<std::int64_t> whole(mix.size());
  std::vector<double> fraction(mix.size());
  std::int64_t given = 0;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    const double quota = static_cast<double>(units) * mix[i].share() * scale;
    // The same allowance as for the unit count. It can make the fraction slightly negative, which
    // just sorts that type last.
    whole[i] = static_cast<std::int64_t>(std::floor(quota + 1e-9));
    fraction[i] = quota - static_cast<double>(whole[i]);
    given += whole[i];
  }
  std::vector<std::size_t> order(mix.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so types with equal fractions get the leftover units in mix order and the result is
  // repeatable.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return fraction[a] > fraction[b]; });
  std::int64_t left = units - given;
  // One unit each, largest fraction first; the modulo keeps the index within the mix.
  for (std::size_t k = 0; left > 0 && !order.empty(); k = (k + 1) % order.size(), --left) ++whole[order[k]];

  std::vector<UnitCount> counts;
  counts.reserve(mix.size());
  for (std::size_t i = 0; i < mix.size(); ++i) counts.emplace_back(mix[i], whole[i]);
  return Homes(units, std::move(counts), average);
}

AreaSchedule schedule(std::span<const Floor> floors, const ScheduleOptions& options) {
  std::vector<UnitType> mix = checked_mix(options.mix);
  if (options.site_area_m2 && !(*options.site_area_m2 > 0.0)) {
    throw std::invalid_argument("The site area has to be more than nothing, not " + general(*options.site_area_m2) +
                                " m\xc2\xb2.");
  }
  if (const auto fsr = options.targets.fsr(); fsr && !(*fsr > 0.0)) {
    throw std::invalid_argument("The target FSR has to be more than nothing, not " + general(*fsr) + ".");
  }
  // Zero is accepted as a target here, unlike for the site area and the FSR.
  if (const auto units = options.targets.units(); units && *units < 0) {
    throw std::invalid_argument("The target unit count cannot be below nothing (" + std::to_string(*units) + ").");
  }

  struct Storey {
    double level_m;
    double residential_m2 = 0.0;
    double non_residential_m2 = 0.0;
  };
  // Slabs are grouped by storey name alone, so 300 m² residential and 200 m² non-residential on
  // "Level 1" make one row, even at different levels.
  std::map<std::string, Storey> by_name;
  double gba_residential = 0.0;
  double gba_non_residential = 0.0;
  for (const Floor& floor : floors) {
    auto [it, fresh] = by_name.try_emplace(floor.storey(), Storey{floor.level_m()});
    Storey& storey = it->second;
    // The storey takes the level of its lowest slab, whatever order the floors come in.
    if (!fresh) storey.level_m = std::min(storey.level_m, floor.level_m());
    if (floor.use() == Use::RESIDENTIAL) {
      storey.residential_m2 += floor.area_m2();
      gba_residential += floor.area_m2();
    } else {
      storey.non_residential_m2 += floor.area_m2();
      gba_non_residential += floor.area_m2();
    }
  }
  std::vector<StoreyRow> storeys;
  for (const auto& [name, storey] : by_name) {
    storeys.emplace_back(name, storey.level_m, storey.residential_m2, storey.non_residential_m2);
  }
  // Names are unique after the grouping, so level and then name settle the order fully.
  std::stable_sort(storeys.begin(), storeys.end(), [](const StoreyRow& a, const StoreyRow& b) {
    if (a.level_m() != b.level_m()) return a.level_m() < b.level_m();
    return a.storey() < b.storey();
  });

  const Ratios& ratios = options.ratios;
  // The factors compound: with the default ratios 1000 m² of residential GBA gives 750 m² GFA and
  // 637.5 m² NSA.
  auto areas_of = [&](Use use, double gba) {
    const double gfa = gba * ratios.gfa(use);
    return Areas(gba, gfa, gfa * ratios.nsa(use));
  };
  const Areas residential = areas_of(Use::RESIDENTIAL, gba_residential);
  const Areas non_residential = areas_of(Use::NON_RESIDENTIAL, gba_non_residential);
  // Has to come before the return, which moves the mix away. Only residential NSA yields homes.
  Homes homes = homes_for(residential.nsa_m2(), mix);
  return AreaSchedule(residential, non_residential, std::move(storeys), ratios, std::move(mix), std::move(homes),
                      options.site_area_m2, options.targets);
}

}  // namespace quembra::rules
