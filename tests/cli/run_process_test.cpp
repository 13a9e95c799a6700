// info and run as processes: the console contract line by line, the result files
// byte for byte (the generation time masked), day-tagged names and the exit codes
// of every failure a run can meet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/resource.h>
#include <thread>

#include "child_process.hpp"
#include "../pipeline/run_fixture.hpp"

namespace quembra::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// GOLDEN and EXAMPLE are built from SOURCE. Constants of one file are initialised in the order
// they are written, so SOURCE has to stay first.
const std::filesystem::path SOURCE = QUEMBRA_SOURCE_DIR;
const std::filesystem::path GOLDEN = SOURCE / "tests" / "cli" / "golden";
const std::string EXAMPLE = (SOURCE / "examples" / "apartments.ifc").string();

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Masks only times in whole seconds with the offset +00:00. A time written in another form stays
// in the text and makes the golden comparison fail.
std::string masked_time(const std::string& text) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00)");
  return std::regex_replace(text, stamp, "<generated_at>");
}

// The optional quotes let one pattern match the JSON form, with quoted key and value, and the bare
// form in the CSV header. Only the stamp itself is kept, so the lists from both files can be
// compared directly.
std::vector<std::string> generated_stamps(const std::string& text) {
  static const std::regex stamp(R"(generated_at"?: "?(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00))");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), stamp); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

// Set QUEMBRA_UPDATE_GOLDEN=1 to rewrite a golden file from what the run gave.
void expect_golden(const std::string& actual, const std::string& name) {
  // The temporary stream closes at the end of this statement, so the comparison below already
  // reads the new content. An update run therefore passes whatever the program printed, and the
  // changed file itself has to be looked at. Binary mode keeps the CSV's line ends as they are.
  if (std::getenv("QUEMBRA_UPDATE_GOLDEN") != nullptr) std::ofstream(GOLDEN / name, std::ios::binary) << actual;
  EXPECT_EQ(actual, file_text(GOLDEN / name)) << name;
}

class RunProcess : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test and has set current_test_info() by then, so the
  // scratch folder bears the name of the running test. scratch_ is ready before the body runs,
  // which model() needs for its path.
  RunProcess() : scratch_(::testing::UnitTest::GetInstance()->current_test_info()->name()) { write_two_flats(model()); }
  std::filesystem::path model() const { return scratch_ / "two_flats.qmb"; }
  const Scratch scratch_;
};

