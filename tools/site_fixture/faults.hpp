// Scripted faults: what a route does to a request in place of its normal answer.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace quembra::site_fixture {

// Written as JSON objects:
//   {"status": 503, "body": "empty"|"html"|"xml"}   an error status
//   {"delay": 1.5}                                  the normal answer, late
//   {"hang": true}                                  held until the client leaves or the fixture stops
//   {"error": {...}}                                200 with {"error": ...}
//   {"json": [1, 2]}                                200 with that JSON value
//   {"cut_short": {"remark": "...", "elements": 3}} 200 Overpass answer stopped early
//   {"truncate": true}                              the normal answer cut mid-transfer
//   {"reset": true}                                 the connection reset, no answer
//   {"body": "text", "content_type": "text/html"}   200 with that body
//   {"redirect": "http://..."}                      302 to that address
enum class FaultKind { status, delay, hang, error_member, json_value, cut_short, truncate, reset, body, redirect };

struct Fault {
  FaultKind kind = FaultKind::status;
  int status = 200;
  double seconds = 0.0;
  nlohmann::json value;      // error_member, json_value
  std::string text;          // body text, the remark, or the redirect target
  std::string content_type;  // body
  int elements = 0;          // cut_short
};

// Throws std::invalid_argument naming a fault it cannot read.
Fault parse_fault(const nlohmann::json& fault);

// The body and media type of an error status in the given style.
std::pair<std::string, std::string> status_body(int status, const std::string& style);

}  // namespace quembra::site_fixture
