// The window whole, offscreen: opening on a study, the tab marks and counts, the
// project read into the picker and status line, the preset dialogs, and runs
// that keep draining under a modal dialog and hold the window open until the
// child is done.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app/preferences.hpp"
#include "app/window/info_band.hpp"
#include "app/window/main_window.hpp"
#include "app/window/pages/pages.hpp"
#include "app/window/dock.hpp"
#include "app/window/palette_window.hpp"
#include "app/window/qt_text.hpp"
#include "app/window/resources.hpp"
#include "app/window/theme.hpp"
#include "app/studies.hpp"
#include "cli/parser.hpp"
#include "cli/registry.hpp"
#include "window_fixture.hpp"

namespace quembra::app::window {
namespace {

namespace fs = std::filesystem;
using testing::make_app;

constexpr int PATIENCE_MS = 120000;  // generous: the suite runs in parallel on a loaded machine

std::string text_of(const QLabel* label) { return utf8_text(label->text()); }
std::string text_of(const QAbstractButton* button) { return utf8_text(button->text()); }
// The style name is kept in a dynamic property; a widget without one gives an empty string.
std::string look_of(const QWidget* widget) { return widget->property("look").toString().toStdString(); }

// The status line test expects the Tapir version given here, so the two have to change together.
ProjectOptions sample_project() {
  ProjectOptions::Members members;
  members.project = "Sample";
  members.layers = {"01 | Walls", "Zones"};
  members.tapir = "1.2.3";
  members.latitude = -33.87;
  members.longitude = 151.21;
  return ProjectOptions(std::move(members));
}

// Gives each test its own scratch folder and its own QApplication. Tests hold their windows in the
// test body, so these are destroyed before TearDown drops the application, as Qt requires of
// widgets.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the random number keeps
    // apart the tests within one process.
    scratch_ = fs::temp_directory_path() /
               ("quembra-window-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(scratch_ / "appdata");
    fs::create_directories(scratch_ / "presets");
    // Both variables are pointed into the scratch folder before the application is made, so code
    // that finds its settings through them does not read or overwrite those of the person running
    // the tests.
    qputenv("APPDATA", qt_path(scratch_ / "appdata").toUtf8());
    qputenv("HOME", qt_path(scratch_).toUtf8());
    app_ = make_app();
  }
  void TearDown() override {
    app_.reset();
    // The error code overload does not throw on a file system error, so a folder that cannot be
    // removed does not fail the test.
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // A window over a stand-in Archicad on port 19999, running `program` for its studies.
  WindowSettings stand_in(fs::path program = "/bin/false", bool found = true) const {
    WindowSettings settings;
    settings.queue = QueueSettings{std::move(program), 5.0, scratch_ / "logs"};
    // found is captured by value because the callback is called after this function has returned,
    // when a reference to the parameter would dangle.
    settings.running = [found] {
      return found ? std::vector<archicad::Instance>{archicad::Instance(19999, "Sample")}
                   : std::vector<archicad::Instance>{};
    };
    // The port is ignored: whichever instance is picked, the same sample project is read.
    settings.read = [](int) { return sample_project(); };
    settings.presets = scratch_ / "presets";
    return settings;
  }

  // A child that says its first word, then waits for the stop file or a release file.
  fs::path held_child() const {
    const fs::path script = scratch_ / "child.sh";
    // $1 is the first argument the child gets, the command name, so a yield run prints "child says
    // yield", the line the tests wait for. The loop looks for both files every 0.05 s. If both
    // exist the stop file wins and the exit code is 1; with the release file alone the child
    // prints "finished" and exits 0.
    std::ofstream(script) << "#!/bin/sh\n"
                             "echo \"child says $1\"\n"
                             "while [ ! -f \"$ORVANT_STOP_FILE\" ] && [ ! -f '"
                          << release().string()
                          << "' ]; do sleep 0.05; done\n"
                             "if [ -f \"$ORVANT_STOP_FILE\" ]; then echo stopped.; exit 1; fi\n"
                             "echo finished\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }
  fs::path release() const { return scratch_ / "release"; }
  // Creating the file is the signal; the child tests that it exists and does not read what is in
  // it.
  void let_go() const { std::ofstream(release()) << "go"; }

  fs::path scratch_;
  std::unique_ptr<QApplication> app_;
};

TEST_F(WindowTest, AskForTicksTheStudyItNamesAndOpensItsPage) {
  Window window(stand_in());
  // The blanks and capitals are deliberate: the name has to match study_shadow_plans in spite of
  // them.
  EXPECT_TRUE(window.ask_for(" Shadow Plans "));
  EXPECT_TRUE(window.settings().ticked("study_shadow_plans"));
  EXPECT_EQ(window.open_section(), "Shadow diagram");
  EXPECT_EQ(text_of(window.tab("Shadow diagram")), "Shadow diagram \u2022");
  for (const char* word : {"yield", ""}) {
    // The whole settings are copied and compared, so a refused word that had changed some
    // unrelated field would be caught too.
    const Settings before = window.settings();
    EXPECT_FALSE(window.ask_for(word)) << word;
    EXPECT_EQ(window.settings(), before) << word;
  }
}

TEST_F(WindowTest, TabsMarkTheOpenAndTheQueuedPages) {
  Window window(stand_in());
  // Two studies are queued at once and a tab still gets a single bullet. The looks are read after
  // sync, which brings the tabs in line with the settings just put.
  window.pages().put(Settings().set("study_plans", true).set("study_communal", true));
  window.sync();
  // Open and queued are independent, which makes four looks. General is open with nothing queued
  // and Solar analysis is queued but not open; after the switch below, Solar analysis is both and
  // General neither. The bullet follows the queue, not the open page.
  EXPECT_EQ(look_of(window.tab("General")), "TabOpen.TButton");
  EXPECT_EQ(look_of(window.tab("Solar analysis")), "TabQueued.TButton");
  EXPECT_EQ(text_of(window.tab("Solar analysis")), "Solar analysis \u2022");
  EXPECT_EQ(text_of(window.tab("Yield")), "Yield");
  window.show_section("Solar analysis");
  EXPECT_EQ(look_of(window.tab("Solar analysis")), "TabOpenQueued.TButton");
  EXPECT_EQ(look_of(window.tab("General")), "Tab.TButton");
}

TEST_F(WindowTest, CountsSaySheetsAndModelsOrOff) {
  Window window(stand_in());
  window.pages().put(Settings()
                         .set("study_site", true)
                         .set("site_context", false)
                         .set("site_site", false)
                         .set("site_summary", false)
                         .set("site_model", true)
                         .set("site_future", true)
                         .set("study_yield", true)
                         .set("study_shadows", true)
                         .set("study_facade", false));
  window.sync();
  const auto count = [&](std::string_view job) {
    return text_of(window.pages().rows().heads().find(job)->second.count);
  };
  // The three site sheets are switched off and the model and future ticks are on, hence 0 sheets
  // and 2 models. The study itself stays ticked, so the count does not read "off" as it does for
  // the facade.
  EXPECT_EQ(count(SITE_JOB), "0 sheets, 2 models");
  EXPECT_EQ(count(YIELD_JOB), "1 sheet");
  EXPECT_EQ(count(SHADOW_JOB), "2 sheets");
  EXPECT_EQ(count(FACADE_JOB), "off");
  // Names two keys only, and the count below still treats the study as on with its sheets off, so
  // put leaves the fields it is not given as they were. With no models left, that half of the text
  // disappears while "0 sheets" remains.
  window.pages().put(Settings().set("site_model", false).set("site_future", false));
  window.sync();
  EXPECT_EQ(count(SITE_JOB), "0 sheets");
}

TEST_F(WindowTest, OpeningAPageByTitle) {
  Window window(stand_in());
  window.show_section("Sun views");
  EXPECT_EQ(window.open_section(), "Sun views");
  window.show_section("Solar tools");  // a page of an older layout
  EXPECT_EQ(window.open_section(), "Sun views");
  window.show_section("");
  EXPECT_EQ(window.open_section(), "General");
  // Brings the band back from whatever control it was explaining to the text of the open page,
  // here General.
  window.band()->rest();
  EXPECT_EQ(utf8_text(window.band()->shown_title()), "General");
  EXPECT_EQ(utf8_text(window.band()->shown_detail()),
            "Point at anything, or tab to it, for what it is and what happens when it is wrong.");
}

TEST_F(WindowTest, TheProjectReadFillsThePickerAndTheStatusLine) {
  Window window(stand_in());
  // Fatal on failure, since the next line reads item 0.
  ASSERT_EQ(window.picker()->count(), 1);
  EXPECT_EQ(utf8_text(window.picker()->itemText(0)), "Sample  \u00b7  port 19999");
  // rfind with position 0 can match at the very start only, so this is a "starts with" test and
  // the rest of the line is left free.
  EXPECT_EQ(text_of(window.status()).rfind("Tapir 1.2.3", 0), 0u) << text_of(window.status());
  EXPECT_TRUE(window.run_button()->isEnabled());

  // A second window whose search finds no instance. start must then explain itself in the note,
  // even though a study is ticked.
  Window alone(stand_in("/bin/false", false));
  EXPECT_EQ(text_of(alone.status()), "no Archicad answering. Open a project, then Refresh.");
  alone.pages().put(Settings().set("study_yield", true));
  alone.start();
  EXPECT_EQ(text_of(alone.note()), "No Archicad to run against. Open a project, then Refresh.");
}

TEST_F(WindowTest, ReferenceImageOpensOnePalette) {
  Window window(stand_in());
  window.reference();
  Palette* first = open_palette();
  ASSERT_NE(first, nullptr);
  // Asking again has to bring back the palette already open, which is why the pointers are
  // compared and not just checked for null.
  window.reference();
  EXPECT_EQ(open_palette(), first);
  first->close();
  // A deletion that close has posted would otherwise wait for an event loop this test does not
  // run, and the palette could live on into TearDown.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(WindowTest, TheMinimumAndOpeningSizes) {
  Window window(stand_in());
  EXPECT_EQ(window.minimumSize(), QSize(880, 620));
  EXPECT_GE(window.fold_below(), 960);
  // The fold leaves room for the strip at its widest: every tab open and queued.
  const int plain = window.tab_strip()->sizeHint().width();
  // Puts each tab into its widest form, bold look and bullet included, which cannot occur in
  // ordinary use because one page is open at a time.
  for (const std::string_view title : PAGES) {
    restyle(*window.tab(title), "TabOpenQueued.TButton");
    window.tab(title)->setText(qt_text(std::string{title} + " \u2022"));
  }
  const int widest = window.tab_strip()->sizeHint().width();
  EXPECT_GT(widest, plain);
  // The strip needs its widest width plus 337, one more than the dock width checked below, and the
  // result does not drop under 960. A strip of 700 would give 1037; one of 600 would give 937, so
  // 960 would hold.
  EXPECT_EQ(window.fold_below(), std::max(960, widest + 337));
  EXPECT_EQ(window.dock()->width(), 336);
  EXPECT_TRUE(window.log_link()->isHidden());
  // With the Ignored policy the layout disregards the label's size hint, so a long note cannot
  // push the window wider.
  EXPECT_EQ(window.note()->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
}

TEST_F(WindowTest, TheSavePresetDialogOffersPresetsInThePresetsFolder) {
  Window window(stand_in());
  // An ASSERT inside the lambda leaves the lambda and not the test, so this flag is what proves
  // that the inspection reached its end.
  bool inspected = false;
  // Queued before the dialog opens, because save_preset_dialog blocks. The timer fires inside the
  // dialog's own loop, when the dialog is the active modal widget.
  QTimer::singleShot(0, &window, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(utf8_text(dialog->windowTitle()), "Save these settings as a preset");
    EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(utf8_text(dialog->defaultSuffix()), "json");
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Quembra preset (*.json)", "Any file (*.*)"}));
    EXPECT_EQ(fs::path(utf8_text(dialog->directory().absolutePath())), scratch_ / "presets");
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_EQ(fs::path(utf8_text(dialog->selectedFiles().front())).filename(), "Quembra preset.json");
    inspected = true;
    dialog->reject();
  });
  window.save_preset_dialog();
  EXPECT_TRUE(inspected);
  EXPECT_TRUE(fs::is_empty(scratch_ / "presets"));  // cancelled: nothing written
}

TEST_F(WindowTest, PresetsRoundTripThroughTheWindow) {
  Window window(stand_in());
  window.pages().put(Settings().set("layer_prefix", "77 |").set("study_yield", true));
  window.show_section("Yield");
  const auto written = window.save_preset(scratch_ / "presets" / "office.json");
  ASSERT_TRUE(written.has_value());
  // Clears the page between saving and loading. The checks that follow show the values are gone,
  // so what appears after load_preset can only have come from the file.
  window.forget();
  EXPECT_NE(window.settings().text("layer_prefix"), "77 |");
  EXPECT_FALSE(window.settings().ticked("study_yield"));
  // A preset is not the saved settings: office.json has just been written, yet forget reports that
  // there was nothing saved to remove.
  EXPECT_EQ(text_of(window.note()), "There were no saved settings. The page is back to its defaults.");
  ASSERT_TRUE(window.load_preset(*written));
  EXPECT_EQ(window.settings().text("layer_prefix"), "77 |");
  EXPECT_TRUE(window.settings().ticked("study_yield"));
  EXPECT_EQ(window.open_section(), "Yield");
  // A load that fails returns false and names the file in the note. The reason after the colon is
  // not pinned down.
  EXPECT_FALSE(window.load_preset(scratch_ / "presets" / "missing.json"));
  EXPECT_EQ(text_of(window.note()).rfind("Could not load missing.json: ", 0), 0u) << text_of(window.note());
}

TEST_F(WindowTest, TheDrainKeepsRunningUnderAModalDialog) {
  Window window(stand_in(held_child()));
  window.pages().put(Settings().set("study_yield", true));
  window.start();
  ASSERT_TRUE(window.busy());
  // Run, Refresh and the picker are all locked while a child runs, so neither a second run nor a
  // change of project can start under it.
  EXPECT_FALSE(window.run_button()->isEnabled());
  EXPECT_FALSE(window.refresh_button()->isEnabled());
  EXPECT_FALSE(window.picker()->isEnabled());
  bool seen_under_dialog = false;
  // load_preset_dialog blocks below, so this runs inside the dialog's loop. If the window's
  // reading of the child stopped under a modal dialog, the waits here would run out and the flag
  // would stay false.
  QTimer::singleShot(0, &window, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    // The child's line arrives while the dialog's own loop runs.
    seen_under_dialog = QTest::qWaitFor([&] { return text_of(window.note()) == "child says yield"; }, PATIENCE_MS);
    // The child is released only after its first line has been seen, so it was certainly still
    // running while the dialog was up.
    let_go();
    seen_under_dialog = seen_under_dialog && QTest::qWaitFor([&] { return !window.busy(); }, PATIENCE_MS);
    static_cast<QDialog*>(dialog)->reject();
  });
  window.load_preset_dialog();
  EXPECT_TRUE(seen_under_dialog);
  EXPECT_EQ(text_of(window.note()), "Done.");
  EXPECT_TRUE(window.run_button()->isEnabled());
  EXPECT_TRUE(window.refresh_button()->isEnabled());
  EXPECT_FALSE(window.log_link()->isHidden());
}

// Run pressed from the keyboard: the focus goes to Stop and back to Run at the
// end, and the bar, the band and the card keep their places when the log link shows.
TEST_F(WindowTest, TheRunMovesNeitherTheFocusNorTheBar) {
  Window window(stand_in(held_child()));
  window.pages().put(Settings().set("study_yield", true));
  window.show();
  // hasFocus is true only in the active window, so being shown is not enough for the focus checks
  // below.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  window.run_button()->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.run_button()->hasFocus(); }, PATIENCE_MS));
  QApplication::processEvents();
  // The four rectangles are each relative to the widget's own parent. They are taken before and
  // after the run and compared by index, so the order given here is also the "place" number in a
  // failure message.
  const auto places = [&] {
    return std::vector<QRect>{window.band()->geometry(), window.run_button()->geometry(),
                              window.note()->parentWidget()->geometry(), window.pages().page("General")->geometry()};
  };
  const std::vector<QRect> before = places();
  // Space presses the focused button, so the run starts the way it does for someone working from
  // the keyboard and not through a direct call to start.
  QTest::keyClick(window.run_button(), Qt::Key_Space);
  ASSERT_TRUE(window.busy());
  // Run is disabled during a run, and Qt moves the focus along when a focused widget is disabled.
  // Unless Stop is given it on purpose, it can land on some other control.
  EXPECT_TRUE(window.stop_button()->hasFocus())
      << "the focus is on "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_of(window.note()) == "child says yield"; }, PATIENCE_MS));
  let_go();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }, PATIENCE_MS));
  // Fatal, because with the link still hidden the comparison of places would pass without having
  // tested anything.
  ASSERT_FALSE(window.log_link()->isHidden());
  QApplication::processEvents();
  EXPECT_TRUE(window.run_button()->hasFocus());
  const std::vector<QRect> after = places();
  for (std::size_t k = 0; k < before.size(); ++k)
    EXPECT_EQ(after[k], before[k]) << "place " << k << " moved when the log link showed";
}

