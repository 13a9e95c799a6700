/*
 * Checks the way from parameters to a parsed JSON value: parameters are form-encoded into the
 * query, the answer is fetched, its text is parsed strictly, and an object with a non-empty error
 * member is turned into a FetchError. The shared test class keeps one fixture server and an Http
 * whose waits are only recorded, and tests replace the canned answer between calls. The nesting
 * test skips the network and feeds generated text straight to the body parser.
 */
#include "site/http/get_json.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "site/http/fetch_error.hpp"
#include "support.hpp"
#include "../../io/json_generator.hpp"

namespace quembra::site {
namespace {

using namespace test_support;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Encoding works on bytes, not characters: a space becomes +, the two UTF-8 bytes of the umlaut
// become %C3%BC, and besides letters and digits only the marks - _ . ~ stay as they are. Pairs
// keep the order given.
TEST(FormEncode, KeepsOrderAndEncodesAllButUnreserved) {
  EXPECT_EQ(form_encode({{"where", "1=1"}, {"outFields", "a,b"}, {"f", "json"}}), "where=1%3D1&outFields=a%2Cb&f=json");
  EXPECT_EQ(form_encode({{"q", "a b_c.d-e~f/g"}}), "q=a+b_c.d-e~f%2Fg");
  EXPECT_EQ(form_encode({{"name", "M\xc3\xbcller"}}), "name=M%C3%BCller");
  EXPECT_EQ(form_encode({}), "");
}

// The order of the members matters: http is built from the fixture's settings and the sleeper of
// waits, so both must be declared before it, and they are destroyed after it.
class GetJson : public ::testing::Test {
 protected:
  Fixture fixture{{}};
  RecordedWaits waits;
  Http http{settings_for(fixture), {}, waits.sleeper()};

