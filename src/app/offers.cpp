/*
 * Turns the settings and one project read into new settings plus the lists, hints, lines and
 * status to show. offer() puts a copy of the settings into an Offering and runs its steps on it
 * one after another; take() moves the result out at the end. The order matters, because later
 * steps read fields that earlier ones have settled: zone names depend on the zone layers, and the
 * skin layers on the cleaned layer lists. When the add-on is missing or the project cannot be
 * reached, offer() returns before any step, with the settings as they came.
 */
#include "app/offers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "app/jobs.hpp"
#include "app/name_rules.hpp"
#include "cli/naming.hpp"
#include "core/text.hpp"
#include "ingest/names.hpp"

namespace quembra::app {

namespace {

using Names = std::vector<std::string>;

constexpr std::string_view STOREY_LINE =
    "Storeys read from the project: {}, {} to {}. Pick the band to measure -- everything outside it is dropped, "
    "which is how parked hotlink masters are kept out of the result.";

// Names are compared in normalised form, so a difference in case or spacing does not make a layer
// count as missing.
bool same_name(std::string_view a, std::string_view b) {
  return ingest::normalise_name(a) == ingest::normalise_name(b);
}

bool contains_folded(std::string_view text, std::string_view fragment) {
  return ingest::case_fold(text).find(ingest::case_fold(fragment)) != std::string::npos;
}

// Works on its own copy of the settings inside out_, but holds the project by reference, so the
// ProjectOptions must outlive it. take() moves out_ away and has to be the last call.
class Offering {
 public:
  Offering(const Settings& settings, const ProjectOptions& project) : project_(project) { out_.settings = settings; }

  Offered take() { return std::move(out_); }
  Offered& out() { return out_; }
  std::string text(std::string_view key) const { return out_.settings.text(key); }

  // The field's list becomes `values`; a current text among them stands, else
  // the first value holding a fragment, else the first value.
  void fill(std::string_view key, Names values, std::span<const std::string> prefer) {
    out_.choices[std::string(key)] = values;
    // With nothing to offer, the current text is kept rather than wiped.
    if (values.empty()) return;
    const std::string current = text(key);
    if (std::find(values.begin(), values.end(), current) != values.end()) return;
    // Fragments go outside and values inside, so an earlier fragment wins wherever its value
    // stands: with "IFC ARCH" before "IFC", the list "IFC Export", "IFC ARCH" gives the second
    // entry.
    for (const std::string& fragment : prefer) {
      for (const std::string& value : values) {
        if (contains_folded(value, fragment)) {
          out_.settings.set(key, value);
          return;
        }
      }
    }
    out_.settings.set(key, values.front());
  }

  void fill(std::string_view key, Names values, std::initializer_list<std::string_view> prefer) {
    const Names fragments(prefer.begin(), prefer.end());
    fill(key, std::move(values), fragments);
  }

  void only_what_this_project_has() {
    if (project_.layers().empty()) return;  // a layer read that failed says nothing about the names
    Names lost_in_all;
    for (std::string_view key : {"subject_layers", "require_layers", "context_layers", "hide_layers"}) {
      const Names wanted = listed(text(key));
      auto [kept, lost] = as_the_project_spells_them(wanted, project_.layers());
      // Rewritten only when a name was lost or is spelled differently in the project; otherwise
      // the field's text stays exactly as it was entered.
      if (!lost.empty() || !spelled_alike(wanted, kept)) out_.settings.set(key, core::join(kept, ", "));
      lost_in_all.insert(lost_in_all.end(), lost.begin(), lost.end());
    }
    if (!lost_in_all.empty()) out_.lines.push_back("Not layers in this project, so left out: " + some(lost_in_all));
  }

