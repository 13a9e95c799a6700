// The shadow-plans command: its signature and its body.

#include <string>

#include "archicad/naming.hpp"
#include "cli/commands/interim.hpp"
#include "cli/commands/table.hpp"
#include "cli/frame.hpp"
#include "cli/option_groups.hpp"

namespace quembra::cli::commands {

namespace {

// Describes a set of shadow plans, one for each pairing of a day with an hour, together with the
// view settings to pin and the sheets to fill. The body settles the prefix, reads the instants and
// then ends in not_built. This constant is the default scale denominator: at 1000, a shadow 50 m
// long is drawn 50 mm long.
constexpr double PLAN_SCALE = 1000.0;

CommandSpec signature() {
  // The number of plans is the product of two lists: winter,summer with hours 9,12,15 asks for 2 x
  // 3 = 6. --layer-combination is spelled out here instead of using the shared helper, because it
  // has its own default and decides what casts and catches shadows. A background pen of 0 means
  // none, which differs from leaving the option out.
  return command(
      "shadow-plans", "Shadow plans as 3D Documents, one per instant, with sheets.", {},
      {
          port(),
          timeout(),
          timezone_sydney(),
          year("The year of the days."),
          text("--shadow-date", DEFAULT_SHADOW_DATES,
               "The days drawn, comma separated, each winter, equinox, summer or MM-DD."),
          text("--shadow-hour", DEFAULT_SHADOW_HOURS,
               "The whole hours drawn on each day, comma separated."),
          text("--layer-combination", SHADOW_COMBINATION,
               "What the plans show, and so what casts and catches the shadows; the ground must be "
               "in it."),
          text("--label", "",
               "A name for this set, carried in its documents' and sheets' names, so two sets stand "
               "side by side."),
          text_none("--renovation-filter",
                    "The GUID of the renovation filter to pin; none takes the one most of the "
                    "project's views carry."),
          text_none("--model-view-options", "The model view options to pin, by name."),
          text_none("--pen-set", "The pen set to pin, by name."),
          text_none("--override", "The graphic override combination to pin."),
          text_none("--shadow-fill",
                    "The fill type of the shadows, by name; blank keeps the project's."),
          whole_none("--shadow-pen", "The pen of the shadow fill."),
          whole_none("--shadow-background-pen", "The shadow fill's background pen; 0 is none."),
          pair("--shadow-contours", "--no-shadow-contours", false, "Outline each shadow."),
          real("--scale", PLAN_SCALE, "Scale denominator of the plans' views, and so of the drawings."),
          pair("--layout", "--no-layout", true, "Place the plans on layouts."),
          sheets("two"),
          master_layout(),
          text_none("--subset", "The Layout Book subset the sheets go into."),
          title_block(),
          layer_prefix("15 |"),
      });
}

void body(const ParsedCommand& parsed) {
  opening(parsed, archicad::SHADOW_PREFIX);
  // The result is not kept. The call comes before not_built so that days or hours it rejects are
  // reported first.
  shadow_instants(parsed);
  not_built(parsed);
}

}  // namespace

Command shadow_plans_command() { return {signature(), body}; }

}  // namespace quembra::cli::commands
