#include "cmd/vescora-plugin-check/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "internal/platform/ascii/ascii.h"
#include "internal/platform/buffer/buffer.h"
#include "internal/platform/flag/flag.h"
#include "internal/platform/json/json.h"
#include "internal/platform/json/record.h"
#include "internal/platform/sha256/sha256.h"
#include "internal/pluginartifact/bundle.h"
#include "pkg/buildinfo/buildinfo.h"
#include "pkg/runtimeprotocol/manifest.h"

namespace plugincheck {
namespace {

using platform::Error;
using platform::json::kOmitEmpty;
using platform::json::Member;

// The JSON report of one check, written as one line; member order is key
// order.
struct report {
  std::int64_t SchemaVersion = 1;
  bool OK = false;
  std::string SHA256;
  bool HashChecked = false;
  std::string PluginID;
  std::string Version;
  std::string Runtime;
  std::string Entrypoint;
  std::int64_t FileCount = 0;
  std::string Error;
  std::string Message;

  static constexpr std::string_view kTypeName = "main.report";
  static constexpr auto kMembers = std::tuple{
      Member{"schema_version", &report::SchemaVersion},
      Member{"ok", &report::OK},
      Member{"sha256", &report::SHA256, kOmitEmpty},
      Member{"hash_checked", &report::HashChecked},
      Member{"plugin_id", &report::PluginID, kOmitEmpty},
      Member{"version", &report::Version, kOmitEmpty},
      Member{"runtime", &report::Runtime, kOmitEmpty},
      Member{"entrypoint", &report::Entrypoint, kOmitEmpty},
      Member{"file_count", &report::FileCount, kOmitEmpty},
      Member{"error", &report::Error, kOmitEmpty},
      Member{"message", &report::Message, kOmitEmpty},
  };
};

// One byte past the limit, so that a file that grew after its status was
// read is still caught on the bytes themselves.
constexpr std::size_t kReadLimit = static_cast<std::size_t>(pluginartifact::MaxArchiveBytes) + 1;

// The archive's bytes, read into one buffer allocated at the largest size a
// run may need: pages the file does not reach are never touched.
struct ArchiveBytes {
  platform::buffer::Buffer bytes;
  std::size_t size = 0;
  std::string_view view() const { return {bytes.get(), size}; }
};

enum class ReadOutcome {
  kRead,
  kNoStatus,
  kNotRegular,
  kTooLarge,
  kOpenFailed,
  kReadFailed,
};

// What a file's status allows: kRead for a regular file within the limit.
ReadOutcome JudgeStatus(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return ReadOutcome::kNotRegular;
  if (status.st_size > pluginartifact::MaxArchiveBytes) return ReadOutcome::kTooLarge;
  return ReadOutcome::kRead;
}

// Reads the file's status first, so that a named pipe or a device is refused
// without being opened, then reads at most kReadLimit bytes and closes the
// file before anything else is done with them. The path may name another file
// by the time it is opened, so the descriptor is judged again on its own
// status, exactly as the path was.
ReadOutcome ReadArchive(const std::string& path, ArchiveBytes* archive) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return ReadOutcome::kNoStatus;
  if (const ReadOutcome verdict = JudgeStatus(status); verdict != ReadOutcome::kRead) {
    return verdict;
  }
  const int fd = platform::os::OpenForReading(path);
  if (fd < 0) return ReadOutcome::kOpenFailed;
  const ReadOutcome verdict =
      fstat(fd, &status) != 0 ? ReadOutcome::kNoStatus : JudgeStatus(status);
  if (verdict != ReadOutcome::kRead) {
    close(fd);
    return verdict;
  }
  archive->bytes = platform::buffer::Allocate(kReadLimit);
  bool failed = archive->bytes == nullptr;
  while (!failed && archive->size < kReadLimit) {
    ssize_t n = read(fd, archive->bytes.get() + archive->size, kReadLimit - archive->size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      failed = true;
      break;
    }
    if (n == 0) break;
    archive->size += static_cast<std::size_t>(n);
  }
  if (close(fd) != 0) failed = true;
  return failed ? ReadOutcome::kReadFailed : ReadOutcome::kRead;
}

std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

}  // namespace