  // Dwelling and open space names may be filled in from the Zones found. Communal names are only
  // checked against their layer and hinted at, so an empty field stays empty.
  void zone_names() {
    zone_names_for("apartment_layer", "apartment_names", &ZoneKind::dwelling, "dwellings");
    zone_names_for("balcony_layer", "balcony_names", &ZoneKind::open_space, "open space");
    const std::string layer = text("communal_layer");
    const std::vector<ZoneKind> kinds = kinds_on(layer);
    if (kinds.empty()) {
      out_.hints["communal_names"] = "No Zones read on that layer.";
      return;
    }
    only_on_this_layer("communal_names", layer, kinds);
    out_.hints["communal_names"] = "carries " + some(described(kinds)) +
                                   " \xE2\x80\x94 name the ones that are communal";
  }

  // Leaves out the combinations that start with the prefix and a space, then settles the field.
  // Unlike fill() on a list with an empty entry, an empty text does not count as a choice here:
  // the fragments are searched first, and the field stays empty only when none of them matches.
  void plan_combination(std::string_view prefix) {
    Names values{""};
    const std::string own = std::string(prefix) + " ";
    for (const std::string& name : project_.combinations())
      if (!name.starts_with(own)) values.push_back(name);
    out_.choices["plan_combination"] = values;
    const std::string current = text("plan_combination");
    if (!current.empty() && std::find(values.begin(), values.end(), current) != values.end()) return;
    for (std::string_view fragment : {"PLAN", "GA ", "GENERAL ARRANGEMENT"}) {
      for (const std::string& value : values) {
        if (!value.empty() && contains_folded(value, fragment)) {
          out_.settings.set("plan_combination", value);
          return;
        }
      }
    }
    out_.settings.set("plan_combination", "");
  }

  // Offers the storeys to three fields without changing what they hold; a text the project lacks
  // is not replaced here.
  void height_cut() {
    const Names names = project_.storey_names();
    for (std::string_view key : {"storey_from", "storey_to", "shadow_storey"}) out_.choices[std::string(key)] = names;
    if (names.empty()) return;
    out_.lines.push_back(
        fmt::format(fmt::runtime(STOREY_LINE), names.size(), core::quoted(names.front()), core::quoted(names.back())));
  }

  void skin() {
    // Only a blank field is filled, so a list already chosen stands. As unknown layers are dropped
    // earlier, a field that lost all its names is blank by now and is filled afresh.
    if (!core::trimmed(text("subject_layers")).empty()) return;
    Names skin;
    for (const std::string& layer : project_.layers()) {
      // This search is case-sensitive, unlike the fragments in fill(): "Floor." finds "Floor.Slab"
      // but not "floor.slab".
      if (std::any_of(SKIN_WORDS.begin(), SKIN_WORDS.end(),
                      [&](std::string_view word) { return layer.find(word) != std::string::npos; }))
        skin.push_back(layer);
    }
    out_.settings.set("subject_layers", core::join(skin, ", "));
  }

  // The layers carrying Zones, then every other layer, each group in the probe's order.
  Names zone_layer_choices() const {
    // Layers with Zones come first because fill() falls back to the first value, which is then a
    // layer with Zones whenever there is one.
    Names choices = project_.zone_layers();
    for (const std::string& layer : project_.layers()) {
      if (std::none_of(choices.begin(), choices.end(), [&](const std::string& c) { return same_name(c, layer); }))
        choices.push_back(layer);
    }
    return choices;
  }

  std::vector<ZoneKind> kinds_on(std::string_view layer) const {
    std::vector<ZoneKind> kinds;
    for (const ZoneKind& kind : project_.zone_kinds())
      if (same_name(kind.layer(), layer)) kinds.push_back(kind);
    return kinds;
  }

  Names open_space_layers() const {
    Names layers;
    for (const ZoneKind& kind : project_.zone_kinds())
      if (kind.open_space()) layers.push_back(kind.layer());
    return layers;
  }

 private:
  // True when each kept name occurs letter for letter in the wanted list. Wanted "zone.unit" kept
  // as "Zone.Unit" gives false, which makes the caller store the project's spelling.
  static bool spelled_alike(const Names& wanted, const Names& kept) {
    return std::all_of(kept.begin(), kept.end(), [&](const std::string& name) {
      return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    });
  }