TEST_F(WindowTest, StopEndsTheRunWithTheChildsLastWords) {
  Window window(stand_in(held_child()));
  window.pages().put(Settings().set("study_yield", true));
  window.start();
  // Waits for the child's first line so that the stop reaches a script that is already running and
  // able to answer it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_of(window.note()) == "child says yield"; }, PATIENCE_MS));
  // The child is asked to stop, not killed: it prints "stopped." only when it finds the stop file,
  // so that word in the log shows that it ended by itself.
  window.stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }, PATIENCE_MS));
  ASSERT_TRUE(window.last_log().has_value());
  std::ifstream log(*window.last_log());
  const std::string transcript{std::istreambuf_iterator<char>(log), {}};
  EXPECT_NE(transcript.find("stopped."), std::string::npos);
  // This line is not printed by the child script, so it shows that the runner adds the exit code
  // to the log.
  EXPECT_NE(transcript.find("[the study stopped, exit code 1]"), std::string::npos);
}

// A field holding what looks like an option reaches the child as that field's
// value: the argv each job's child got, read by the program's own parser.
TEST_F(WindowTest, OptionLikeFieldsReachTheChildAsValues) {
  const fs::path said = scratch_ / "argv.txt";
  const fs::path child = scratch_ / "argv.sh";
  // Each child appends its arguments one to a line and then "==", so several runs share one file.
  // printf with a fixed format is used because echo may take a word such as -n for an option of
  // its own.
  std::ofstream(child) << "#!/bin/sh\n"
                          "{ for word in \"$@\"; do printf '%s\\n' \"$word\"; done; echo '=='; } >> '"
                       << said.string() << "'\n";
  ::chmod(child.c_str(), 0755);
  Window window(stand_in(child));
  window.pages().put(Settings()
                         .set("study_shadow_plans", true)
                         .set("shadow_plan_label", "--help")
                         .set("study_site", true)
                         .set("site_address", "--keep-location")
                         .set("site_location", true)
                         .set("site_out", "$(touch owned)"));
  window.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.busy(); }, PATIENCE_MS));
  EXPECT_EQ(text_of(window.note()), "Done.");

  // Starts with one empty list, and each "==" opens the next. Two runs therefore leave three
  // lists, the last of them empty, which pop_back removes.
  std::vector<std::vector<std::string>> argvs(1);
  std::ifstream in(said);
  for (std::string line; std::getline(in, line);) {
    if (line == "==") argvs.emplace_back();
    else argvs.back().push_back(line);
  }
  argvs.pop_back();
  // Fatal, because argvs[1] is read further down and the expected table has two rows.
  ASSERT_EQ(argvs.size(), 2u);
  struct Expected {
    const char* command;
    const char* name;
    const char* value;
  };
  // Matched by index, so the rows stand in the order in which the jobs ran: shadow plans before
  // site.
  const Expected expected[] = {{"shadow-plans", "--label", "--help"}, {"site", "ADDRESS", "--keep-location"}};
  for (std::size_t k = 0; k < argvs.size(); ++k) {
    const std::vector<std::string>& argv = argvs[k];
    ASSERT_FALSE(argv.empty());
    EXPECT_EQ(argv.front(), expected[k].command);
    const cli::ParsedCommand parsed = cli::parse_command(cli::find_command(argv.front())->spec,
                                                         {argv.begin() + 1, argv.end()});
    // Passed on as a bare word, the label "--help" would be parsed as a request for help and the
    // study would not run.
    EXPECT_FALSE(parsed.help_requested()) << expected[k].command;
    EXPECT_EQ(parsed.text(expected[k].name), expected[k].value) << expected[k].command;
  }
  const cli::ParsedCommand site = cli::parse_command(cli::find_command("site")->spec,
                                                     {argvs[1].begin() + 1, argvs[1].end()});
  // No location choice may come out of the parse: the address "--keep-location" has to stay the
  // text of ADDRESS.
  EXPECT_EQ(site.choice("--set-location"), std::nullopt);
  EXPECT_EQ(site.text("--out"), "$(touch owned)");  // a shell word stays literal
  // Had a shell expanded the value, touch would have left a file called "owned" in its working
  // directory. Both the scratch folder and the test's own directory are checked.
  EXPECT_FALSE(fs::exists(scratch_ / "owned"));
  EXPECT_FALSE(fs::exists("owned"));
}

TEST_F(WindowTest, ClosingMidRunWaitsForTheChild) {
  auto window = std::make_unique<Window>(stand_in(held_child()));
  window->show();
  window->pages().put(Settings().set("study_yield", true));
  window->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text_of(window->note()) == "child says yield"; }, PATIENCE_MS));
  // let_go is not called in this test, so the child can end only through the stop file. The
  // refused close must therefore also ask the run to stop, and the window must close by itself
  // afterwards without a second call.
  EXPECT_FALSE(window->close());  // refused: the study still holds the project
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->run_button()->isEnabled());
  EXPECT_FALSE(window->refresh_button()->isEnabled());
  EXPECT_NE(text_of(window->note()).find("closes once"), std::string::npos);
  // The child sees the stop file, says so and ends; then the window closes.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, PATIENCE_MS));
  EXPECT_FALSE(window->busy());
}

}  // namespace
}  // namespace quembra::app::window