// At a console with no display and no marker, a command name is still the command line.
TEST_F(RunProcess, ACommandNameRunsWithoutMarkerOrDisplay) {
  const Finished run = run_orvant({"run", model().string(), "-z", "Australia/Sydney"},
                                  {{"ORVANT_RUN_CLI", std::nullopt},
                                   {"DISPLAY", std::nullopt},
                                   {"WAYLAND_DISPLAY", std::nullopt},
                                   {"QT_QPA_PLATFORM", std::nullopt}});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(RunProcess, ConsoleAndFilesOfATwoFlatRun) {
  // The test does not create this folder, so the run has to make it for its own files.
  const auto out = scratch_ / "out";
  const Finished run = run_orvant({"run", model().string(), "-z", "Australia/Sydney", "--csv",
                                   (out / "results.csv").string(), "--json", (out / "results.json").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The scratch path is not part of the contract and depends on the machine, so a fixed mark takes
  // its place before the comparison.
  expect_golden(replaced(run.out, scratch_.folder().string(), "<scratch>"), "two_flats.out");
  const std::string csv = file_text(out / "results.csv");
  const std::string json = file_text(out / "results.json");
  expect_golden(masked_time(csv), "two_flats.csv");
  expect_golden(masked_time(json), "two_flats.json");
  // One header serves both files.
  const auto in_csv = generated_stamps(csv);
  const auto in_json = generated_stamps(json);
  // One stamp is required first, because two empty lists would be equal as well.
  ASSERT_EQ(in_csv.size(), 1u);
  EXPECT_EQ(in_csv, in_json);
}

TEST_F(RunProcess, ApartmentLinesKeepLongNamesWholeAndMarkMissingOpenSpace) {
  const Finished run = run_orvant({"run", model().string(), "-z", "Australia/Sydney"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("\n  A01                      living   360.0 min | open space   360.0 min | PASS\n"));
  // A name wider than its column is not cut; it pushes its own figures to the right. The dashes
  // mark a flat without open space, which is not the same as open space with 0.0 min of sun.
  EXPECT_THAT(run.out,
              HasSubstr(std::string("\n  ") + LONG_NAME + " living     0.0 min | open space      -- min | fail\n"));
  // Without files asked for, no "wrote" lines.
  EXPECT_THAT(run.out, Not(HasSubstr("wrote")));
}

TEST_F(RunProcess, AnotherDayTagsTheFileNamesAndSaysSo) {
  const auto out = scratch_ / "out";
  // The ruleset's own day is 21 June, so summer departs from it and the tag goes before the
  // extension: results.csv becomes "results 21 Dec.csv". The JSON name already carries the tag and
  // does not get it twice.
  const Finished summer = run_orvant({"run", model().string(), "-z", "Australia/Sydney", "--date", "summer", "--csv",
                                      (out / "results.csv").string(), "--json", (out / "r 21 Dec.json").string()});
  ASSERT_EQ(summer.code, 0) << summer.err;
  EXPECT_THAT(summer.out,
              HasSubstr("\n\n  assessed on Summer solstice, 21 December; nsw_adg itself says Winter solstice, 21 June. "
                        "These figures are not that ruleset's criterion, and every name this run makes says "
                        "'21 Dec'.\n"));
  EXPECT_THAT(summer.out, HasSubstr("  37 sun positions on 2024-12-21\n"));
  EXPECT_TRUE(std::filesystem::exists(out / "results 21 Dec.csv"));
  EXPECT_TRUE(std::filesystem::exists(out / "r 21 Dec.json"));
  // Figures for another day must not stand under the plain name, where they would pass for the
  // ruleset's own.
  EXPECT_FALSE(std::filesystem::exists(out / "results.csv"));
  EXPECT_THAT(file_text(out / "results 21 Dec.csv"), HasSubstr("# ruleset.assessment_date: 12-21\r\n"));

  // winter is the day the ruleset uses anyway, so naming it outright brings neither the notice nor
  // a tag.
  const Finished winter = run_orvant(
      {"run", model().string(), "-z", "Australia/Sydney", "--date", "winter", "--csv", (out / "winter.csv").string()});
  ASSERT_EQ(winter.code, 0) << winter.err;
  EXPECT_THAT(winter.out, Not(HasSubstr("assessed on")));
  EXPECT_TRUE(std::filesystem::exists(out / "winter.csv"));
}

// One way to make a run fail, with the exit code and a part of the error text to expect.
struct Failure {
  const char* what;
  std::vector<std::string> extra;
  int code;
  // Borrowed, not owned: the text has to outlive the case, which matters where it comes from
  // c_str() of a local string.
  const char* message;
};

// A run of the model with the failure's options, checked for its code and message.
Finished failed_run(const std::filesystem::path& model, const Failure& failure) {
  // The common words go first, so that an option in extra can override them: the unknown time zone
  // case gives -z a second time, and the later value counts.
  std::vector<std::string> arguments{"run", model.string(), "-z", "Australia/Sydney"};
  arguments.insert(arguments.end(), failure.extra.begin(), failure.extra.end());
  Finished run = run_orvant(arguments);
  // The ASSERT macros work only in functions that return void, and the remaining cases should run
  // anyway, so a mismatch is noted and the result still handed back.
  EXPECT_EQ(run.code, failure.code) << failure.what;
  EXPECT_THAT(run.err, HasSubstr(failure.message)) << failure.what;
  return run;
}

TEST_F(RunProcess, FailuresEndWithTheirCodeAndPrefix) {
  // All cases end with code 2 except the unknown time zone, which ends with 1. 1e-300 is above 0
  // and still refused twice: as a grid because it rounds to 0 mm, as a radius because it is below
  // the 0.2 m grid step.
  const Failure cases[] = {
      {"unknown ruleset", {"--ruleset", "no_such_rules"}, 2, "Ruleset error: "},
      {"unknown area", {"--area", "mars"}, 2, "Ruleset error: "},
      {"layer filter matching nothing",
       {"--apartment-zone-layer", "Nope"},
       2,
       "Scene setting error: apartment zone layers ['Nope'] matched nothing"},
      {"unknown time zone", {"-z", "Mars/Olympus_Mons"}, 1, "Mars/Olympus_Mons"},
      {"no day", {"--date", "someday"}, 2, "Invalid value for '--date'"},
      {"grid of no spacing", {"--grid", "0"}, 2, "Invalid value for '--grid': takes a spacing in metres above 0"},
      {"grid rounding to 0 mm",
       {"--grid", "1e-300"},
       2,
       "Invalid value for '--grid': takes a spacing of at least 1 mm"},
      {"negative radius", {"--context-radius", "-1"}, 2, "Invalid value for '--context-radius': takes a distance"},
      {"negative zero radius", {"--context-radius", "-0"}, 2, "Invalid value for '--context-radius': takes a distance"},
      {"no radius",
       {"--context-radius", "0"},
       2,
       "Invalid value for '--context-radius': takes a distance in metres of at least the grid spacing (0.2 m), got 0"},
      {"a radius below a grid step",
       {"--context-radius", "1e-300"},
       2,
       "Invalid value for '--context-radius': takes a distance in metres of at least the grid spacing (0.2 m), got "
       "1e-300"},
      {"offset beyond the model", {"--offset", "1e308"}, 2, "Scene setting error: --offset 1e+308 m is more than 100"},
      {"band above nothing", {"--exclude-above", "-1e308"}, 2, "Scene setting error: The model holds no zones"},
      {"empty living-room name", {"--living-room", ""}, 2, "Invalid value for '--living-room': takes a zone name"},
      {"empty balcony prefix", {"--balcony", " "}, 2, "Invalid value for '--balcony': takes an element-name prefix"},
      {"year beyond the algorithm",
       {"--year", "20240"},
       2,
       "Invalid value for '--year': 20240 is outside 1901 to 2099"},
      {"empty date", {"--date", ""}, 2, "Invalid value for '--date': A day is one of"},
      {"empty csv", {"--csv", ""}, 2, "Invalid value for '--csv': takes a file path and got an empty text"},
      {"empty json", {"--json", ""}, 2, "Invalid value for '--json': takes a file path and got an empty text"},
  };
  // The sun positions line is missing from the output, so none of these runs got as far as
  // casting. Lines printed before it are allowed.
  for (const Failure& failure : cases)
    EXPECT_THAT(failed_run(model(), failure).out, Not(HasSubstr("sun positions"))) << failure.what;
}

TEST_F(RunProcess, AnOutputNamingAnInputIsRefusedAndTheInputKept) {
  const std::string before = file_text(model());
  const auto rules = scratch_ / "rules.yaml";
  std::filesystem::copy_file(SOURCE / "src" / "rules" / "rulesets" / "nsw_adg.yaml", rules);
  // The folder must exist, or a path that goes through sub and back with ".." would not reach the
  // model.
  std::filesystem::create_directories(scratch_ / "sub");
  std::filesystem::create_symlink(model(), scratch_ / "link.csv");
  const std::string through_dots = (scratch_ / "sub" / ".." / model().filename()).string();
  const std::string out = (scratch_ / "out.csv").string();
  // An output is matched by the file it leads to and not by its spelling, so ".." and a symbolic
  // link are both seen through. In the last case neither output exists yet, and the refusal names
  // --json.
  const Failure cases[] = {
      {"csv is the model", {"--csv", model().string()}, 2, "Invalid value for '--csv': "},
      {"json is the model by ..", {"--json", through_dots}, 2, "Invalid value for '--json': "},
      {"csv is a link to the model", {"--csv", (scratch_ / "link.csv").string()}, 2, "is the model file"},
      {"json is the ruleset", {"--ruleset", rules.string(), "--json", rules.string()}, 2, "is the ruleset file"},
      {"both outputs one file", {"--csv", out, "--json", out}, 2, "Invalid value for '--json': '"},
  };
  // Refused before anything is read: no banner, no numbers.
  for (const Failure& failure : cases) EXPECT_EQ(failed_run(model(), failure).out, "") << failure.what;
  EXPECT_EQ(file_text(model()), before);
  // The refused output was not even created as an empty file.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The day tag is added before the check: an output that becomes an input or
// another output once tagged is refused naming both paths, and nothing is cast.
TEST_F(RunProcess, AnOutputThatTheDayTagLandsOnAnInputOrAnotherIsRefused) {
  // The tag for summer is " 21 Dec", so the output m.qmb would be written as "m 21 Dec.qmb", which
  // is this model.
  const auto tagged_model = scratch_ / "m 21 Dec.qmb";
  std::filesystem::copy_file(model(), tagged_model);
  const std::string before = file_text(tagged_model);
  const std::string plain = (scratch_ / "m.qmb").string(), tagged = tagged_model.string();
  // m.x turns into "m 21 Dec.x" when tagged, the very name that --json gives and that is not
  // tagged again.
  const std::string csv = (scratch_ / "m.x").string(), json = (scratch_ / "m 21 Dec.x").string();
  const std::string onto_model = "Invalid value for '--csv': '" + plain + "' (written as '" + tagged +
                                 "') is the model file '" + tagged + "' of this run";
  const std::string onto_json = "Invalid value for '--json': '" + json + "' is also the file of --csv '" + csv +
                                "' (written as '" + json + "')";
  // The cases borrow the two messages through c_str(), so both strings have to stay alive until
  // the loop is done.
  const Failure cases[] = {
      {"csv tagged onto the model", {"--date", "summer", "--csv", plain}, 2, onto_model.c_str()},
      {"csv tagged onto the json", {"--date", "summer", "--csv", csv, "--json", json}, 2, onto_json.c_str()},
  };
  for (const Failure& failure : cases) {
    const Finished run = failed_run(tagged_model, failure);
    EXPECT_THAT(run.out, Not(HasSubstr("sun positions"))) << failure.what;
  }
  EXPECT_EQ(file_text(tagged_model), before);
  EXPECT_FALSE(std::filesystem::exists(json));
}

// The radius thins the context and never the building: at 5 m only the
// neighbour 18 m north goes (its 12 triangles), at 40 m it stays and A101 keeps
// the shade it casts.
TEST(ExampleRun, AContextRadiusLeavesOutOnlyTheContext) {
  // The neighbour shows in both figures: with it the count is 1056 instead of 1044, and A101 drops
  // from 360.0 to 143.0 minutes, 217 less. A radius that thinned the building too would lower the
  // count further.
  const struct {
    const char* radius;
    const char* occluders;
    const char* a101;
  } cases[] = {
      {"5", "  occluders 1044 triangles |", "  A101                     living   360.0 min"},
      {"40", "  occluders 1056 triangles |", "  A101                     living   143.0 min"},
  };
  for (const auto& c : cases) {
    const Finished run = run_orvant({"run", EXAMPLE, "-z", "Australia/Sydney", "--context-radius", c.radius});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr(c.occluders)) << c.radius;
    EXPECT_THAT(run.out, HasSubstr(c.a101)) << c.radius;
  }
}

// The file-size limit of the test process, which a child inherits.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can raise
  // the soft one again without special rights.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  // A copy would put the saved limit back a second time, whenever its own life ended.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
};

TEST_F(RunProcess, AWriteCutShortFailsAndLeavesTheOldFile) {
  const auto out = scratch_ / "out";
  std::filesystem::create_directories(out);
  // An older result is put in place first, to show that a failed write leaves it whole and does
  // not truncate it.
  std::ofstream(out / "results.csv", std::ios::binary) << "the old results";
  Finished run;
  {
    // The limit holds for this test process as well, so the block contains nothing but the child's
    // run and lifts the limit before the checks. The CSV needs more than 1024 bytes, so its write
    // is cut short.
    const FileSizeLimit limit(1024);
    run = run_orvant({"run", model().string(), "-z", "Australia/Sydney", "--csv", (out / "results.csv").string(),
                      "--json", (out / "results.json").string()});
  }
  EXPECT_EQ(run.code, 1) << run.err;
  // By default, writing past the limit ends a process with the signal SIGXFSZ. Signal 0 with exit
  // code 1 shows that the program outlived it and reported the failed write itself.
  EXPECT_EQ(run.signal, 0);
  EXPECT_THAT(run.err, HasSubstr("cannot write '" + (out / "results.csv").string() + "': File too large"));
  EXPECT_EQ(file_text(out / "results.csv"), "the old results");
  // The old CSV must be the only entry left: no partial or temporary file, and no JSON from a run
  // that failed.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(out)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"results.csv"});
}

TEST_F(RunProcess, AMissingModelFileEndsWithCodeOneAfterTheBanner) {
  for (const char* command : {"run", "info"}) {
    const Finished run = run_orvant({command, (scratch_ / "absent.ifc").string(), "-z", "Australia/Sydney"});
    EXPECT_EQ(run.code, 1) << command;
    // The banner is already out when the model turns out to be missing, unlike a refused output
    // path, which leaves the output empty.
    EXPECT_THAT(run.out, StartsWith(BANNER_LINE)) << command;
    EXPECT_THAT(run.err, HasSubstr("absent.ifc")) << command;
  }
}

TEST_F(RunProcess, AModelWithoutNorthIsAGeoreferencingError) {
  const auto unplaced = scratch_ / "no_north.ifc";
  // The example is edited as text: the context's last reference, #5, becomes $, which in a STEP
  // file marks a value not given, and so TrueNorth is gone. If the example no longer holds this
  // exact text, nothing is replaced, the model keeps its north and the expected code 2 does not
  // come.
  std::ofstream(unplaced, std::ios::binary) << replaced(file_text(EXAMPLE), "1.E-05,#4,#5)", "1.E-05,#4,$)");
  for (const char* command : {"run", "info"}) {
    const Finished run = run_orvant({command, unplaced.string(), "-z", "Australia/Sydney"});
    EXPECT_EQ(run.code, 2) << command;
    EXPECT_THAT(run.err, StartsWith("Georeferencing error: No TrueNorth on any IfcGeometricRepresentationContext."))
        << command;
  }
}

// A latitude off the earth is read in one place, so info refuses it as run does.
TEST_F(RunProcess, ASiteOffTheEarthIsAGeoreferencingErrorForInfoAndRun) {
  std::string bytes = file_text(model());
  const double latitude = 1e308;
  // Overwrites the number in place, so the length and all other bytes of the model stay as they
  // were. 1e308 is a finite number, so it is the range from -90 to 90 that refuses it.
  std::memcpy(bytes.data() + 12, &latitude, sizeof latitude);  // the header's latitude
  const auto off = scratch_ / "off.qmb";
  std::ofstream(off, std::ios::binary) << bytes;
  for (const char* command : {"run", "info"}) {
    const Finished run = run_orvant({command, off.string(), "-z", "Australia/Sydney"});
    EXPECT_EQ(run.code, 2) << command;
    EXPECT_THAT(run.err, StartsWith("Georeferencing error: " + off.string() +
                                    " places its site at latitude 1e+308, outside [-90, 90]."))
        << command << run.err;
  }
}

TEST_F(RunProcess, InfoDescribesTheModelWithOrWithoutAZone) {
  // info does not need a time zone. Without one it prints signed degrees and says that the zone is
  // not supplied; with one, -33.900000 becomes 33.900000S.
  const Finished plain = run_orvant({"info", model().string()});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_THAT(plain.out, HasSubstr("\n\ntwo_flats.qmb [QUEMBRA] unit scale 1 -> m, site elevation 0.000 m\n"
                                   "  lat -33.900000 lon 151.100000 true north bearing of model +Y 0.000 deg "
                                   "(timezone not yet supplied)\n  IfcSlab 1, IfcSpace 2, IfcWall 2, IfcWindow 2\n"));
  const Finished zoned = run_orvant({"info", model().string(), "-z", "Australia/Sydney"});
  EXPECT_THAT(zoned.out, HasSubstr("\n  lat 33.900000S lon 151.100000E tz Australia/Sydney"));
  // Even with a zone info only describes the model and goes through no sun positions.
  EXPECT_THAT(zoned.out, Not(HasSubstr("sun positions")));
}

TEST_F(RunProcess, AStopFileMidRunEndsItWithCodeOne) {
  const auto stop = scratch_ / "stop";
  // A fine grid keeps the example casting for several seconds.
  HeldChild child{{"run", EXAMPLE, "-z", "Australia/Sydney", "--grid", "0.01"}, {{"ORVANT_STOP_FILE", stop.string()}}};
  // Waiting for output makes sure that the stop file meets a run in progress and not one still
  // starting.
  ASSERT_TRUE(eventually([&] { return child.wrote_output(); }));  // the banner: the run has begun
  std::ofstream(stop) << "stop";
  const Finished run = child.finish();
  EXPECT_EQ(run.code, 1);
  EXPECT_THAT(run.err, HasSubstr("aborted"));
  // This rules out both verdicts, since DOES NOT COMPLY contains the same word: a run cut short
  // must not judge the building.
  EXPECT_THAT(run.out, Not(HasSubstr("COMPLY")));
}

TEST(ExampleRun, MixOfPassAndFailWithHandCheckableFigures) {
  const Scratch scratch("example");
  // Apart from the time zone and the output files no option is given, so a changed default, such
  // as the grid or the ruleset, can move the figures below.
  const Finished run = run_orvant({"run", EXAMPLE, "-z", "Australia/Sydney", "--csv",
                                   (scratch / "results.csv").string(), "--json", (scratch / "results.json").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // Top floor, north over its own balcony, nothing in the way: the whole window.
  EXPECT_THAT(run.out, HasSubstr("\n  A302                     living   360.0 min | open space   360.0 min | PASS\n"));
  // South-facing flats never see the June sun.
  for (const char* flat : {"A104", "A204", "A304"})
    EXPECT_THAT(run.out, HasSubstr(std::string("\n  ") + flat + "                     living     0.0 min"));
  // Half of the twelve flats pass, which gives the 50.0%. A302 above is one of the six.
  EXPECT_THAT(run.out, HasSubstr("DOES NOT COMPLY: 6/12 apartments (50.0%)"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "results.csv"));
  EXPECT_TRUE(std::filesystem::exists(scratch / "results.json"));
}

// The environment variable wins even if its folder does not exist, then comes the folder set at
// build time if it is there. The last path is returned unchecked, so the caller has to test for
// the file it wants.
std::filesystem::path samples_folder() {
  if (const char* env = std::getenv("QUEMBRA_SAMPLES")) return env;
  if (std::filesystem::exists(QUEMBRA_SAMPLES_DIR)) return QUEMBRA_SAMPLES_DIR;
  return "/work/shared/samples";
}

TEST(SampleRun, FzkHausWithItsGermanLivingRoom) {
  const auto model = samples_folder() / "ifc" / "AC20-FZK-Haus.ifc";
  // A machine without the sample skips this test and does not fail it.
  if (!std::filesystem::exists(model)) GTEST_SKIP() << "sample model not found at " << model;
  const Scratch scratch("fzk");
  const Finished run = run_orvant({"run", model.string(), "-z", "Europe/Berlin", "--living-room", "Wohnen", "--csv",
                                   (scratch / "fzk.csv").string(), "--json", (scratch / "fzk.json").string()});
  ASSERT_EQ(run.code, 0) << run.err;
  // No date is given, so the ruleset's own 21 June is used for this model as well.
  EXPECT_THAT(run.out, HasSubstr("sun positions on 2024-06-21"));
  // The line break in front ties the column names to the start of a line below the header. For
  // both files only the layout is checked, not the figures.
  EXPECT_THAT(file_text(scratch / "fzk.csv"), HasSubstr("\r\napartment_id,apartment_name,"));
  EXPECT_THAT(file_text(scratch / "fzk.json"), HasSubstr("\"apartments\": ["));
}

}  // namespace
}  // namespace quembra::testing
