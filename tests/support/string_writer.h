// An output stream that keeps what it is given, for running the command in
// the test or fuzz process itself.
#ifndef VESCORA_TESTS_SUPPORT_STRING_WRITER_H_
#define VESCORA_TESTS_SUPPORT_STRING_WRITER_H_

#include <string>
#include <string_view>

#include "internal/platform/os/os.h"

namespace testsupport {

class StringWriter : public platform::os::Writer {
 public:
  platform::Error Write(std::string_view text) override {
    text_.append(text);
    return {};
  }
  std::string text_;
};

}  // namespace testsupport

#endif  // VESCORA_TESTS_SUPPORT_STRING_WRITER_H_
