// Test-only ZIP writer whose every header field can be set, so that each
// malformed archive a test needs is built in the test itself. Defaults give a
// well-formed archive: sizes and CRC-32 computed, method 0, MS-DOS host.
#ifndef VESCORA_TESTS_SUPPORT_ZIP_BUILDER_H_
#define VESCORA_TESTS_SUPPORT_ZIP_BUILDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Version-made-by values: host system in the high byte, version 2.0 below.
inline constexpr std::uint16_t kMadeByDos = 0x0014;
inline constexpr std::uint16_t kMadeByUnix = 0x0314;
inline constexpr std::uint16_t kMadeByMac = 0x1314;
inline constexpr std::uint16_t kMadeByNtfs = 0x0B14;

// External attributes holding a Unix mode.
inline constexpr std::uint32_t UnixMode(std::uint32_t mode) { return mode << 16; }

enum class Descriptor { kNone, kWithSignature, kWithoutSignature };

struct ZipEntry {
  std::string name{};
  std::string content{};       // the uncompressed bytes
  std::uint16_t method = 0;  // 8 deflates `content`; any other stores it as it is
  // Written as the entry's data in place of the encoded content.
  std::optional<std::string> raw_data{};

  std::uint16_t version_made_by = kMadeByDos;
  std::uint32_t external_attributes = 0;
  std::uint16_t flags = 0;  // bit 3 is set by itself when `descriptor` asks for one

  // Central-directory values; unset ones are computed from the content.
  std::optional<std::uint32_t> crc32{};
  std::optional<std::uint64_t> compressed_size{};
  std::optional<std::uint64_t> uncompressed_size{};
  std::optional<std::uint64_t> local_header_offset{};
  // Writes the central sizes and offset as all ones, with their values in a
  // ZIP64 extra field.
  bool zip64 = false;
  std::string central_extra{};  // appended after the ZIP64 field, if any
  std::string comment{};

  std::string local_extra{};
  std::optional<std::string> local_name{};  // defaults to `name`
  std::uint32_t local_signature = 0x04034b50;

  Descriptor descriptor = Descriptor::kNone;
  std::optional<std::uint32_t> descriptor_crc32{};  // defaults to the entry's CRC-32
};

struct ZipArchive {
  std::vector<ZipEntry> entries{};
  std::string comment{};
  // Writes a ZIP64 end record and locator, leaving all ones in the classic record.
  bool zip64_end = false;
  // End-record values; unset ones are computed.
  std::optional<std::uint64_t> entry_count{};
  std::optional<std::uint64_t> directory_offset{};
  std::string before_directory{};  // raw bytes between the last entry and the central directory
  std::string after_directory{};   // raw bytes between the central directory and the end records
};

// The archive's bytes.
std::string Build(const ZipArchive& archive);

// Raw DEFLATE of `data`.
std::string Deflate(std::string_view data);

// The CRC-32 of `data`.
std::uint32_t Crc32(std::string_view data);

}  // namespace testsupport

#endif  // VESCORA_TESTS_SUPPORT_ZIP_BUILDER_H_
