/*
 * Turns one scripted JSON object into a Fault and supplies the body that goes with an error
 * status. The member that is present decides the kind, and only the fields of that kind are
 * filled, so a reader of a Fault has to look at its kind first.
 */
#include "faults.hpp"

#include <fmt/format.h>

#include <stdexcept>

namespace quembra::site_fixture {

// The first member found in the order below wins. "status" has to be tested before "body", because
// a status fault may carry a "body" member as well.
Fault parse_fault(const nlohmann::json& fault) {
  const auto refuse = [&] { return std::invalid_argument("site fixture: cannot read the fault " + fault.dump()); };
  if (!fault.is_object() || fault.size() == 0) throw refuse();
  Fault out;
  try {
    if (fault.contains("status")) {
      out.kind = FaultKind::status;
      out.status = fault.at("status").get<int>();
      // Holds the name of a style here, not the body itself; status_body turns it into one later.
      out.text = fault.value("body", std::string{"empty"});
      if (out.text != "empty" && out.text != "html" && out.text != "xml") throw refuse();
    } else if (fault.contains("delay")) {
      out.kind = FaultKind::delay;
      out.seconds = fault.at("delay").get<double>();
    } else if (fault.contains("hang")) {
      // Presence alone decides for hang, truncate and reset; their value is not read.
      out.kind = FaultKind::hang;
    } else if (fault.contains("error")) {
      out.kind = FaultKind::error_member;
      out.value = fault.at("error");
    } else if (fault.contains("json")) {
      out.kind = FaultKind::json_value;
      out.value = fault.at("json");
    } else if (fault.contains("cut_short")) {
      out.kind = FaultKind::cut_short;
      const auto& cut = fault.at("cut_short");
      out.text = cut.value("remark",
                           std::string{"runtime error: Query timed out in \"query\" at line 3 after 25 seconds."});
      out.elements = cut.value("elements", 0);
    } else if (fault.contains("truncate")) {
      out.kind = FaultKind::truncate;
    } else if (fault.contains("reset")) {
      out.kind = FaultKind::reset;
    } else if (fault.contains("body")) {
      out.kind = FaultKind::body;
      out.text = fault.at("body").get<std::string>();
      out.content_type = fault.value("content_type", std::string{"text/plain"});
    } else if (fault.contains("redirect")) {
      out.kind = FaultKind::redirect;
      out.status = 302;
      out.text = fault.at("redirect").get<std::string>();
    } else {
      throw refuse();
    }
  } catch (const nlohmann::json::exception&) {
    // A member of the wrong type, such as {"delay": "long"}, ends up here, so callers have one
    // exception type to handle. The refusals thrown inside the try are not JSON exceptions and
    // pass by this handler.
    throw refuse();
  }
  return out;
}

// A style other than "html" or "xml" gives an empty body.
std::pair<std::string, std::string> status_body(int status, const std::string& style) {
  if (style == "html")
    return {
        fmt::format(
            "<html><head><title>{0}</title></head><body><h1>Error {0}</h1><p>The server is busy.</p></body></html>\n",
            status),
        "text/html"};
  if (style == "xml")
    return {fmt::format(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<error><code>{}</code><message>busy</message></error>\n",
                status),
            "application/xml"};
  return {"", "text/plain"};
}

}  // namespace quembra::site_fixture
