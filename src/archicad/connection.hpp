// The one door to a running Archicad: Archicad's own commands, Tapir's and the
// Quembra add-on's, both error levels checked, Tapir's namespace settled once,
// the add-on version asked once, and the database last made current remembered.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archicad/errors.hpp"
#include "archicad/http_transport.hpp"
#include "archicad/transport.hpp"

namespace quembra::archicad {

inline constexpr int PORT_FIRST = 19723;
inline constexpr int PORT_LAST = 19742;
inline constexpr double SCAN_TIMEOUT_SECONDS = 0.4;
inline constexpr const char* TAPIR_NAMESPACE = "QuembraTapir";
inline constexpr const char* STANDALONE_TAPIR_NAMESPACE = "TapirCommand";
inline constexpr const char* QUEMBRA_NAMESPACE = "Quembra";
inline constexpr int NOT_REGISTERED_CODE = 4010;
inline constexpr int BUSY_STATUS_CODE = 4001;
inline const std::vector<int> MINIMUM_TAPIR_VERSION = {1, 5, 1};
inline constexpr const char* VERIFIED_AGAINST_TAPIR_VERSION = "1.5.8";
inline constexpr const char* INSTALL_QUEMBRA =
    "Install the current Quembra add-on (QuembraAddOn_AC26_Win.apx), which has Tapir's commands built in.";

std::vector<int> port_range();

class Instance {
 public:
  // `unanswered_s`: the wait in seconds after which the project question went
  // unanswered (0 when it was answered), so the line says why no name is shown.
  explicit Instance(int port, std::string project = {}, double unanswered_s = 0.0)
      : port_(port), project_(std::move(project)), unanswered_s_(unanswered_s) {}
  int port() const { return port_; }
  const std::string& project() const { return project_; }
  std::string describe() const;
  bool operator==(const Instance&) const = default;

 private:
  int port_;
  std::string project_;
  double unanswered_s_;
};

class Database {
 public:
  Database(std::string guid, std::string window_type) : guid_(std::move(guid)), window_type_(std::move(window_type)) {}
  const std::string& guid() const { return guid_; }
  const std::string& window_type() const { return window_type_; }
  bool is_model() const { return window_type_ == "FloorPlan"; }

 private:
  std::string guid_;
  std::string window_type_;
};

class ArchicadConnection {
 public:
  explicit ArchicadConnection(std::shared_ptr<Transport> transport = std::make_shared<HttpTransport>());

  Json run_official(const std::string& command, const Json& parameters = Json::object());
  Json run_tapir(const std::string& command, const Json& parameters = Json::object());
  Json run_quembra(const std::string& command, const Json& parameters = Json::object());

  const std::optional<std::string>& tapir_namespace() const { return namespace_; }
  const std::optional<Database>& database() const { return database_; }
  void note_model_database(const std::string& guid = "") { database_ = Database(guid, "FloorPlan"); }
  // The layout seen in front as the current database, as a person's click
  // leaves it: ChangeWindow moves the database, not the window, so it stays in
  // front until a worksheet is brought over it.
  const std::optional<std::string>& front_layout() const { return front_layout_; }
  void note_front_layout(std::optional<std::string> name) { front_layout_ = std::move(name); }

  std::string tapir_version();
  std::string require_tapir();
  std::string require_tapir_at_least(const std::vector<int>& minimum, const std::string& because);
  bool has_tapir_at_least(const std::vector<int>& minimum);
  std::string describe();

  Transport& transport() { return *transport_; }

 private:
  Json run_add_on(const std::string& ns, const std::string& command, const Json& parameters,
                  const std::string& missing);
  std::shared_ptr<Transport> transport_;
  std::optional<std::string> version_;
  std::optional<std::string> namespace_;
  std::optional<Database> database_;
  std::optional<std::string> front_layout_;
};

// The version's first three dotted parts; throws TapirUnavailableError when one is not an integer.
std::vector<int> parse_version(const std::string& version);

// An add-on that lacks a command: code 4010, no add-on response, or the text "not have the registered".
bool lacks_command(const ArchicadError& error);

// The add-on itself answered the command with an error: the request arrived and
// was refused, so nothing of it was made. A time-out, a broken connection or
// Archicad's own refusal (busy) says nothing of what was made.
bool refused_by_add_on(const ArchicadError& error);

// Every answering Archicad on the ports, in port order, with its project's name.
std::vector<Instance> find_instances(const std::string& host = DEFAULT_HOST,
                                     const std::vector<int>& ports = port_range(),
                                     double timeout_seconds = SCAN_TIMEOUT_SECONDS);

// Advice after a failed connection on `port_tried`, or empty text.
std::string where_archicad_actually_is(int port_tried, const std::string& host = DEFAULT_HOST,
                                       const std::vector<int>& ports = port_range());

// How ports are scanned; a test puts an in-process transport here.
using TransportMaker = std::shared_ptr<Transport> (*)(const std::string& host, int port, double timeout_seconds);
std::vector<Instance> find_instances_with(TransportMaker make, const std::string& host, const std::vector<int>& ports,
                                          double timeout_seconds);

}  // namespace quembra::archicad
