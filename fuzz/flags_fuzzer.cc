// The command's flag set over argument lists (one NUL byte ends each
// argument). Only four fault forms exist besides the help request, and
// whatever parsing leaves is an unchanged tail of the arguments.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "internal/platform/flag/flag.h"

namespace {

// Accepts the help request, or a fault whose text starts with one of four fixed prefixes; any
// other text aborts through the caller's check. Each prefix stops where the flag name or the
// offending value begins, so the test holds whatever the input spelled.
bool KnownFault(const platform::Error& err) {
  if (platform::errors::Is(err, platform::flag::ErrHelp)) return true;
  for (std::string_view prefix : {"bad flag syntax: -", "flag provided but not defined: -",
                                  "invalid boolean value \"", "flag needs an argument: -"}) {
    if (fuzzcheck::StartsWith(err.Text(), prefix)) return true;
  }
  return false;
}

// The outcome of one parse: its fault, the values bound to both flags, the arguments left over,
// and every flag name Visit reports, in the order it reports them.
struct Parsed {
  platform::Error err;
  bool version = false;
  std::string sha256;
  std::vector<std::string> positional;
  std::vector<std::string> set;
};

Parsed Parse(const std::vector<std::string>& args) {
  Parsed p;
  // A new FlagSet on each call, so the two parses of one input share no state and must agree on
  // their own.
  platform::flag::FlagSet flags("vescora-plugin-check");
  flags.Bool(&p.version, "version", false, "print build provenance without checking a plugin");
  flags.String(&p.sha256, "sha256", "", "expected ZIP SHA-256 (64 hexadecimal characters)");
  p.err = flags.Parse(args);
  p.positional = flags.Args();
  flags.Visit([&](std::string_view name) { p.set.emplace_back(name); });
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args =
      fuzzcheck::SplitArgs(std::string_view(reinterpret_cast<const char*>(data), size));
  const Parsed first = Parse(args);
  const Parsed second = Parse(args);
  FUZZ_CHECK(first.err.Text() == second.err.Text(), first.err.Text());
  if (first.err) {
    FUZZ_CHECK(KnownFault(first.err), first.err.Text());
    return 0;
  }
  FUZZ_CHECK(first.positional.size() <= args.size(), "more positional arguments than arguments");
  // Count of leading arguments the parse consumed. For example, {"--sha256", digest, "plugin.zip"}
  // leaves one positional, so skipped is 2 and positional[0] must equal args[2].
  const std::size_t skipped = args.size() - first.positional.size();
  for (std::size_t i = 0; i < first.positional.size(); ++i) {
    FUZZ_CHECK(first.positional[i] == args[skipped + i], first.positional[i]);
  }
  // Strictly increasing catches both an unsorted visit and a name reported twice.
  for (std::size_t i = 1; i < first.set.size(); ++i) {
    FUZZ_CHECK(first.set[i - 1] < first.set[i], "visited out of order or twice");
  }
  for (const std::string& name : first.set) {
    FUZZ_CHECK(name == "version" || name == "sha256", name);
  }
  return 0;
}