  static Names described(const std::vector<ZoneKind>& kinds) {
    Names texts;
    for (const ZoneKind& kind : kinds) texts.push_back(kind.described());
    return texts;
  }

  static Names labels(const std::vector<ZoneKind>& kinds) {
    Names texts;
    for (const ZoneKind& kind : kinds) texts.push_back(kind.label());
    return texts;
  }

  // Drops the names that are no Zone label on this layer and says so in a line. Callers make sure
  // `kinds` is not empty, since otherwise each name would count as lost.
  void only_on_this_layer(std::string_view names_key, std::string_view layer, const std::vector<ZoneKind>& kinds) {
    const Names wanted = listed(text(names_key));
    auto [kept, lost] = as_the_project_spells_them(wanted, labels(kinds));
    if (!lost.empty() || !spelled_alike(wanted, kept)) out_.settings.set(names_key, core::join(kept, ", "));
    if (!lost.empty()) out_.lines.push_back(fmt::format("Not Zones on {}, so left out: {}", layer, some(lost)));
  }

  // Settles one names field for the layer chosen in another; `fits` is the ZoneKind test that
  // picks the names to suggest.
  void zone_names_for(std::string_view layer_key, std::string_view names_key, bool (ZoneKind::*fits)() const,
                      std::string_view word) {
    const std::string layer = text(layer_key);
    const std::vector<ZoneKind> kinds = kinds_on(layer);
    if (kinds.empty()) {
      // A layer that read as empty is a failure to read, not a statement that the names are wrong.
      out_.hints[std::string(names_key)] = fmt::format("No Zones read on that layer, so nothing is taken as {}.", word);
      return;
    }
    only_on_this_layer(names_key, layer, kinds);
    std::vector<ZoneKind> fitting;
    for (const ZoneKind& kind : kinds)
      if ((kind.*fits)()) fitting.push_back(kind);
    // Must follow the check above: after a change of layer the old names are dropped first, and if
    // none is left the field takes the labels that fit the new layer. Names that survive are not
    // added to.
    if (listed(text(names_key)).empty()) out_.settings.set(names_key, core::join(labels(fitting), ", "));
    std::string hint = "carries " + some(described(kinds));
    if (!fitting.empty()) hint += fmt::format(" \xE2\x80\x94 taken as {}: {}", word, some(labels(fitting)));
    out_.hints[std::string(names_key)] = hint;
  }

