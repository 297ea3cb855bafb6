#include "tests/support/zip_builder.h"

#include <libdeflate.h>

#include <cstdlib>

namespace testsupport {
namespace {

void put16(std::string& out, std::uint64_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint64_t v) {
  put16(out, v & 0xFFFF);
  put16(out, (v >> 16) & 0xFFFF);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, v & 0xFFFFFFFF);
  put32(out, v >> 32);
}

}  // namespace

std::string Deflate(std::string_view data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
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
    const std::string data = e.raw_data      ? *e.raw_data
                             : e.method == 8 ? Deflate(e.content)
                                             : e.content;
    const std::uint32_t crc = e.crc32.value_or(Crc32(e.content));
    const std::uint64_t compressed = e.compressed_size.value_or(data.size());
    const std::uint64_t uncompressed = e.uncompressed_size.value_or(e.content.size());
    const std::uint64_t local_offset = e.local_header_offset.value_or(offset);
    std::uint16_t flags = e.flags;
    if (e.descriptor != Descriptor::kNone) flags |= 0x0008;
    const std::string& local_name = e.local_name ? *e.local_name : e.name;

    put32(out, e.local_signature);
    put16(out, 20);
    put16(out, flags);
    put16(out, e.method);
    put32(out, 0);  // modification time and date
    put32(out, crc);
    put32(out, compressed & 0xFFFFFFFF);
    put32(out, uncompressed & 0xFFFFFFFF);
    put16(out, local_name.size());
    put16(out, e.local_extra.size());
    out += local_name;
    out += e.local_extra;
    out += data;
    if (e.descriptor == Descriptor::kWithSignature) put32(out, 0x08074b50);
    if (e.descriptor != Descriptor::kNone) {
      put32(out, e.descriptor_crc32.value_or(crc));
      put32(out, compressed & 0xFFFFFFFF);
      put32(out, uncompressed & 0xFFFFFFFF);
    }

    std::string extra;
    if (e.zip64) {
      put16(extra, 0x0001);
      put16(extra, 24);
      put64(extra, uncompressed);
      put64(extra, compressed);
      put64(extra, local_offset);
    }
    extra += e.central_extra;
    put32(directory, 0x02014b50);
    put16(directory, e.version_made_by);
    put16(directory, e.zip64 ? 45 : 20);
    put16(directory, flags);
    put16(directory, e.method);
    put32(directory, 0);
    put32(directory, crc);
    put32(directory, e.zip64 ? 0xFFFFFFFF : compressed & 0xFFFFFFFF);
    put32(directory, e.zip64 ? 0xFFFFFFFF : uncompressed & 0xFFFFFFFF);
    put16(directory, e.name.size());
    put16(directory, extra.size());
    put16(directory, e.comment.size());
    put16(directory, 0);  // disk number
    put16(directory, 0);  // internal attributes
    put32(directory, e.external_attributes);
    put32(directory, e.zip64 ? 0xFFFFFFFF : local_offset & 0xFFFFFFFF);
    directory += e.name;
    directory += extra;
    directory += e.comment;
  }
  out += archive.before_directory;
  const std::uint64_t directory_offset = archive.directory_offset.value_or(out.size());
  const std::uint64_t count = archive.entry_count.value_or(archive.entries.size());
  out += directory;
  out += archive.after_directory;

  if (archive.zip64_end) {
    const std::uint64_t end64 = out.size();
    put32(out, 0x06064b50);
    put64(out, 44);  // size of the rest of the record
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, directory.size());
    put64(out, directory_offset);
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, end64);
    put32(out, 1);
  }
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, archive.zip64_end ? 0xFFFF : count & 0xFFFF);
  put16(out, archive.zip64_end ? 0xFFFF : count & 0xFFFF);
  put32(out, archive.zip64_end ? 0xFFFFFFFF : directory.size() & 0xFFFFFFFF);
  put32(out, archive.zip64_end ? 0xFFFFFFFF : directory_offset & 0xFFFFFFFF);
  put16(out, archive.comment.size());
  out += archive.comment;
  return out;
}

}  // namespace testsupport