  // Sends one fixed parameter, f=json, and returns the text of the FetchError, or a marker if the
  // call succeeds.
  std::string failure(const std::string& path, const JsonOptions& options = {}) {
    try {
      get_json(http, fixture.url(path), {{"f", "json"}}, options);
    } catch (const FetchError& error) {
      return error.what();
    }
    return "(no FetchError)";
  }
};

TEST_F(GetJson, SendsParamsInOrderAndLabelsWithTheBareUrl) {
  const auto value = get_json(http, fixture.url("/t/query"), {{"where", "1=1"}, {"f", "json"}});
  EXPECT_EQ(value.at("params"), nlohmann::json::parse(R"([["where","1=1"],["f","json"]])"));
  EXPECT_EQ(fixture.requests().at(0).query, "where=1%3D1&f=json");
  fixture.always("/t/", {{"status", 400}});
  // The query string was sent but is left out of the label, so messages stay short and show only
  // the address asked for.
  EXPECT_EQ(failure("/t/query"), fixture.url("/t/query") + " -> HTTP 400");
}

TEST_F(GetJson, HtmlBodyIsNotJsonShowingItsFirstSixtyBytes) {
  const std::string page =
      "<!DOCTYPE html>\r\n<html><head><title>Maintenance</title></head><body>\xc3\xa9 back soon</body></html>";
  fixture.always("/t/", {{"body", page}, {"content_type", "text/html"}});
  EXPECT_EQ(failure("/t/page", {.label = "zoning"}),
            "zoning -> not JSON ('<!DOCTYPE html>\\r\\n<html><head><title>Maintenance</title></hea')");
  // The cut counts raw bytes before they are escaped: 55 letters, two bytes of the accented
  // letter, the control byte, a space and a t make 60. The printed excerpt is longer, because each
  // unprintable byte then takes four characters.
  fixture.always("/t/", {{"body", std::string(55, 'x') + "\xc3\xa9\x01 tail"}});
  EXPECT_EQ(failure("/t/page", {.label = "zoning"}),
            "zoning -> not JSON ('" + std::string(55, 'x') + "\\xc3\\xa9\\x01 t')");
}

TEST_F(GetJson, InvalidUtf8InsideAStringIsNotJson) {
  // The byte 0xFF cannot occur in UTF-8. It is refused although the JSON around it is well formed.
  fixture.always("/t/", {{"body", "{\"name\": \"\xff\"}"}});
  EXPECT_THAT(failure("/t/bad", {.label = "lots"}), StartsWith("lots -> not JSON ('{\"name\": \"\\xff\"}')"));
}

TEST_F(GetJson, AnythingButWhitespaceAfterTheDocumentIsRefused) {
  fixture.always("/t/", {{"body", std::string("{\"a\": 1}\n\0{\"b\": 2}", 17)}});
  EXPECT_EQ(failure("/t/two", {.label = "lots"}),
            "lots -> an answer in which a NUL byte follows the JSON document at line 2; nothing but whitespace may "
            "follow it");
  fixture.always("/t/", {{"body", "{\"a\": 1}\r\n"}});
  EXPECT_EQ(get_json(http, fixture.url("/t/one"), {}).at("a"), 1);
}

// Some services send an error member even on success. Null, false, zero and empty strings, arrays
// or objects count as no error; anything else listed here fails, with the value printed as compact
// JSON after the label.
TEST_F(GetJson, EmptyErrorMembersPassAndOthersFail) {
  const struct {
    const char* error;
    const char* failure;  // nullptr: passes
  } cases[] = {
      {"null", nullptr},
      {"false", nullptr},
      {"0", nullptr},
      {"\"\"", nullptr},
      {"[]", nullptr},
      {"{}", nullptr},
      {R"({"code": 400, "message": "Invalid query"})", R"(lots -> {"code":400,"message":"Invalid query"})"},
      {"\"Token required\"", R"(lots -> "Token required")"},
      {"true", "lots -> true"},
  };
  for (const auto& c : cases) {
    fixture.always("/t/", {{"error", nlohmann::json::parse(c.error)}});
    if (c.failure == nullptr) EXPECT_NO_THROW(get_json(http, fixture.url("/t/e"), {}, {.label = "lots"})) << c.error;
    else EXPECT_EQ(failure("/t/e", {.label = "lots"}), c.failure) << c.error;
  }
}

TEST_F(GetJson, LongErrorIsCutToThreeHundredCharacters) {
  fixture.always("/t/", {{"error", {{"message", std::string(400, 'z')}}}});
  const std::string message = failure("/t/e", {.label = "lots"});
  // The limit applies to the printed error and leaves the label out. The opening {"message":"
  // takes 12 of the 300 characters, so 288 of the 400 letters remain.
  EXPECT_EQ(message, "lots -> " + (R"({"message":")" + std::string(400, 'z')).substr(0, 300));
}

// ArcGIS sends its message before the details; in that order the cut keeps it.
TEST_F(GetJson, AnErrorIsShownInTheServersOrder) {
  const std::string details(400, 'd');
  // The body is given as raw text because nlohmann::json sorts its keys. Built as a value, details
  // would come before message and the server's order would be lost before it was sent.
  fixture.always(
      "/t/", {{"body", R"({"error": {"code": 400, "message": "Invalid query", "details": [")" + details + R"("]}})"}});
  EXPECT_EQ(failure("/t/e", {.label = "lots"}),
            "lots -> " + (R"({"code":400,"message":"Invalid query","details":[")" + details).substr(0, 300));
}

TEST_F(GetJson, NonObjectJsonIsReturnedAsItIs) {
  fixture.always("/t/", {{"json", {1, 2, 3}}});
  // An array has no error member to look for, so it goes to the caller unchanged.
  EXPECT_EQ(get_json(http, fixture.url("/t/a")), nlohmann::json::parse("[1,2,3]"));
}

// A service answer nested past the limit is the fetch's error, before it is
// parsed into a value every later step would copy.
TEST(JsonBody, NestingPastTheLimitIsAFetchError) {
  testing_json::JsonGenerator generate{testing_json::FUZZ_SEED};
  for (int round = 0; round < 24; ++round) {
    const std::size_t levels = generate.depth();
    const std::string body = R"({"features": )" + generate.nested(levels) + "}";
    // The object around the generated value is a level of its own. At a limit of 512, a value of
    // 511 levels is still read and one of 512 is refused.
    if (levels + 1 <= io::JSON_DEPTH_LIMIT) {
      EXPECT_NO_THROW(json_body("Lots", body)) << levels;
      continue;
    }
    try {
      json_body("Lots", body);
      // Reached only when the parser accepts too deep a body. The failure is recorded without
      // leaving the loop, so the remaining rounds still run.
      ADD_FAILURE() << levels << " levels read";
    } catch (const FetchError& error) {
      EXPECT_THAT(error.what(), HasSubstr("Lots")) << levels;
      EXPECT_THAT(error.what(), HasSubstr("an answer nested deeper than 512 levels")) << levels;
    }
  }
}

}  // namespace
}  // namespace quembra::site
