// The window driving a real run: the built orvant as the child, the Archicad
// stand-in on the first Archicad port, Refresh, a tick, Run, and the transcript
// read back. Most tests run a wrapper that runs the self-test in archicad-run's
// place on the same port, so the window's own side (probe, job line, queue,
// transcript, stop, close) is what they try; the sheet panel's test runs the
// studies themselves.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/studies.hpp"
#include "app/window/main_window.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "sim_support.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

namespace fs = std::filesystem;
using archicad_sim::Json;

constexpr int PATIENCE_MS = 180000;  // a loaded machine; the waits end as soon as their state holds
constexpr int FIRST_PORT = 19723;

std::string text_of(const QLabel* label) { return utf8_text(label->text()); }

std::vector<std::string> lines_of(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The processes this test started that are still alive (zombies count as gone).
int live_children() {
  int count = 0;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  while (const dirent* entry = ::readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    const auto close = all.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(all.substr(close + 2));
    char state = 0;
    int parent = 0;
    rest >> state >> parent;
    if (parent == ::getpid() && state != 'Z') ++count;
  }
  ::closedir(proc);
  return count;
}

Json layers(const quembra::testing::SimProcess& sim) {
  const auto [status, body] = sim.get("/__sim/state");
  const Json state = Json::parse(body);
  Json out = Json::object();
  for (const auto& layer : state["project"]["layers"]) {
    Json kept = layer;
    kept.erase("index");
    out[layer["name"].get<std::string>()] = kept;
  }
  return out;
}

// The layers with those the run made itself left out: a stop puts the project's
// own layers back as they were, and leaves the run's own.
Json without_new_own(Json after, const Json& before) {
  for (auto it = after.begin(); it != after.end();)
    it = it.key().rfind("14 |", 0) == 0 && !before.contains(it.key()) ? after.erase(it) : std::next(it);
  return after;
}

// Every layout in the Layout Book, in its order.
void layouts_under(const Json& node, std::vector<std::string>& out) {
  if (node.value("type", "") == "LayoutItem") out.push_back(node.value("name", ""));
  if (node.contains("children"))
    for (const Json& child : node["children"]) layouts_under(child, out);
}

std::vector<std::string> layouts(const quembra::testing::SimProcess& sim) {
  const auto [status, body] = sim.get("/__sim/state");
  std::vector<std::string> out;
  layouts_under(Json::parse(body)["project"]["navigator"]["LayoutBook"], out);
  return out;
}

class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = quembra::testing::scratch_folder();
    qputenv("APPDATA", qt_path(scratch_ / "appdata").toUtf8());
    qputenv("HOME", qt_path(scratch_).toUtf8());
    lock_ = std::make_unique<quembra::testing::ArchicadPortsLock>();
    sim_ = std::make_unique<quembra::testing::SimProcess>(FIRST_PORT);
    app_ = window::testing::make_app();
  }
  void TearDown() override {
    app_.reset();
    sim_.reset();
    lock_.reset();
  }

  // The self-test on the port the window's job names.
  fs::path stand_in_for_archicad_run() const {
    const fs::path script = scratch_ / "archicad-run";
    std::ofstream(script) << "#!/bin/sh\n"
                             "port=\n"
                             "while [ $# -gt 0 ]; do [ \"$1\" = --port ] && port=$2; shift; done\n"
                             "exec '"
                          << QUEMBRA_ORVANT << "' archicad-selftest --port \"$port\"\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }

  std::unique_ptr<Window> window(bool real_child = false) const {
    WindowSettings settings = default_window_settings();
    settings.queue = QueueSettings{real_child ? fs::path(QUEMBRA_ORVANT) : stand_in_for_archicad_run(), 5.0,
                                   scratch_ / "logs"};
    return std::make_unique<Window>(std::move(settings));
  }

  // Ticks the apartments and presses Run.
  static void run_apartments(Window& window) {
    window.pages().rows().heads().find(PLANS_JOB)->second.tick->click();
    window.run_button()->click();
  }

  void delay_everything() const { sim_->post(R"({"delay": {"seconds": 30}})", "/__sim/faults"); }

  fs::path scratch_;
  std::unique_ptr<quembra::testing::ArchicadPortsLock> lock_;
  std::unique_ptr<quembra::testing::SimProcess> sim_;
  std::unique_ptr<QApplication> app_;
};

