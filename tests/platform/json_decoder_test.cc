/*
 * Tests the streaming JSON Decoder and the helpers around it. The fault table feeds each input to
 * FirstFault and compares the text of the first error. Other tests cover decoded tokens, More, the
 * 10000-container depth limit, NextValue returning a whole value's text, and when a decoder hands
 * out TrustedText. TrustedText, built by Trust from one value read with a container-end index,
 * serves ForEachMember, ForEachItem, SkipValue and SkipContainer; these are also run from
 * arbitrary positions to show they stay within the text. The last tests cover ReadObjectRaw,
 * ReadArrayRaw, the quoting and compacting writers, and deep Value copies.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "internal/platform/json/decoder.h"
#include "internal/platform/json/json.h"
#include "internal/platform/json/trusted_text.h"

namespace platform::json {
namespace {

// Reads tokens until the reader stops; a complete document stops at "EOF".
std::string FirstFault(std::string_view in) {
  // The loop only ends on an error; a well-formed document ends with the EOF error, so FirstFault
  // always returns some text.
  Decoder d(in);
  for (;;) {
    Result<Token> t = d.Next();
    if (!t.ok()) return t.error().Text();
  }
}

TEST(DecoderTest, SyntaxFaultsNameTheByteAndItsPlace) {
  struct Case {
    std::string in;
    std::string want;
  };
  // Plain "EOF" means the input ran out between tokens, even inside an open container; "unexpected
  // EOF" means it ran out inside a token such as a literal, string, escape or number. Bytes
  // outside printable ASCII are quoted in several forms, and the table pins down each one exactly.
  const std::vector<Case> cases = {
      {"", "EOF"},
      {" \t\r\n", "EOF"},
      {"[1, 2", "EOF"},
      {"{\"a\":1.5", "EOF"},  // a number at the end is complete
      {"{\"a\"", "EOF"},
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
      {"x", "invalid character 'x' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"[}", "invalid character '}' looking for beginning of value"},
      {"{\"a\":}", "invalid character '}' looking for beginning of value"},
      {"{1}", "invalid character '1'"},
      {"{]", "invalid character ']'"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string"},
      {"{\"a\":1,2}", "invalid character '2' looking for beginning of object key string"},
      {"{\"a\" 1}", "invalid character '1' after object key"},
      {"{\"a\",1}", "invalid character ',' after object key"},
      {"{\"a\":1]", "invalid character ']' after object key:value pair"},
      {"{\"a\":1 \"b\"}", "invalid character '\"' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"[01]", "invalid character '1' after array element"},
      {"[1:2]", "invalid character ':' after array element"},
      {"[true}", "invalid character '}' after array element"},
      {"\"a\tb\"", "invalid character '\\t' in string literal"},
      {"\"\x01\"", "invalid character '\\x01' in string literal"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\'\"", "invalid character '\\'' in string escape code"},
      {"\"\\u12G4\"", "invalid character 'G' in \\u hexadecimal character escape"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"[-]", "invalid character ']' in numeric literal"},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal"},
      {"1e+]", "invalid character ']' in exponent of numeric literal"},
      {"1Ex", "invalid character 'x' in exponent of numeric literal"},
      {"tRue", "invalid character 'R' in literal true (expecting 'r')"},
      {"fals0", "invalid character '0' in literal false (expecting 'e')"},
      {"nul", "unexpected EOF"},
      {"\"ab", "unexpected EOF"},
      {"\"ab\\", "unexpected EOF"},
      {"\"\\u12", "unexpected EOF"},
      {"1.5e", "unexpected EOF"},
      {"-", "unexpected EOF"},
      {"[1.", "unexpected EOF"},
      {"\x7f", "invalid character '\\x7f' looking for beginning of value"},
      {"\xC2\x85", "invalid character '\xC3\x82' looking for beginning of value"},
      {"[\x85]", "invalid character '\\u0085' looking for beginning of value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FirstFault(c.in), c.want);
  }
}

TEST(DecoderTest, TokensAndDecodedStrings) {
  Decoder d(R"( {"k\u0041\/":[-0.5e+3,true,false,null,"\ud83d\ude00|\ud800|\udc00x"]} )");
  std::vector<std::string> got;
  for (;;) {
    Result<Token> t = d.Next();
    if (!t.ok()) {
      EXPECT_EQ(t.error().Text(), "EOF");
      EXPECT_TRUE(t.error().SameAs(ErrEOF()));
      break;
    }
    // Strings are recorded decoded with an s: prefix, and every other token by its raw source
    // text, so the number keeps its -0.5e+3 spelling.
    got.push_back(t.value().kind == TokenKind::kString ? "s:" + t.value().text
                                                       : std::string(t.value().raw));
  }
  const std::vector<std::string> want = {
      "{",    "s:kA/", "[",    "-0.5e+3",
      "true", "false", "null", "s:\xF0\x9F\x98\x80|\xEF\xBF\xBD|\xEF\xBF\xBDx",
      "]",    "}"};
  EXPECT_EQ(got, want);
}

TEST(DecoderTest, MoreStopsAtClosingBracketsAndEnd) {
  Decoder d("[ 1 ] ");
  ASSERT_TRUE(d.Next().ok());
  // More is true after [ because an element follows; after the 1 the next byte is ], so it turns
  // false and stays false once the input is used up.
  EXPECT_TRUE(d.More());
  ASSERT_TRUE(d.Next().ok());
  EXPECT_FALSE(d.More());
  ASSERT_TRUE(d.Next().ok());
  EXPECT_FALSE(d.More());
  EXPECT_FALSE(d.End());
}

TEST(DecoderTest, DepthLimitIsTenThousandOpenContainers) {
  // 10000 nested arrays is exactly the limit, and they read through to EOF.
  const std::string ok = std::string(10000, '[') + std::string(10000, ']');
  EXPECT_EQ(FirstFault(ok), "EOF");
  // 9999 arrays plus one object make 10000 open containers; the [ after "a": is the 10001st, and
  // the fault names it.
  const std::string deep = std::string(9999, '[') + "{\"a\":[";
  EXPECT_EQ(FirstFault(deep), "invalid character '[' exceeded max depth");
  std::string objects;
  // 10000 objects, each waiting on a value, and then one more {, which is refused.
  for (int i = 0; i < 10000; ++i) objects += "{\"a\":";
  EXPECT_EQ(FirstFault(objects + "{"), "invalid character '{' exceeded max depth");
}

// `text`, one value read whole, as trusted text with its index.
TrustedText Trust(std::string_view text) {
  // kContainerEnds has the decoder record container ends as it reads, so the TrustedText it yields
  // carries that index.
  Decoder d(text, Decoder::Index::kContainerEnds);
  EXPECT_TRUE(d.NextValue().ok());
  std::optional<TrustedText> trusted = d.Trusted();
  EXPECT_TRUE(trusted.has_value()) << text;
  // If trusting fails, the expectations have already reported it; falling back to null still gives
  // the caller a usable TrustedText.
  return trusted ? std::move(*trusted) : Trust("null");
}

TEST(DecoderTest, NextValueReturnsWholeValueText) {
  // Trusted input skips containers by its index; brackets and escaped quotes
  // inside strings must not end them early.
  constexpr std::string_view kText = R"([ {"a": [1, "]}\"[{", {}]} , "x" ,[[ ],{"\\":"}"}]])";
  const TrustedText trusted = Trust(kText);
  for (const bool from_trusted : {false, true}) {
    SCOPED_TRACE(from_trusted);
    // The same reads run once over the plain text and once over the trusted text, so skipping by
    // the index must give exactly the spans that scanning gives.
    Decoder d = from_trusted ? Decoder(trusted) : Decoder(kText);
    ASSERT_TRUE(d.Next().ok());
    // After the opening [, each NextValue returns one element's exact source span, inner spaces
    // kept, without the commas and spaces around it.
    Result<std::string_view> v = d.NextValue();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value(), R"({"a": [1, "]}\"[{", {}]})");
    v = d.NextValue();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value(), "\"x\"");
    v = d.NextValue();
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v.value(), R"([[ ],{"\\":"}"}])");
    // After the third element only the closing ] is left, so More is false and Next gives the
    // end-array token and then EOF.
    EXPECT_FALSE(d.More());
    Result<Token> end = d.Next();
    ASSERT_TRUE(end.ok());
    EXPECT_EQ(end.value().kind, TokenKind::kEndArray);
    EXPECT_EQ(d.Next().error().Text(), "EOF");
  }
}

TEST(DecoderTest, TrustsOnlyOneWholeValueReadWithoutFault) {
  const struct {
    std::string_view text;
    bool trusted;
  } kCases[] = {
      {" {\"a\": [1, {}]} \n", true},
      {"\"s\"", true},
      {"{", false},
      {"[1}", false},
      {"1 2", false},
      {"1 x", false},
      {"", false},
      {"[] ]", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // Each row reads up to two values. Trusted is empty when a second value or junk follows the
    // first, when a container is unclosed or mismatched, or when the input is empty.
    Decoder d(c.text);
    (void)d.NextValue();
    (void)d.NextValue();  // a second value, where one follows
    EXPECT_EQ(d.Trusted().has_value(), c.trusted);
  }
  // A decoder that skips by bracket matching alone accepts "[x" as a value but never vouches for
  // it as trusted.
  Decoder skipping = Decoder::SkippingByBrackets("[x");
  ASSERT_TRUE(skipping.NextValue().ok());  // the skip checks nothing
  EXPECT_FALSE(skipping.Trusted());
}

TEST(TrustedTextTest, MembersOfObjectsBelowTheIndexedDepth) {
  // Objects nested 200 deep, each {"k":"[{","v":<next>,"w":[]}.
  const std::string tail = R"(,"w":[]})";
  // Built from the inside out: each round makes the text so far the value of "v", with a string
  // holding [{ before it and an empty array after. Bracket characters inside strings must
  // therefore not confuse the index.
  std::string text = "0";
  for (int i = 0; i < 200; ++i) text = R"({"k":"[{","v":)" + text + tail;
  const TrustedText trusted = Trust(text);
  std::size_t at = 0;
  for (int depth = 0; depth < 200; ++depth) {
    std::vector<std::string> keys;
    std::size_t next = 0;
    // Keys are yielded with their quotes, along with the begin and end offsets of each value; v's
    // value ends just before the tails of the enclosing objects, depth + 1 of them counting its
    // own.
    ForEachMember(trusted, at, [&](std::string_view key, std::size_t begin, std::size_t end) {
      keys.emplace_back(key);
      if (key == "\"v\"") {
        next = begin;
        EXPECT_EQ(end, text.size() - (depth + 1) * tail.size());
      }
    });
    ASSERT_EQ(keys, (std::vector<std::string>{"\"k\"", "\"v\"", "\"w\""})) << depth;
    // Each round steps into v's value, so after 200 rounds the position reaches the innermost 0.
    at = next;
  }
  EXPECT_EQ(text[at], '0');
  // Skipping from the outermost brace lands exactly at the end of the text.
  EXPECT_EQ(SkipContainer(text, 0), text.size());
  EXPECT_EQ(SkipContainer(R"(["\"]")", 0), 6u);  // unclosed: the end of the text
}

TEST(TrustedTextTest, ReadersStayWithinTheTextFromAnyPosition) {
  // A position inside a string or past a value reads the bytes wrongly but
  // never past the end; the sanitizers watch the reads.
  for (std::string_view text :
       {R"("{")", R"("[")", R"({"a":"{\"}"})", R"([1,"]",{"b":[{"}":2}]}])"}) {
    SCOPED_TRACE(text);
    const std::string copy(text);  // no byte beyond the text to lean on
    const TrustedText trusted = Trust(copy);
    // Positions run past the last byte, so starts beyond the text are exercised as well.
    for (std::size_t i = 0; i <= copy.size() + 1; ++i) {
      auto within = [&](std::size_t begin, std::size_t end) {
        EXPECT_LE(begin, end);
        EXPECT_LE(trusted.Slice(begin, end).size(), copy.size());
      };
      ForEachMember(trusted, i, [&](std::string_view key, std::size_t begin, std::size_t end) {
        (void)DecodeKey(key);
        within(begin, end);
      });
      ForEachItem(trusted, i, within);
      // SkipValue never returns a position beyond the larger of the start and the text's end.
      EXPECT_LE(trusted.SkipValue(i), std::max(i, copy.size()));
    }
  }
}

TEST(ReadRawTest, ObjectMembersInInputOrder) {
  Result<std::vector<RawMember>> r = ReadObjectRaw(R"( {"b": [1, 2] ,"a\u0041":"x","b":null} )");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  const std::vector<RawMember> want = {{"b", "[1, 2]"}, {"aA", "\"x\""}, {"b", "null"}};
  EXPECT_EQ(r.value(), want);
  Result<std::vector<std::string>> a = ReadArrayRaw("[ 1 ,{ } ,\"s\"]");
  ASSERT_TRUE(a.ok());
  EXPECT_EQ(a.value(), (std::vector<std::string>{"1", "{ }", "\"s\""}));
}

TEST(ReadRawTest, NullKindsAndFaults) {
  struct Case {
    std::string in;
    bool object;
    std::string want;  // empty: no fault, no members
  };
  // null reads as no members for both kinds; any other kind is refused by name, and text after the
  // value is a fault.
  const std::vector<Case> cases = {
      {" null ", true, ""},
      {"null", false, ""},
      {"\"x\"", true, "json: cannot unmarshal string into value of type object"},
      {"12", true, "json: cannot unmarshal number into value of type object"},
      {"true", true, "json: cannot unmarshal bool into value of type object"},
      {"[]", true, "json: cannot unmarshal array into value of type object"},
      {"{}", false, "json: cannot unmarshal object into value of type array"},
      {"\"x", true, "unexpected EOF"},
      {"[1,}", true, "invalid character '}' looking for beginning of value"},
      {"{} x", true, "invalid character 'x' after top-level value"},
      {"[] []", false, "invalid character '[' after top-level value"},
      {"", false, "EOF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Error err;
    if (c.object) {
      Result<std::vector<RawMember>> r = ReadObjectRaw(c.in);
      // error() is read on success too; it is then empty, which matches an empty want.
      err = r.error();
      if (r.ok()) {
        EXPECT_TRUE(r.value().empty());
      }
    } else {
      Result<std::vector<std::string>> r = ReadArrayRaw(c.in);
      err = r.error();
      if (r.ok()) {
        EXPECT_TRUE(r.value().empty());
      }
    }
    EXPECT_EQ(err.Text(), c.want);
  }
}

TEST(WriterTest, AppendQuotedEscapesHtmlControlsAndBadBytes) {
  std::string out;
  AppendQuoted(out,
               "a\"\\/\b\f\n\r\t\x01\x1f<>&\x7f\xC3\xA9\xE2\x80\xA8\xE2\x80\xA9"
               "\xE2\x80\xFF\xF0\x9F\x98\x80");
  EXPECT_EQ(out,
            "\"a\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\\u003c\\u003e\\u0026\x7f\xC3\xA9"
            "\\u2028\\u2029\\ufffd\\ufffd\\ufffd\xF0\x9F\x98\x80\"");
}

TEST(WriterTest, AppendCompactKeepsEscapesAndLiterals) {
  std::string out;
  // Whitespace outside strings is dropped, 1.50 and -0e+1 keep their spelling, existing escapes
  // are kept, and raw <, &, > and U+2028 are escaped as AppendQuoted does.
  AppendCompact(out,
                "{ \"a b\" : [ 1.50 , -0e+1 ] ,\n \"<\\\"&>\" :\t\"\\u003c \xE2\x80\xA8\\\\\" }");
  EXPECT_EQ(out,
            "{\"a b\":[1.50,-0e+1],\"\\u003c\\\"\\u0026\\u003e\":\"\\u003c "
            "\\u2028\\\\\"}");
}

TEST(ValueTest, DeepValueCopiesComparesAndFrees) {
  Value root;
  Value* at = &root;
  // 20000 levels, alternating array and object, is twice what the reader takes, so it is built by
  // hand; copying, comparing and freeing all have to go through the whole depth.
  for (int i = 0; i < 20000; ++i) {
    at->kind = i % 2 == 0 ? Value::Kind::kArray : Value::Kind::kObject;
    if (i % 2 == 0) {
      at = &at->items.emplace_back();
    } else {
      at = &at->members.emplace_back("k", Value()).second;
    }
  }
  at->kind = Value::Kind::kNumber;
  at->text = "1e999";
  Value copy = root;
  EXPECT_TRUE(copy == root);
  // Changing only the deepest leaf after the copy must make the two differ, which shows that both
  // the copy and the comparison reach the bottom.
  at->text = "1";
  EXPECT_FALSE(copy == root);
  // The child must be taken out before the old tree is freed; afterwards the root is the level-one
  // object.
  root = std::move(root.items[0]);  // a child replaces its own ancestor
  EXPECT_EQ(root.kind, Value::Kind::kObject);
}

}  // namespace
}  // namespace platform::json
