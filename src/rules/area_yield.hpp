// The area calculation of a massing: GBA per use from the slabs, GFA and NSA by
// the office's factors, FSR against the site, and the unit yield split into a mix.
// Every refusal is a std::invalid_argument carrying the sentence the user sees.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quembra::rules {

enum class Use { RESIDENTIAL, NON_RESIDENTIAL };
inline constexpr std::array<Use, 2> USES{Use::RESIDENTIAL, Use::NON_RESIDENTIAL};

// "residential" or "non-residential".
std::string_view use_word(Use use);

// How far the mix's shares may sum from 1.
inline constexpr double SHARE_SLACK = 0.005;

// One type of the mix: a name, its fraction of the units (0.7 for 70 %) and the
// typical NSA of one unit.
class UnitType {
 public:
  UnitType(std::string name, double share, double size_m2) : name_(std::move(name)), share_(share), size_m2_(size_m2) {}
  const std::string& name() const { return name_; }
  double share() const { return share_; }
  double size_m2() const { return size_m2_; }
  friend bool operator==(const UnitType&, const UnitType&) = default;

 private:
  std::string name_;
  double share_;
  double size_m2_;
};

// The office's mix when none is given; its average unit is 75 m².
inline const std::vector<UnitType> DEFAULT_MIX{
    {"1 Bedroom", 0.15, 55.0},
    {"2 Bedroom", 0.70, 75.0},
    {"3 Bedroom", 0.15, 95.0},
};

// The four factors, each checked on construction to be above 0 and at most 1.
class Ratios {
 public:
  explicit Ratios(double gfa_residential = 0.75, double gfa_non_residential = 0.9, double nsa_residential = 0.85,
                  double nsa_non_residential = 0.9);
  double gfa_residential() const { return gfa_residential_; }
  double gfa_non_residential() const { return gfa_non_residential_; }
  double nsa_residential() const { return nsa_residential_; }
  double nsa_non_residential() const { return nsa_non_residential_; }
  // GBA to GFA, and GFA to NSA, for a use.
  double gfa(Use use) const { return use == Use::RESIDENTIAL ? gfa_residential_ : gfa_non_residential_; }
  double nsa(Use use) const { return use == Use::RESIDENTIAL ? nsa_residential_ : nsa_non_residential_; }
  friend bool operator==(const Ratios&, const Ratios&) = default;

 private:
  double gfa_residential_;
  double gfa_non_residential_;
  double nsa_residential_;
  double nsa_non_residential_;
};

// One slab's floor: its storey's name, its use, its GBA and its level.
class Floor {
 public:
  Floor(std::string storey, Use use, double area_m2, double level_m = 0.0)
      : storey_(std::move(storey)), use_(use), area_m2_(area_m2), level_m_(level_m) {}
  const std::string& storey() const { return storey_; }
  Use use() const { return use_; }
  double area_m2() const { return area_m2_; }
  double level_m() const { return level_m_; }

 private:
  std::string storey_;
  Use use_;
  double area_m2_;
  double level_m_;
};

class Areas {
 public:
  explicit Areas(double gba_m2 = 0.0, double gfa_m2 = 0.0, double nsa_m2 = 0.0)
      : gba_m2_(gba_m2), gfa_m2_(gfa_m2), nsa_m2_(nsa_m2) {}
  double gba_m2() const { return gba_m2_; }
  double gfa_m2() const { return gfa_m2_; }
  double nsa_m2() const { return nsa_m2_; }
  friend Areas operator+(const Areas& a, const Areas& b) {
    return Areas(a.gba_m2_ + b.gba_m2_, a.gfa_m2_ + b.gfa_m2_, a.nsa_m2_ + b.nsa_m2_);
  }

 private:
  double gba_m2_;
  double gfa_m2_;
  double nsa_m2_;
};

// A storey's GBA per use.
class StoreyRow {
 public:
  StoreyRow(std::string storey, double level_m, double residential_m2, double non_residential_m2)
      : storey_(std::move(storey)),
        level_m_(level_m),
        residential_m2_(residential_m2),
        non_residential_m2_(non_residential_m2) {}
  const std::string& storey() const { return storey_; }
  double level_m() const { return level_m_; }
  double residential_m2() const { return residential_m2_; }
  double non_residential_m2() const { return non_residential_m2_; }
  double total_m2() const { return residential_m2_ + non_residential_m2_; }