TEST_F(WindowRun, RefreshTickRunAndTheWholeStoryInTheTranscript) {
  const Json before = layers(*sim_);
  auto shown = window();
  EXPECT_EQ(text_of(shown->status()).rfind("Tapir ", 0), 0u) << text_of(shown->status());
  run_apartments(*shown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown->run_button()->isEnabled(); }, PATIENCE_MS));
  EXPECT_EQ(text_of(shown->note()), "Done.");
  ASSERT_TRUE(shown->last_log().has_value());
  const std::vector<std::string> lines = lines_of(*shown->last_log());
  std::size_t rule = 0;
  while (rule < lines.size() && lines[rule].find("solar analysis: apartments \u2500\u2500") == std::string::npos)
    ++rule;
  ASSERT_LT(rule + 2, lines.size());
  EXPECT_GE(rule, 1u);  // the head lines come first
  EXPECT_EQ(lines[rule], "\u2500\u2500 solar analysis: apartments \u2500\u2500");
  EXPECT_EQ(lines[rule + 1].rfind("orvant archicad-run --timezone Australia/Sydney --port 19723 ", 0), 0u)
      << lines[rule + 1];
  EXPECT_EQ(lines[rule + 2], "");
  ASSERT_GE(lines.size(), rule + 5);
  EXPECT_NE(lines[rule + 3], "");  // the child's own output
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "Done.");
  if (::testing::Test::HasFailure())
    for (const std::string& line : lines) std::fprintf(stderr, "| %s\n", line.c_str());
  // Every layer is as the project had it but for the run's own.
  EXPECT_EQ(without_new_own(layers(*sim_), before), before);
}

TEST_F(WindowRun, StopWhileArchicadIsSlowPutsTheLayersBack) {
  const Json before = layers(*sim_);
  auto shown = window();
  delay_everything();
  run_apartments(*shown);
  ASSERT_TRUE(shown->busy());
  ASSERT_TRUE(QTest::qWaitFor([&] { return live_children() > 1; }, PATIENCE_MS));
  shown->stop_button()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->busy(); }, PATIENCE_MS));
  const std::vector<std::string> lines = lines_of(*shown->last_log());
  const auto said = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(said("stopped."));
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("[the study stopped, exit code ", 0) == 0; }));
  sim_->post(R"({"clear": true})", "/__sim/faults");
  EXPECT_EQ(without_new_own(layers(*sim_), before), before);
  EXPECT_TRUE(QTest::qWaitFor([] { return live_children() == 1; }, PATIENCE_MS));  // the stand-in alone
}

TEST_F(WindowRun, ClosingMidRunClosesOnlyOnceTheChildHasEnded) {
  const Json before = layers(*sim_);
  auto shown = window();
  shown->show();
  delay_everything();
  run_apartments(*shown);
  ASSERT_TRUE(QTest::qWaitFor([&] { return live_children() > 1; }, PATIENCE_MS));
  EXPECT_FALSE(shown->close());
  EXPECT_TRUE(shown->isVisible());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !shown->isVisible(); }, PATIENCE_MS));
  EXPECT_EQ(live_children(), 1);  // no orvant child left, only the stand-in
  sim_->post(R"({"clear": true})", "/__sim/faults");
  EXPECT_EQ(without_new_own(layers(*sim_), before), before);
}

TEST_F(WindowRun, TheSheetPanelPlansTheLayoutsTheRunMakes) {
  // The runs export to the temporary folder, which is the stand-in's sandbox here.
  struct Temporary {
    QByteArray was = qgetenv("TMPDIR");
    ~Temporary() { was.isNull() ? void(qunsetenv("TMPDIR")) : void(qputenv("TMPDIR", was)); }
  } const restored;
  qputenv("TMPDIR", qt_path(sim_->sandbox()).toUtf8());
  for (const std::string_view job : {PLANS_JOB, COMMUNAL_JOB}) {
    auto shown = window(true);
    shown->pages().rows().heads().find(job)->second.tick->click();
    std::vector<Sheet> paper;
    for (const Sheet& sheet : shown->planned())
      if (sheet.paper() && sheet.job() == job) paper.push_back(sheet);
    const std::vector<std::string> before = layouts(*sim_);
    shown->run_button()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown->run_button()->isEnabled(); }, PATIENCE_MS)) << job;
    std::vector<std::string> made;
    for (const std::string& name : layouts(*sim_))
      if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
    std::string planned_kinds;
    for (const Sheet& sheet : paper) planned_kinds += sheet.number() + " " + sheet.kind() + " " + sheet.time() + "; ";
    EXPECT_EQ(paper.size(), made.size()) << job << "\nplanned: " << planned_kinds
                                         << "\nmade: " << ::testing::PrintToString(made);
    // Each storey's hourly sheets are the layouts named for that storey.
    for (const Sheet& sheet : paper) {
      if (sheet.storey().empty()) continue;
      const auto named = [&](const std::string& name) {
        return name.find(" " + sheet.storey() + " ") != std::string::npos;
      };
      const auto planned_there = std::count_if(paper.begin(), paper.end(),
                                               [&](const Sheet& s) { return s.storey() == sheet.storey(); });
      EXPECT_EQ(std::count_if(made.begin(), made.end(), named), planned_there) << sheet.storey();
    }
    if (::testing::Test::HasFailure() && shown->last_log())
      for (const std::string& line : lines_of(*shown->last_log())) std::fprintf(stderr, "| %s\n", line.c_str());
  }
}

}  // namespace
}  // namespace quembra::app::window
