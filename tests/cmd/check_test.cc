// End-to-end: runs the built checker as a child process and compares its
// whole output and exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cmd/vescora-plugin-check/run.h"
#include "internal/platform/json/json.h"
#include "internal/platform/sha256/sha256.h"
#include "pkg/buildinfo/buildinfo.h"
#include "tests/support/process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProcessOptions;
using testsupport::ProcessResult;
using testsupport::RunProcess;
using testsupport::Stream;

std::string Binary() {
  const char* bin = std::getenv("VESCORA_CHECK_BIN");
  return bin == nullptr ? "" : bin;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A refusal written before the bytes were hashed: no "sha256".
std::string Refusal(const std::string& kind, const std::string& message) {
  return R"({"schema_version":1,"ok":false,"hash_checked":false,"error":")" + kind +
         R"(","message":")" + message + "\"}\n";
}

const std::string kUsageLine = std::string(plugincheck::kUsage) + "\n";

struct Expected {
  int status;
  std::string out;
  std::string err;
};

void ExpectOutcome(const ProcessResult& got, const Expected& want) {
  EXPECT_FALSE(got.timed_out);
  EXPECT_EQ(got.signal, 0);
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}

// Each test works in a fresh directory holding copies of the example plugin
// under the names the command lines use.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Binary().empty()) << "VESCORA_CHECK_BIN is not set";
    char pattern[] = "/tmp/vescora-check-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::path example = fs::path(Binary()).parent_path() / "greeter.zip";
    example_ = ReadFile(example);
    ASSERT_FALSE(example_.empty()) << example;
    digest_ = platform::sha256::HexDigest(example_);
    for (const char* name : {"a.zip", "-a.zip", "-"}) {
      fs::copy_file(example, dir_ / name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProcessResult Run(std::vector<std::string> args, Stream out = Stream::kCapture) {
    ProcessOptions options;
    options.args = std::move(args);
    options.out = out;
    options.cwd = dir_;
    options.timeout_seconds = 20;
    return RunProcess(Binary(), options);
  }

  std::string Success(bool hash_checked = false) const {
    return R"({"schema_version":1,"ok":true,"sha256":")" + digest_ + R"(","hash_checked":)" +
           (hash_checked ? "true" : "false") +
           R"(,"plugin_id":"example.greeter","version":"1.0.0",)"
           R"("runtime":"python","entrypoint":"greeter/main.py",)"
           R"("file_count":2})"
           "\n";
  }

  // Skips when this machine's kernel does not serve `path` as expected.
  void CheckKernelFile(const char* path, bool open_fails, const std::string& message) {
    struct stat status;
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode)) {
      GTEST_SKIP() << path << " is not a regular file here";
    }
    int fd = open(path, O_RDONLY);
    if (fd >= 0) close(fd);
    if ((fd < 0) != open_fails) {
      GTEST_SKIP() << path << (open_fails ? " opens" : " does not open") << " for reading here";
    }
    ExpectOutcome(Run({path}), {2, Refusal("input_error", message), ""});
  }

  std::string VersionLine() const { return platform::json::Marshal(buildinfo::Current()) + "\n"; }

  fs::path dir_;
  std::string example_;
  std::string digest_;
};

std::string Joined(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += "[" + a + "]";
  return s;
}

