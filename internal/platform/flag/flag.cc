/*
 * Parses command-line arguments against the declarations in formal_. Bool and String store each
 * flag's target and write its default at once. Parse calls ParseOne until it sets done or fails,
 * then keeps the unused arguments as positionals. Each flag that was set is recorded in actual_,
 * which Visit walks in sorted order. A failure stops parsing, and targets written before it keep
 * their new values.
 */
#include "internal/platform/flag/flag.h"

#include <utility>

#include "internal/platform/strconv/strconv.h"

namespace platform::flag {

// One shared object, so callers test for it with Is or SameAs, by identity and not by text.
const Error ErrHelp = Error::New("flag: help requested");

namespace {

// The boolean spellings a flag value may take after "=".
bool ParseBool(std::string_view s, bool* out) {
  if (s == "1" || s == "t" || s == "T" || s == "TRUE" || s == "true" || s == "True") {
    *out = true;
    return true;
  }
  if (s == "0" || s == "f" || s == "F" || s == "FALSE" || s == "false" || s == "False") {
    *out = false;
    return true;
  }
  return false;
}

}  // namespace

void FlagSet::Bool(bool* value, std::string name, bool default_value, std::string help) {
  *value = default_value;
  // Redeclaring a name replaces the earlier flag; the earlier target keeps its default.
  formal_[std::move(name)] = Flag{value, nullptr, std::move(help)};
}

void FlagSet::String(std::string* value, std::string name, std::string default_value,
                     std::string help) {
  *value = std::move(default_value);
  formal_[std::move(name)] = Flag{nullptr, value, std::move(help)};
}

Error FlagSet::Parse(const std::vector<std::string>& args) {
  size_t next = 0;
  bool done = false;
  while (!done) {
    if (Error err = ParseOne(args, &next, &done)) return err;
  }
  // `next` counts the arguments used: for {"-v", "x"} it is 1, so Args() is {"x"}.
  positional_.assign(args.begin() + static_cast<std::ptrdiff_t>(next), args.end());
  return Error();
}

Error FlagSet::ParseOne(const std::vector<std::string>& args, size_t* next, bool* done) {
  if (*next == args.size()) {
    *done = true;
    return Error();
  }
  const std::string& arg = args[*next];
  // "-" alone and anything without a leading dash start the positionals.
  if (arg.size() < 2 || arg[0] != '-') {
    *done = true;
    return Error();
  }
  size_t dashes = 1;
  if (arg[1] == '-') {
    dashes = 2;
    if (arg.size() == 2) {  // "--" ends the flags and is dropped
      ++*next;
      *done = true;
      return Error();
    }
  }
  std::string_view name = std::string_view(arg).substr(dashes);
  // Rejects "---x", "-=x" and "--=x".
  if (name.empty() || name[0] == '-' || name[0] == '=') {
    return Error::New("bad flag syntax: " + arg);
  }
  ++*next;

  bool has_value = false;
  std::string_view value;
  if (size_t eq = name.find('=', 1); eq != std::string_view::npos) {
    value = name.substr(eq + 1);
    name = name.substr(0, eq);
    has_value = true;
  }

  auto found = formal_.find(name);
  if (found == formal_.end()) {
    // Help counts only when no flag of that name is declared.
    if (name == "h" || name == "help") return ErrHelp;
    return Error::New("flag provided but not defined: -" + std::string(name));
  }
  const Flag& flag = found->second;
  if (flag.boolean != nullptr) {
    // A bare boolean flag means true and never takes the next argument; "-v=false" sets false.
    bool parsed = true;
    if (has_value && !ParseBool(value, &parsed)) {
      return Error::New("invalid boolean value " + strconv::Quote(value) + " for -" +
                        std::string(name) + ": parse error");
    }
    *flag.boolean = parsed;
  } else {
    // A text flag takes the next argument whatever it holds, dashes included.
    if (!has_value) {
      if (*next == args.size()) {
        return Error::New("flag needs an argument: -" + std::string(name));
      }
      value = args[*next];
      ++*next;
    }
    *flag.text = std::string(value);
  }
  // A flag given twice is recorded once; its last value stays.
  actual_.insert(std::string(name));
  return Error();
}

void FlagSet::Visit(const std::function<void(std::string_view name)>& visit) const {
  for (const std::string& name : actual_) visit(name);
}

}  // namespace platform::flag
