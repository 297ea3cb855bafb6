// Hostile archives, each built from a valid package by one change, and the
// reason Verify must give for it. Shared by the hostile-archive tests and by
// the program that writes them out for scripts/memcheck.sh.
#ifndef VESCORA_TESTS_HOSTILE_HOSTILE_CASES_H_
#define VESCORA_TESTS_HOSTILE_HOSTILE_CASES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/runtimeprotocol/manifest_fixture.h"
#include "tests/support/zip_builder.h"

namespace hostile {

using testsupport::ZipArchive;
using testsupport::ZipEntry;

struct Case {
  std::string name;
  std::string archive;
  std::string reason;  // after "invalid_plugin_artifact: "; empty when the package is accepted
};

inline constexpr std::uint64_t kMiB = 1 << 20;

// manifest.json and its entrypoint, stored.
inline ZipArchive ValidPackage() {
  ZipArchive z;
  z.entries = {ZipEntry{.name = "manifest.json",
                        .content = std::string(runtimeprotocol::fixture::kValidManifestJSON)},
               ZipEntry{.name = "src/main.py", .content = "print('hello')\n"}};
  return z;
}

// Many central entries sharing one local header and one deflate stream: each
// expands to 1 MiB, so their sum passes the expanded-size budget while the
// archive stays a few KiB.
inline std::string OverlappingBomb() {
  ZipArchive z = ValidPackage();
  const std::string mebibyte(kMiB, 'a');
  ZipEntry shared{.name = "bomb/0", .content = mebibyte, .method = 8};
  const std::uint64_t shared_offset = testsupport::Build(z).find("PK\1\2");
  shared.local_header_offset = shared_offset;
  z.entries.push_back(shared);
  const std::string stream = testsupport::Deflate(mebibyte);
  for (int i = 1; i < 160; ++i) {
    ZipEntry alias = shared;
    alias.name = std::string("bomb/").append(std::to_string(i));
    alias.raw_data = "";
    alias.compressed_size = stream.size();
    alias.uncompressed_size = kMiB;
    alias.crc32 = testsupport::Crc32(mebibyte);
    z.entries.push_back(alias);
  }
  // The first bomb entry's local header is written where the central
  // directory of the plain package would begin; every alias points there.
  return testsupport::Build(z);
}

inline std::vector<Case> Cases() {
  std::vector<Case> cases;
  auto add = [&](std::string name, const ZipArchive& z, std::string reason) {
    cases.push_back({std::move(name), testsupport::Build(z), std::move(reason)});
  };

  cases.push_back({"overlapping entries sharing one deflate stream", OverlappingBomb(),
                   "expanded_size_exceeded"});
  {
    ZipArchive z = ValidPackage();
    z.entries.push_back(ZipEntry{.name = "big.bin",
                                 .content = std::string(16 * kMiB, '\0'),
                                 .method = 8,
                                 .uncompressed_size = 1000});
    add("deflate stream expanding far past its declared size", z, "entry_corrupt");
  }
  for (const auto& [what, size] :
       {std::pair{"2^64-1", ~std::uint64_t{0}}, std::pair{"2^63", std::uint64_t{1} << 63}}) {
    ZipArchive z = ValidPackage();
    z.entries[1].zip64 = true;
    z.entries[1].uncompressed_size = size;
    add(std::string("ZIP64 uncompressed size ").append(what), z, "expanded_size_exceeded");
  }
  {
    ZipArchive z = ValidPackage();
    z.entries[1].zip64 = true;
    z.entries[1].compressed_size = ~std::uint64_t{0};
    add("ZIP64 compressed size 2^64-1 on a stored entry", z, "entry_corrupt");
    // The size only bounds the read: the deflate stream ends by itself.
    z.entries[1].method = 8;
    add("ZIP64 compressed size 2^64-1 on a deflate entry", z, "");
  }
  {
    ZipArchive z = ValidPackage();
    z.entries[1].zip64 = true;
    z.entries[1].local_header_offset = ~std::uint64_t{0} - 10;
    add("ZIP64 local header offset near 2^64", z, "entry_open_failed");
    z.entries[1].zip64 = false;
    z.entries[1].local_header_offset = 0xFFFFFFFE;
    add("local header offset beyond the archive", z, "entry_open_failed");
  }
  {
    // The central directory begins right after the two local entries.
    ZipArchive z = ValidPackage();
    const std::uint64_t directory = testsupport::Build(z).find("PK\1\2");
    z.entries[1].local_header_offset = directory;
    add("local header offset pointing at the central directory", z, "entry_open_failed");
  }
  {
    ZipArchive z = ValidPackage();
    z.directory_offset = 1u << 30;
    add("central directory offset beyond the archive", z, "invalid_zip");
    z.zip64_end = true;
    z.directory_offset = ~std::uint64_t{0};
    add("ZIP64 central directory offset 2^64-1", z, "invalid_zip");
  }
  {
    ZipArchive z = ValidPackage();
    z.directory_offset = testsupport::Build(z).find("PK\1\2") + 46;
    add("central directory offset into the middle of a header", z, "invalid_zip");
  }
  {
    // A false end record in the comment, whose own comment length fits what
    // follows it, is the last one and so the one read; it names no directory.
    ZipArchive z = ValidPackage();
    std::string fake("PK\5\6", 4);
    fake += std::string("\0\0\0\0\1\0\1\0", 8);         // disks; one entry
    fake += std::string("\x2e\0\0\0\0\0\0\0\0\0", 10);  // size 46, offset 0, no comment
    z.comment = std::string("note ").append(fake);
    add("end record comment holding a false end record", z, "invalid_zip");
  }
  {
    // 65537 headers behind a classic count of 1: every header is listed.
    ZipArchive z = ValidPackage();
    for (int i = 0; i < 65535; ++i)
      z.entries.push_back(ZipEntry{.name = std::string("f").append(std::to_string(i))});
    z.entry_count = 1;
    add("entry count 65536 below the headers", z, "too_many_entries");
  }
  {
    ZipArchive z = ValidPackage();
    z.zip64_end = true;
    z.entry_count = 2 + 65536;
    add("ZIP64 entry count 65536 above the headers", z, "");
  }
  for (const std::string_view name :
       {std::string_view("src/a\0b.py", 10), std::string_view("src\\main.py"),
        std::string_view("../main.py"), std::string_view("src/../../main.py"),
        std::string_view("/etc/passwd"), std::string_view("C:/main.py"),
        std::string_view("C:main.py"), std::string_view("CON"), std::string_view("src/nul.txt"),
        std::string_view("Lpt1.py"), std::string_view("aux/x.py"), std::string_view("COM0")}) {
    ZipArchive z = ValidPackage();
    z.entries.insert(z.entries.begin(), ZipEntry{.name = std::string(name), .content = "x"});
    add(std::string("entry name ").append(name), z, "unsafe_entry");
  }
  return cases;
}

}  // namespace hostile

#endif  // VESCORA_TESTS_HOSTILE_HOSTILE_CASES_H_