TEST_F(CheckTest, CommandLines) {
  const std::string one_path = Refusal("invalid_arguments", "expected one plugin ZIP path");
  const std::string bad_digest =
      Refusal("invalid_arguments", "sha256 must contain 64 hexadecimal characters");
  const std::string upper_digest = [&] {
    std::string s = digest_;
    for (char& c : s) c = static_cast<char>(std::toupper(c));
    return s;
  }();
  const struct {
    std::vector<std::string> args;
    Expected want;
  } cases[] = {
      {{}, {2, one_path, ""}},
      {{"-h"}, {0, kUsageLine, ""}},
      {{"--h"}, {0, kUsageLine, ""}},
      {{"-help"}, {0, kUsageLine, ""}},
      {{"--help"}, {0, kUsageLine, ""}},
      {{"-help=x"}, {0, kUsageLine, ""}},
      {{"-sha256", "x", "-h"}, {0, kUsageLine, ""}},
      {{"-h", "-version"}, {0, kUsageLine, ""}},
      {{"-version", "-h"}, {0, kUsageLine, ""}},
      {{"-sha256", "-h", "a.zip"}, {2, bad_digest, ""}},
      {{"a.zip", "-h"}, {2, one_path, ""}},
      {{"a.zip", "-sha256", "x"}, {2, one_path, ""}},
      {{"a.zip", "b.zip"}, {2, one_path, ""}},
      // The path count is judged before the digest's form.
      {{"-sha256", "zz"}, {2, one_path, ""}},
      {{"-version"}, {0, VersionLine(), ""}},
      {{"-version", "false"}, {0, VersionLine(), ""}},
      {{"-version", "a.zip", "b.zip"}, {0, VersionLine(), ""}},
      {{"-version", "-sha256", "zz"}, {0, VersionLine(), ""}},
      {{"-version=false", "a.zip"}, {0, Success(), ""}},
      {{"-version=yes"},
       {2,
        Refusal("invalid_arguments", R"(invalid boolean value \"yes\" for -version: parse error)"),
        ""}},
      {{"-version", "-x"},
       {2, Refusal("invalid_arguments", "flag provided but not defined: -x"), ""}},
      {{"-x", "-h"}, {2, Refusal("invalid_arguments", "flag provided but not defined: -x"), ""}},
      {{"--x=1"}, {2, Refusal("invalid_arguments", "flag provided but not defined: -x"), ""}},
      {{"---x"}, {2, Refusal("invalid_arguments", "bad flag syntax: ---x"), ""}},
      {{"-=x"}, {2, Refusal("invalid_arguments", "bad flag syntax: -=x"), ""}},
      {{"a.zip", "-sha256"}, {2, one_path, ""}},
      {{"-sha256"}, {2, Refusal("invalid_arguments", "flag needs an argument: -sha256"), ""}},
      {{"-sha256=", "a.zip"}, {2, bad_digest, ""}},
      {{"-sha256", digest_.substr(1), "a.zip"}, {2, bad_digest, ""}},
      {{"-sha256", digest_ + "0", "a.zip"}, {2, bad_digest, ""}},
      {{"-sha256", std::string(63, '0') + "g", "a.zip"}, {2, bad_digest, ""}},
      // Flags end at "--" and at a lone "-", which names a file, not stdin.
      {{"--", "-a.zip"}, {0, Success(), ""}},
      {{"-"}, {0, Success(), ""}},
      {{"a.zip"}, {0, Success(), ""}},
      {{"-sha256", digest_, "a.zip"}, {0, Success(true), ""}},
      {{"--sha256=" + upper_digest, "a.zip"}, {0, Success(true), ""}},
      // Report strings are HTML-safe JSON: invalid UTF-8 becomes U+FFFD,
      // U+2028 is escaped, DEL stays as it is.
      {{"-<a>&\x01\x7f\xff\xe2\x80\xa8"},
       {2,
        Refusal("invalid_arguments",
                "flag provided but not defined: "
                "-\\u003ca\\u003e\\u0026\\u0001\x7f\\ufffd\\u2028"),
        ""}},
      // A boolean value is quoted first, then escaped for JSON.
      {{"-version=<\x01\xff"},
       {2,
        Refusal("invalid_arguments",
                R"(invalid boolean value \"\u003c\\x01\\xff\" for -version: parse error)"),
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    ExpectOutcome(Run(c.args), c.want);
  }
}

TEST_F(CheckTest, Files) {
  fs::path fifo = dir_ / "fifo.zip";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(dir_ / "missing.zip", dir_ / "dangling.zip");
  fs::create_symlink(dir_ / "a.zip", dir_ / "link.zip");
  fs::create_directory(dir_ / "dir.zip");
  std::ofstream(dir_ / "empty.zip").close();
  const std::string kZeroDigest =
      "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

  const std::string not_regular = Refusal("input_error", "expected a regular ZIP file");
  const std::string no_status = Refusal("input_error", "unable to inspect ZIP file");
  const struct {
    std::string path;
    Expected want;
  } cases[] = {
      {"missing.zip", {2, no_status, ""}},
      {"dangling.zip", {2, no_status, ""}},
      {"dir.zip", {2, not_regular, ""}},
      // A named pipe is refused on its status alone: opening it would block.
      {"fifo.zip", {2, not_regular, ""}},
      {"/dev/null", {2, not_regular, ""}},
      {"link.zip", {0, Success(), ""}},
      {(dir_ / "a.zip").string(), {0, Success(), ""}},
      {"empty.zip",
       {1,
        R"({"schema_version":1,"ok":false,"sha256":")" + kZeroDigest +
            R"(","hash_checked":false,"error":"invalid_plugin_artifact",)"
            R"("message":"invalid_plugin_artifact: invalid_zip"})"
            "\n",
        ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ExpectOutcome(Run({c.path}), c.want);
  }
}

// Files the kernel serves stand in for failures that root cannot cause with
// permission bits: a regular file that even root may not open for reading,
// and one whose read fails after a successful open.
TEST_F(CheckTest, OpenFails) {
  CheckKernelFile("/proc/sys/vm/drop_caches", true, "unable to open ZIP file");
}

TEST_F(CheckTest, ReadFails) {
  CheckKernelFile("/proc/self/mem", false, "unable to read ZIP file");
}

TEST_F(CheckTest, SizeLimit) {
  const std::int64_t kMax = 33554432;
  fs::path big = dir_ / "big.zip";
  {
    std::ofstream out(big, std::ios::binary);
    out.seekp(kMax - 1);
    out.put('\0');
  }
  // The limit itself passes both size tests and reaches the ZIP reader.
  ExpectOutcome(Run({"big.zip"}),
                {1,
                 R"({"schema_version":1,"ok":false,"sha256":")" +
                     platform::sha256::HexDigest(std::string(kMax, '\0')) +
                     R"(","hash_checked":false,"error":"invalid_plugin_artifact",)"
                     R"("message":"invalid_plugin_artifact: invalid_zip"})"
                     "\n",
                 ""});
  fs::resize_file(big, kMax + 1);
  ExpectOutcome(Run({"big.zip"}), {1, Refusal("invalid_plugin_artifact", "archive_too_large"), ""});
}