 private:
  std::string storey_;
  double level_m_;
  double residential_m2_;
  double non_residential_m2_;
};

class UnitCount {
 public:
  UnitCount(UnitType unit, std::int64_t count) : unit_(std::move(unit)), count_(count) {}
  const UnitType& unit() const { return unit_; }
  std::int64_t count() const { return count_; }

 private:
  UnitType unit_;
  std::int64_t count_;
};

// The yield: the whole unit count, its split into the mix (in mix order) and the
// mix's average unit size.
class Homes {
 public:
  Homes(std::int64_t units, std::vector<UnitCount> counts, double average_m2)
      : units_(units), counts_(std::move(counts)), average_m2_(average_m2) {}
  std::int64_t units() const { return units_; }
  const std::vector<UnitCount>& counts() const { return counts_; }
  double average_m2() const { return average_m2_; }
  // A type's count over the units; 0 when there are none.
  double share(const UnitCount& count) const {
    return units_ == 0 ? 0.0 : static_cast<double>(count.count()) / static_cast<double>(units_);
  }

 private:
  std::int64_t units_;
  std::vector<UnitCount> counts_;
  double average_m2_;
};

// What the massing is measured against.
class Targets {
 public:
  explicit Targets(std::optional<double> fsr = std::nullopt, std::optional<std::int64_t> units = std::nullopt)
      : fsr_(fsr), units_(units) {}
  std::optional<double> fsr() const { return fsr_; }
  std::optional<std::int64_t> units() const { return units_; }

 private:
  std::optional<double> fsr_;
  std::optional<std::int64_t> units_;
};

// Everything the area table, the workbook and the area sheet say.
class AreaSchedule {
 public:
  AreaSchedule(Areas residential, Areas non_residential, std::vector<StoreyRow> storeys, Ratios ratios,
               std::vector<UnitType> mix, Homes homes, std::optional<double> site_area_m2, Targets targets)
      : residential_(residential),
        non_residential_(non_residential),
        storeys_(std::move(storeys)),
        ratios_(ratios),
        mix_(std::move(mix)),
        homes_(std::move(homes)),
        site_area_m2_(site_area_m2),
        targets_(targets) {}

  const Areas& residential() const { return residential_; }
  const Areas& non_residential() const { return non_residential_; }
  // GBA by storey and use, lowest first.
  const std::vector<StoreyRow>& storeys() const { return storeys_; }
  const Ratios& ratios() const { return ratios_; }
  // The validated mix: types with no share left out.
  const std::vector<UnitType>& mix() const { return mix_; }
  const Homes& homes() const { return homes_; }
  std::optional<double> site_area_m2() const { return site_area_m2_; }
  const Targets& targets() const { return targets_; }

  Areas total() const { return residential_ + non_residential_; }
  // The GFA of `areas` over the site area; absent without a site area.
  std::optional<double> fsr(const Areas& areas) const;
  // Target FSR times site area; absent unless both are known.
  std::optional<double> target_gfa_m2() const;
  // Residential GFA over the unit count; absent when there are no units.
  std::optional<double> gfa_per_unit_m2() const;

 private:
  Areas residential_;
  Areas non_residential_;
  std::vector<StoreyRow> storeys_;
  Ratios ratios_;
  std::vector<UnitType> mix_;
  Homes homes_;
  std::optional<double> site_area_m2_;
  Targets targets_;
};

// One mix type in the command line's form, such as "2 Bedroom=70,75".
UnitType parse_unit(std::string_view text);

// The same form back: "2 Bedroom=70,75".
std::string unit_text(const UnitType& unit);

// The mix without its zero-share types, or a refusal naming the fault.
std::vector<UnitType> checked_mix(std::span<const UnitType> mix);

// The yield of a residential NSA over a mix: whole units, split by largest remainder.
Homes homes_for(double residential_nsa_m2, std::span<const UnitType> mix);

struct ScheduleOptions {
  Ratios ratios{};
  std::vector<UnitType> mix = DEFAULT_MIX;
  std::optional<double> site_area_m2;
  Targets targets{};
};

// The area schedule of the floors.
AreaSchedule schedule(std::span<const Floor> floors, const ScheduleOptions& options = {});

}  // namespace quembra::rules
