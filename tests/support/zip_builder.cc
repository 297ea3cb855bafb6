/*
 * Turns a ZipArchive description into archive bytes: each entry's local header, data and optional
 * data descriptor go straight into the output, while its central-directory record is gathered in a
 * separate buffer that is appended after all entries and the before_directory bytes. Optional
 * fields left unset are computed from the content; set ones are written as given, so a test can
 * make any field disagree with the data. An optional ZIP64 end record and locator come before the
 * classic end record.
 */
#include "tests/support/zip_builder.h"

#include <libdeflate.h>

#include <cstdlib>

namespace testsupport {
namespace {

// Little-endian writers; each keeps only the low bits of its width, so oversized values are
// silently truncated.
void Put16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint64_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, (v >> 16) & 0xFFFF);
}
void Put64(std::string& out, std::uint64_t v) {
  Put32(out, v & 0xFFFFFFFF);
  Put32(out, v >> 32);
}

}  // namespace

std::string Deflate(std::string_view data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  // The buffer starts at libdeflate's worst-case size for this input and is shrunk to the real
  // length below.
  std::string out(libdeflate_deflate_compress_bound(c, data.size()), '\0');
  const std::size_t n =
      libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  if (n == 0) std::abort();  // the bound guarantees room
  out.resize(n);
  return out;
}

std::uint32_t Crc32(std::string_view data) { return libdeflate_crc32(0, data.data(), data.size()); }

std::string Build(const ZipArchive& archive) {
  std::string out;
  std::string directory;
  for (const ZipEntry& e : archive.entries) {
    const std::uint64_t offset = out.size();
    // raw_data takes precedence over method; method 8 deflates the content, and any other method
    // stores it unchanged.
    const std::string data = e.raw_data      ? *e.raw_data
                             : e.method == 8 ? Deflate(e.content)
                                             : e.content;
    // The CRC is always of the uncompressed content, even when raw_data replaces the encoded
    // bytes.
    const std::uint32_t crc = e.crc32.value_or(Crc32(e.content));
    const std::uint64_t compressed = e.compressed_size.value_or(data.size());
    const std::uint64_t uncompressed = e.uncompressed_size.value_or(e.content.size());
    const std::uint64_t local_offset = e.local_header_offset.value_or(offset);
    std::uint16_t flags = e.flags;
    // Bit 3 of the flags announces a trailing data descriptor.
    if (e.descriptor != Descriptor::kNone) flags |= 0x0008;
    const std::string& local_name = e.local_name ? *e.local_name : e.name;

    Put32(out, e.local_signature);
    Put16(out, 20);
    Put16(out, flags);
    Put16(out, e.method);
    Put32(out, 0);  // modification time and date
    Put32(out, crc);
    // Only the low 32 bits fit here; for example, a size of 0x100000005 is written as 5.
    Put32(out, compressed & 0xFFFFFFFF);
    Put32(out, uncompressed & 0xFFFFFFFF);
    Put16(out, local_name.size());
    Put16(out, e.local_extra.size());
    out += local_name;
    out += e.local_extra;
    out += data;
    if (e.descriptor == Descriptor::kWithSignature) Put32(out, 0x08074b50);
    if (e.descriptor != Descriptor::kNone) {
      Put32(out, e.descriptor_crc32.value_or(crc));
      Put32(out, compressed & 0xFFFFFFFF);
      Put32(out, uncompressed & 0xFFFFFFFF);
    }

    std::string extra;
    // ZIP64 extra field: header ID 1, then 24 data bytes holding three 8-byte values.
    if (e.zip64) {
      Put16(extra, 0x0001);
      Put16(extra, 24);
      Put64(extra, uncompressed);
      Put64(extra, compressed);
      Put64(extra, local_offset);
    }
    extra += e.central_extra;
    Put32(directory, 0x02014b50);
    Put16(directory, e.version_made_by);
    // Version needed to extract is 4.5 for ZIP64 entries and 2.0 otherwise.
    Put16(directory, e.zip64 ? 45 : 20);
    Put16(directory, flags);
    Put16(directory, e.method);
    Put32(directory, 0);
    Put32(directory, crc);
    Put32(directory, e.zip64 ? 0xFFFFFFFF : compressed & 0xFFFFFFFF);
    Put32(directory, e.zip64 ? 0xFFFFFFFF : uncompressed & 0xFFFFFFFF);
    Put16(directory, e.name.size());
    Put16(directory, extra.size());
    Put16(directory, e.comment.size());
    Put16(directory, 0);  // disk number
    Put16(directory, 0);  // internal attributes
    Put32(directory, e.external_attributes);
    Put32(directory, e.zip64 ? 0xFFFFFFFF : local_offset & 0xFFFFFFFF);
    directory += e.name;
    directory += extra;
    directory += e.comment;
  }
  out += archive.before_directory;
  // The offset is read after before_directory is appended, so those bytes lie between the last
  // entry and the directory.
  const std::uint64_t directory_offset = archive.directory_offset.value_or(out.size());
  const std::uint64_t count = archive.entry_count.value_or(archive.entries.size());
  out += directory;
  out += archive.after_directory;

  if (archive.zip64_end) {
    // The locator written below points back to this offset.
    const std::uint64_t end64 = out.size();
    Put32(out, 0x06064b50);
    // 44 bytes follow this field: 2+2+4+4+8+8+8+8.
    Put64(out, 44);  // size of the rest of the record
    Put16(out, 45);
    Put16(out, 45);
    Put32(out, 0);
    Put32(out, 0);
    Put64(out, count);
    Put64(out, count);
    Put64(out, directory.size());
    Put64(out, directory_offset);
    // Locator fields: disk number 0, the ZIP64 record's offset, and one disk in total.
    Put32(out, 0x07064b50);
    Put32(out, 0);
    Put64(out, end64);
    Put32(out, 1);
  }
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  // With a ZIP64 end record, the classic fields are all ones so readers use the ZIP64 values.
  Put16(out, archive.zip64_end ? 0xFFFF : count & 0xFFFF);
  Put16(out, archive.zip64_end ? 0xFFFF : count & 0xFFFF);
  Put32(out, archive.zip64_end ? 0xFFFFFFFF : directory.size() & 0xFFFFFFFF);
  Put32(out, archive.zip64_end ? 0xFFFFFFFF : directory_offset & 0xFFFFFFFF);
  Put16(out, archive.comment.size());
  out += archive.comment;
  return out;
}

}  // namespace testsupport
