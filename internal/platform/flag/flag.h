// A command-line flag parser for boolean and text flags, given with one or two
// dashes, their values after "=" or (text flags) in the next argument.
//
// It only parses: it prints no usage listing and no diagnostics, and hands the
// first failure back as an error value whose text is the one a report shows.
// A help request ("-h", "-help", "--h", "--help", with or without a value) is
// the failure ErrHelp, so that the caller decides what help looks like.
#ifndef VESCORA_INTERNAL_PLATFORM_FLAG_FLAG_H_
#define VESCORA_INTERNAL_PLATFORM_FLAG_FLAG_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/errors/errors.h"

namespace platform::flag {

// The failure of Parse for a help request; its text is never shown.
extern const Error ErrHelp;

class FlagSet {
 public:
  explicit FlagSet(std::string name) : name_(std::move(name)) {}
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Declares a flag. The pointed-to value receives the default now and each
  // parsed value later; it must outlive the FlagSet. The help text is kept for
  // the declaration's sake only: no listing is ever printed.
  void Bool(bool* value, std::string name, bool default_value, std::string help);
  void String(std::string* value, std::string name, std::string default_value, std::string help);

  // Parses `args` (the arguments after the program name) left to right and
  // stops at the first failure. The arguments left after the flags are Args().
  Error Parse(const std::vector<std::string>& args);

  const std::vector<std::string>& Args() const { return positional_; }

  // Calls `visit` with the name of each flag set during parsing, in ascending
  // byte order of the names.
  void Visit(const std::function<void(std::string_view name)>& visit) const;

  const std::string& Name() const { return name_; }

 private:
  struct Flag {
    bool* boolean = nullptr;  // exactly one of the two targets is set
    std::string* text = nullptr;
    std::string help;
  };

  // Parses one flag starting at args[*next]; advances *next past what it used.
  // Sets *done when parsing ends without a failure.
  Error ParseOne(const std::vector<std::string>& args, size_t* next, bool* done);

  std::string name_;
  std::map<std::string, Flag, std::less<>> formal_;
  std::set<std::string, std::less<>> actual_;  // names set during parsing
  std::vector<std::string> positional_;
};

}  // namespace platform::flag

#endif  // VESCORA_INTERNAL_PLATFORM_FLAG_FLAG_H_