int run(const std::vector<std::string>& args, platform::os::Writer& out,
        platform::os::Writer& err) {
  report result;
  // Every outcome but help and -version ends here; a report that cannot be
  // written turns any outcome into status 2.
  auto emit = [&](int code, std::string_view kind, std::string_view message) {
    result.Error = kind;
    result.Message = message;
    std::string line = platform::json::Marshal(result);
    line += '\n';
    if (Error failure = out.Write(line)) {
      (void)err.Write("write result: " + failure.Text() + "\n");
      return 2;
    }
    return code;
  };

  bool version = false;
  std::string expected;
  platform::flag::FlagSet flags("vescora-plugin-check");
  flags.Bool(&version, "version", false, "print build provenance without checking a plugin");
  flags.String(&expected, "sha256", "", "expected ZIP SHA-256 (64 hexadecimal characters)");
  if (Error failure = flags.Parse(args)) {
    if (failure.SameAs(platform::flag::ErrHelp)) {
      // Help that cannot be written is dropped; the request still succeeded.
      (void)out.Write(std::string(kUsage) + "\n");
      return 0;
    }
    return emit(2, "invalid_arguments", failure.Text());
  }

  if (version) {
    std::string line = platform::json::Marshal(buildinfo::Current());
    line += '\n';
    if (Error failure = out.Write(line)) {
      (void)err.Write("write version: " + failure.Text() + "\n");
      return 2;
    }
    return 0;
  }

  if (flags.Args().size() != 1) {
    return emit(2, "invalid_arguments", "expected one plugin ZIP path");
  }
  const std::string& path = flags.Args()[0];

  bool hash_supplied = false;
  flags.Visit([&](std::string_view name) {
    if (name == "sha256") hash_supplied = true;
  });
  if (hash_supplied) {
    // Letters are lowered first, so digits in either case pass.
    expected = LowerAscii(expected);
    if (expected.size() != 64 || !platform::ascii::IsLowerHex(expected)) {
      return emit(2, "invalid_arguments", "sha256 must contain 64 hexadecimal characters");
    }
  }

  // No report carries the system's own error text: each failure has its
  // fixed message.
  ArchiveBytes archive;
  switch (ReadArchive(path, &archive)) {
    case ReadOutcome::kRead:
      break;
    case ReadOutcome::kNoStatus:
      return emit(2, "input_error", "unable to inspect ZIP file");
    case ReadOutcome::kNotRegular:
      return emit(2, "input_error", "expected a regular ZIP file");
    case ReadOutcome::kTooLarge:
      return emit(1, "invalid_plugin_artifact", "archive_too_large");
    case ReadOutcome::kOpenFailed:
      return emit(2, "input_error", "unable to open ZIP file");
    case ReadOutcome::kReadFailed:
      return emit(2, "input_error", "unable to read ZIP file");
  }
  if (archive.size > static_cast<std::size_t>(pluginartifact::MaxArchiveBytes)) {
    return emit(1, "invalid_plugin_artifact", "archive_too_large");
  }

  result.SHA256 = platform::sha256::HexDigest(archive.view());
  result.HashChecked = hash_supplied;
  // Without a digest from the user, Verify's comparison is made to pass.
  if (!hash_supplied) expected = result.SHA256;

  // The digest just computed serves Verify too, so the archive is hashed once.
  auto verified = pluginartifact::VerifyHashed(archive.view(), expected, result.SHA256);
  if (!verified.ok()) {
    return emit(1, "invalid_plugin_artifact", verified.error().Text());
  }
  const pluginartifact::Bundle& bundle = *verified.value();
  const runtimeprotocol::Manifest& manifest = bundle.Manifest();
  result.OK = true;
  result.PluginID = manifest.ID;
  result.Version = manifest.Version;
  result.Runtime = manifest.Runtime;
  result.Entrypoint = manifest.Entrypoint;
  result.FileCount = static_cast<std::int64_t>(bundle.Files().size());
  return emit(0, "", "");
}

}  // namespace plugincheck
