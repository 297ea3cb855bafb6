/*
 * Table-driven checks of the flag parser against the command lines a two-flag program would get.
 * Each row gives the arguments, the expected error text or the help marker, the final values of
 * the two bound variables, the positional arguments, and the names the parser records as set. A
 * fresh CheckerFlags per row binds a boolean and a text variable to its own FlagSet, so no row
 * sees another's state. Parse is called once per row, and Args and Visit are only read after a
 * successful parse.
 */
#include "internal/platform/flag/flag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::flag {
namespace {

// The checker's own two flags, so the table reads like its command lines.
struct CheckerFlags {
  // Parse writes through the bound address, so the value is checked even after a failed parse: in
  // the "-version", "-x" row it is already true when "-x" is refused.
  bool version = false;
  std::string sha256;
  FlagSet set{"vescora-plugin-check"};
  CheckerFlags() {
    set.Bool(&version, "version", false, "print build provenance");
    set.String(&sha256, "sha256", "", "expected digest");
  }
  // Collects the names of the flags set during Parse in the order Visit gives them; the row
  // "-sha256=x", "-version" expects sha256 before version.
  std::vector<std::string> Visited() const {
    std::vector<std::string> names;
    set.Visit([&](std::string_view n) { names.emplace_back(n); });
    return names;
  }
};

TEST(FlagSetTest, ParsesCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "help" for ErrHelp
    bool version;
    std::string sha256;
    std::vector<std::string> positional;
    std::vector<std::string> visited;
  };
  const Case cases[] = {
      {{}, "", false, "", {}, {}},
      {{"a.zip"}, "", false, "", {"a.zip"}, {}},
      // Help forms, with one or two dashes and with or without a value.
      {{"-h"}, "help", false, "", {}, {}},
      {{"--h"}, "help", false, "", {}, {}},
      {{"-help"}, "help", false, "", {}, {}},
      {{"--help"}, "help", false, "", {}, {}},
      {{"-help=x"}, "help", false, "", {}, {}},
      {{"-version", "-h"}, "help", true, "", {}, {}},
      {{"-HELP"}, "flag provided but not defined: -HELP", false, "", {}, {}},
      // A text flag takes the next argument, even one beginning with "-".
      {{"-sha256", "-h", "a.zip"}, "", false, "-h", {"a.zip"}, {"sha256"}},
      {{"--sha256=abc", "a.zip"}, "", false, "abc", {"a.zip"}, {"sha256"}},
      {{"-sha256="}, "", false, "", {}, {"sha256"}},
      {{"-sha256=a=b"}, "", false, "a=b", {}, {"sha256"}},
      {{"-sha256", "x", "-sha256", "y"}, "", false, "y", {}, {"sha256"}},
      {{"-sha256"}, "flag needs an argument: -sha256", false, "", {}, {}},
      // Boolean: no value means true and the next argument is positional.
      {{"-version", "false"}, "", true, "", {"false"}, {"version"}},
      {{"-version=false", "a.zip"}, "", false, "", {"a.zip"}, {"version"}},
      {{"-version=T"}, "", true, "", {}, {"version"}},
      {{"-version=0"}, "", false, "", {}, {"version"}},
      {{"-version=yes"},
       "invalid boolean value \"yes\" for -version: parse error",
       false,
       "",
       {},
       {}},
      {{"-version="}, "invalid boolean value \"\" for -version: parse error", false, "", {}, {}},
      {{"-version=\x01\xff"},
       "invalid boolean value \"\\x01\\xff\" for -version: parse error",
       false,
       "",
       {},
       {}},
      {{"-sha256=x", "-version"}, "", true, "x", {}, {"sha256", "version"}},
      // Where the flags end.
      {{"a.zip", "-h"}, "", false, "", {"a.zip", "-h"}, {}},
      {{"--", "-a.zip"}, "", false, "", {"-a.zip"}, {}},
      {{"--", "--"}, "", false, "", {"--"}, {}},
      {{"-", "-version"}, "", false, "", {"-", "-version"}, {}},
      {{""}, "", false, "", {""}, {}},
      // Syntax and unknown names; parsing stops at the first failure.
      {{"---x"}, "bad flag syntax: ---x", false, "", {}, {}},
      {{"-=x"}, "bad flag syntax: -=x", false, "", {}, {}},
      {{"--=x"}, "bad flag syntax: --=x", false, "", {}, {}},
      {{"--x=1"}, "flag provided but not defined: -x", false, "", {}, {}},
      {{"-x", "-h"}, "flag provided but not defined: -x", false, "", {}, {}},
      {{"-version", "-x"}, "flag provided but not defined: -x", true, "", {}, {}},
      {{"-Version"}, "flag provided but not defined: -Version", false, "", {}, {}},
      {{"-ver"}, "flag provided but not defined: -ver", false, "", {}, {}},
  };
  // Each argument is wrapped in brackets for the trace, so an empty argument still shows as [] and
  // the row can be told apart.
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    CheckerFlags flags;
    // Parse stops at the first failure, but flags read before it keep their values, so the
    // expected variable values are checked whatever the error.
    Error err = flags.set.Parse(c.args);
    // Help is matched by identity with ErrHelp rather than by text; every other row must also not
    // be ErrHelp, which is what makes "-HELP" an unknown flag rather than a help request.
    if (c.error == "help") {
      EXPECT_TRUE(err.SameAs(ErrHelp)) << err.Text();
    } else {
      EXPECT_EQ(err.Text(), c.error);
      EXPECT_FALSE(err.SameAs(ErrHelp));
    }
    EXPECT_EQ(flags.version, c.version);
    EXPECT_EQ(flags.sha256, c.sha256);
    // Positional arguments and visited names are compared only on success; failing rows carry
    // empty lists that are never checked.
    if (!err) {
      EXPECT_EQ(flags.set.Args(), c.positional);
      EXPECT_EQ(flags.Visited(), c.visited);
    }
  }
}

}  // namespace
}  // namespace platform::flag