  const ProjectOptions& project_;
  Offered out_;
};

// Puts "" first, so that choosing nothing is a valid value: fill() lets an empty text stand, and a
// name the project lacks falls back to empty when no fragment matches.
Names with_empty_entry(const Names& names) {
  Names values{""};
  values.insert(values.end(), names.begin(), names.end());
  return values;
}

}  // namespace

std::vector<std::string> picker_entries(std::span<const archicad::Instance> running) {
  Names entries;
  for (const archicad::Instance& instance : running)
    entries.push_back(fmt::format("{}  \xC2\xB7  port {}", instance.project(), instance.port()));
  return entries;
}

Refreshed refreshed(std::span<const archicad::Instance> running, std::optional<int> picked) {
  if (running.empty()) return {{}, std::nullopt, {std::string(NO_ARCHICAD), Connection::disconnected, false}};
  // Starts from the first instance and changes only if the picked port is still running: with
  // 19723 and 19725 running, a pick of 19725 stays, while 19724 gives 19723.
  std::optional<int> port = running.front().port();
  for (const archicad::Instance& instance : running)
    if (picked && instance.port() == *picked) port = picked;
  return {picker_entries(running), port, {std::string(READING), Connection::connected, false}};
}

std::string solar_prefix(const Settings& settings) {
  const std::string prefix = core::trimmed(settings.text("layer_prefix"));
  return prefix.empty() ? std::string(cli::DEFAULT_PREFIX) : prefix;
}

// Keeps the order of `wanted`, and the first match in `offered` gives the spelling. Wanted
// "zone.unit" and "Old" against "Zone.Unit" gives {"Zone.Unit"} and {"Old"}.
std::pair<Names, Names> as_the_project_spells_them(std::span<const std::string> wanted,
                                                   std::span<const std::string> offered) {
  Names kept, lost;
  for (const std::string& name : wanted) {
    const auto found = std::find_if(offered.begin(), offered.end(),
                                    [&](const std::string& o) { return same_name(o, name); });
    if (found != offered.end()) {
      kept.push_back(*found);
    } else {
      lost.push_back(name);
    }
  }
  return {kept, lost};
}

// Runs the zone name step alone, so choices and status in the result stay at their defaults and
// say nothing about the project.
Offered offer_zone_names(const Settings& settings, const ProjectOptions& project) {
  Offering offering(settings, project);
  offering.zone_names();
  return offering.take();
}

Offered offer(const Settings& settings, const ProjectOptions& project, std::string_view prefix) {
  Offering offering(settings, project);
  Offered& out = offering.out();
  // Only a missing add-on turns Run off; a project that could not be read raises the alarm below
  // but leaves it on.
  out.run_enabled = !project.tapir_missing();
  if (project.tapir_missing()) {
    out.status = {std::string(ADD_ON_MISSING_STATUS), Connection::disconnected, true};
    return offering.take();
  }
  if (!project.reachable()) {
    const std::string problems = core::join(project.problems(), "; ");
    out.status = {problems.empty() ? "could not read the project" : problems, Connection::disconnected, true};
    return offering.take();
  }
  std::string status = fmt::format(
      "Tapir {} \xC2\xB7 {} layers \xC2\xB7 {} carry zones \xC2\xB7 {} masters \xC2\xB7 {} subsets", project.tapir(),
      project.layers().size(), project.zone_layers().size(), project.masters().size(), project.subsets().size());
  // A question that failed is said where the reading is reported.
  if (!project.problems().empty()) status += "; " + core::join(project.problems(), "; ");
  out.status = {status, Connection::connected, false};

  // Comes first, so that the later steps see layer lists holding only names the project has.
  offering.only_what_this_project_has();
  const Names zone_layers = offering.zone_layer_choices();
  offering.fill("apartment_layer", zone_layers, {"Zone.Unit", "Zone."});
  // Read after apartment_layer is settled, so a balcony layer that is not in the list goes to one
  // whose name holds the apartment layer's.
  Names balcony_prefer{offering.text("apartment_layer")};
  for (const std::string& layer : offering.open_space_layers()) balcony_prefer.push_back(layer);
  offering.fill("balcony_layer", zone_layers, balcony_prefer);
  offering.fill("communal_layer", zone_layers, {"Zone.", "Calc."});
  // Needs all three zone layers settled; run earlier, it would check the names against a layer
  // about to be replaced.
  offering.zone_names();
  offering.fill("master_layout", project.masters(), {"VERTICAL - No Scale", "VERTICAL NO SCALE", "No Scale", "A1"});
  offering.fill("layer_combination", project.combinations(), {"IFC ARCH", "IFC"});
  offering.plan_combination(prefix);
  offering.fill("shadow_subset", project.subsets(), {"SHADOW"});
  offering.fill("adg_subset", project.subsets(), {"ADG"});
  offering.fill("eye_pen_set", with_empty_entry(project.pen_sets()), {});
  // The added empty entry means fill() would not see an empty list, and would clear the chosen
  // override when none were read; skipping the call keeps it.
  if (!project.overrides().empty()) offering.fill("eye_override", with_empty_entry(project.overrides()), {"Sun Eye"});
  offering.fill("eye_base_combination", project.combinations(), {"Shadow Diagram", "Shadow"});
  offering.fill("shadow_plan_combination", project.combinations(), {"Shadow Diagram", "Shadow"});
  offering.fill("shadow_plan_pen_set", with_empty_entry(project.pen_sets()), {});
  offering.fill("shadow_study_subset", project.subsets(), {"SHADOW"});
  offering.skin();
  offering.height_cut();
  return offering.take();
}

}  // namespace quembra::app
