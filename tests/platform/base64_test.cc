/*
 * Checks StdDecode on the standard padded alphabet. One test decodes every padding length, zero
 * and high bytes, and the whole 64-character alphabet. The other requires a refusal for each
 * non-canonical form, with the offset of the first byte that fails.
 */
#include "internal/platform/base64/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::base64 {
namespace {

TEST(Base64Test, DecodesEveryPaddingLengthAndTheWholeAlphabet) {
  struct Case {
    std::string text;
    std::string want;
  };
  // A full four-character group yields three bytes, "==" leaves one byte and "=" leaves two, as in
  // "Zg==", "Zm8=" and "Zm9v".
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"AP8A", std::string("\x00\xff\x00", 3)},
      {"+/+/", "\xfb\xff\xbf"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
       std::string("\x00\x10\x83\x10\x51\x87\x20\x92\x8b\x30\xd3\x8f\x41\x14\x93\x51\x55\x97\x61"
                   "\x96\x9b\x71\xd7\x9f\x82\x18\xa3\x92\x59\xa7\xa2\x9a\xab\xb2\xdb\xaf\xc3\x1c"
                   "\xb3\xd3\x5d\xb7\xe3\x9e\xbb\xf3\xdf\xbf",
                   48)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The empty input is in the table, so it must succeed with an empty result rather than count
    // as a fault.
    const auto got = StdDecode(c.text);
    ASSERT_TRUE(got.ok()) << got.error().Text();
    EXPECT_EQ(got.value(), c.want);
  }
}

TEST(Base64Test, RefusesAnythingButTheOneCanonicalForm) {
  struct Case {
    std::string text;
    std::string want;
  };
  // The offset is the character where decoding first fails. In "Zh==" the character h carries
  // leftover bits, so the fault is at 1, and "Zm9=" fails at 2 for the same reason. In "Zg==Zm8="
  // the padding that comes too early is reported at 2, where it begins.
  const Case cases[] = {
      {"Zg", "illegal base64 data at input byte 2"},     // padding left out
      {"Zm9vY", "illegal base64 data at input byte 5"},  // short last group
      {"Zg=", "illegal base64 data at input byte 3"},
      {"Zg==Zm8=", "illegal base64 data at input byte 2"},  // padding before the end
      {"Z===", "illegal base64 data at input byte 1"},
      {"====", "illegal base64 data at input byte 0"},
      {"Zm=v", "illegal base64 data at input byte 2"},
      {"Zm9v\nYmFy", "illegal base64 data at input byte 4"},  // no line breaks
      {"Zm9 ", "illegal base64 data at input byte 3"},
      {"Zm9-", "illegal base64 data at input byte 3"},  // URL alphabet
      {"Zm9_", "illegal base64 data at input byte 3"},
      {"Zh==", "illegal base64 data at input byte 1"},  // leftover bits set
      {"Zm9=", "illegal base64 data at input byte 2"},
      {std::string("Zm\x80v", 4), "illegal base64 data at input byte 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = StdDecode(c.text);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().Text(), c.want);
  }
}

}  // namespace
}  // namespace platform::base64