// A file whose status shows 0 bytes but which yields more than the limit
// when read is refused on the bytes read. The kernel serves such a file: the
// memory map listing of a process with tens of thousands of mappings.
TEST_F(CheckTest, FileLargerThanItsStatus) {
  const std::size_t kPages = 50000;
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* base =
      mmap(nullptr, kPages * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  // Alternating protections keep the kernel from merging the mappings.
  for (std::size_t i = 0; i < kPages; i += 2) {
    mprotect(static_cast<char*>(base) + i * page, page, PROT_READ);
  }
  const std::string path = "/proc/" + std::to_string(getpid()) + "/smaps";
  struct stat status;
  const bool fits = stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                    status.st_size == 0 && ReadFile(path).size() > 33554432;
  if (fits) {
    ExpectOutcome(Run({path}), {1, Refusal("invalid_plugin_artifact", "archive_too_large"), ""});
  }
  munmap(base, kPages * page);
  if (!fits) GTEST_SKIP() << path << " is not an empty-looking file of more than 32 MiB here";
}

TEST_F(CheckTest, Digests) {
  std::string wrong = digest_;
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  ExpectOutcome(Run({"-sha256", wrong, "a.zip"}),
                {1,
                 R"({"schema_version":1,"ok":false,"sha256":")" + digest_ +
                     R"(","hash_checked":true,"error":"invalid_plugin_artifact",)"
                     R"("message":"invalid_plugin_artifact: hash_mismatch"})"
                     "\n",
                 ""});
}

