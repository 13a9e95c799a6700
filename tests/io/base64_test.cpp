/*
 * Pins base64 both ways: fixed pairs, a round trip of raw bytes, and texts the decoder must turn
 * down.
 */
#include <gtest/gtest.h>

#include "io/base64.hpp"

namespace quembra::io {
namespace {

TEST(Base64, TheStandardVectorsBothWays) {
  // Lengths zero to six meet each padding case: "foob" is three bytes plus one, so it ends in
  // "==".
  const std::pair<std::string, std::string> vectors[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
  for (const auto& [bytes, text] : vectors) {
    EXPECT_EQ(base64_encode(bytes), text);
    EXPECT_EQ(base64_decode(text), bytes);
  }
  // The explicit length keeps the leading NUL, where a plain C string would end.
  const std::string binary("\x00\xff\xfe\x80", 4);
  EXPECT_EQ(base64_decode(base64_encode(binary)), binary);
}

TEST(Base64, TextThatIsNotPaddedStandardBase64IsRefused) {
  for (const char* text : {"Zg", "Zg=", "Z===", "Zm=v", "Zm9v!A==", "Zm-_", "Zg==Zg=="}) {
    EXPECT_FALSE(base64_decode(text)) << text;
  }
}

}  // namespace
}  // namespace quembra::io