// The checker reads no configuration: an OpenSSL configuration that leaves
// only the null provider (so no digest can be fetched) changes nothing.
TEST_F(CheckTest, IgnoresOpenSSLConfiguration) {
  const fs::path conf = dir_ / "null.cnf";
  std::ofstream(conf) << "openssl_conf = openssl_init\n"
                         "[openssl_init]\nproviders = provider_sect\n"
                         "[provider_sect]\nnull = null_sect\n"
                         "[null_sect]\nactivate = 1\n";
  ASSERT_EQ(setenv("OPENSSL_CONF", conf.c_str(), 1), 0);
  const ProcessResult got = Run({"a.zip"});
  unsetenv("OPENSSL_CONF");
  ExpectOutcome(got, {0, Success(), ""});
}

// What reaches stderr and which status is chosen when stdout cannot take the
// line: the failure replaces the outcome's status, help excepted.
TEST_F(CheckTest, UnwritableStdout) {
  const std::string result_failed = "write result: write /dev/stdout: Bad file descriptor\n";
  const struct {
    std::vector<std::string> args;
    Expected want;
  } cases[] = {
      {{}, {2, "", result_failed}},
      {{"a.zip"}, {2, "", result_failed}},
      {{"-sha256", std::string(64, '0'), "a.zip"}, {2, "", result_failed}},
      {{"-version"}, {2, "", "write version: write /dev/stdout: Bad file descriptor\n"}},
      {{"-h"}, {0, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    ExpectOutcome(Run(c.args, Stream::kReadOnly), c.want);
  }
}

// A stream closed at start is reopened on /dev/null: output is lost without
// a write failure, and the archive's descriptor cannot take its place.
TEST_F(CheckTest, ClosedStreams) {
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{}, 2},
      {{"a.zip"}, 0},
      {{"-sha256", std::string(64, '0'), "a.zip"}, 1},
      {{"-version"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Joined(c.args));
    ProcessOptions options;
    options.args = c.args;
    options.cwd = dir_;
    options.in = Stream::kClosed;
    options.out = Stream::kClosed;
    options.err = Stream::kClosed;
    ProcessResult got = RunProcess(Binary(), options);
    EXPECT_EQ(got.signal, 0);
    EXPECT_EQ(got.status, c.status);
  }
}

// A pipe whose reader has gone ends the process by SIGPIPE, even when the
// signal was ignored and blocked by whoever started it.
TEST_F(CheckTest, BrokenPipe) {
  for (bool inherited : {false, true}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"a.zip"}, {"-version"}, {}}) {
      SCOPED_TRACE(Joined(args) + (inherited ? " ignored" : ""));
      ProcessOptions options;
      options.args = args;
      options.cwd = dir_;
      options.out = Stream::kBrokenPipe;
      options.inherit_sigpipe_ignored_and_blocked = inherited;
      ProcessResult got = RunProcess(Binary(), options);
      EXPECT_EQ(got.signal, SIGPIPE);
      EXPECT_EQ(got.err, "");
    }
  }
}

// The same holds for standard error, reached when stdout cannot be written.
TEST_F(CheckTest, BrokenPipeOnStderr) {
  ProcessOptions options;
  options.args = {"a.zip"};
  options.cwd = dir_;
  options.out = Stream::kReadOnly;
  options.err = Stream::kBrokenPipe;
  options.inherit_sigpipe_ignored_and_blocked = true;
  EXPECT_EQ(RunProcess(Binary(), options).signal, SIGPIPE);
}

}  // namespace
