// The reader walks fixed-layout records with one bounds idiom: a record of n
// bytes at `offset` fits only when `n <= size - offset`, with `offset <= size`
// established first, so no sum can overflow. Inflating and CRC-32 are left
// to libdeflate, kept behind InflateInto and Crc32Of.
#include "internal/platform/zip/zip.h"

#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace platform::zip {
namespace {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

constexpr std::uint64_t kLocalHeaderBytes = 30;
constexpr std::uint64_t kCentralHeaderBytes = 46;
constexpr std::uint64_t kEndBytes = 22;
constexpr std::uint64_t kEnd64LocatorBytes = 20;
constexpr std::uint64_t kEnd64Bytes = 56;
constexpr std::uint64_t kMaxCommentBytes = 0xFFFF;

constexpr std::uint16_t kZip64ExtraTag = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;

const Error& ErrFormat() {
  static const Error e = Error::New("zip: not a valid zip file");
  return e;
}

// Little-endian reads from a range already known to hold them.
std::uint16_t U16(std::string_view d, std::uint64_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(d[at]) |
                                    static_cast<unsigned char>(d[at + 1]) << 8);
}
std::uint32_t U32(std::string_view d, std::uint64_t at) {
  return static_cast<std::uint32_t>(U16(d, at)) | static_cast<std::uint32_t>(U16(d, at + 2)) << 16;
}
std::uint64_t U64(std::string_view d, std::uint64_t at) {
  return static_cast<std::uint64_t>(U32(d, at)) | static_cast<std::uint64_t>(U32(d, at + 4)) << 32;
}

// True when `n` bytes start at `offset` inside `d`.
bool Fits(std::string_view d, std::uint64_t offset, std::uint64_t n) {
  return offset <= d.size() && n <= d.size() - offset;
}

struct EndRecord {
  std::uint64_t offset = 0;  // where the classic end record starts
  std::uint64_t disk_entries = 0;
  std::uint64_t entries = 0;
  std::uint64_t directory_offset = 0;
};

// The classic end record sits in the last 22 + 65535 bytes; the last signature
// whose comment fits in what follows it wins.
std::optional<EndRecord> FindEnd(std::string_view d) {
  if (d.size() < kEndBytes) return std::nullopt;
  const std::uint64_t last = d.size() - kEndBytes;
  const std::uint64_t first = last > kMaxCommentBytes ? last - kMaxCommentBytes : 0;
  for (std::uint64_t at = last + 1; at-- > first;) {
    if (U32(d, at) != kEndSignature) continue;
    if (U16(d, at + 20) > d.size() - at - kEndBytes) continue;
    return EndRecord{at, U16(d, at + 8), U16(d, at + 10), U32(d, at + 16)};
  }
  return std::nullopt;
}

// Replaces the classic values with the ZIP64 end record's when a locator
// precedes the classic record. No locator leaves the classic values as they are.
Error ReadEnd64(std::string_view d, EndRecord& end) {
  if (end.offset < kEnd64LocatorBytes) return Error();
  const std::uint64_t locator = end.offset - kEnd64LocatorBytes;
  if (U32(d, locator) != kEnd64LocatorSignature) return Error();
  // Only single-disk archives exist here; a locator naming others is not ours.
  if (U32(d, locator + 4) != 0 || U32(d, locator + 16) != 1) return Error();
  const std::uint64_t at = U64(d, locator + 8);
  if (!Fits(d, at, kEnd64Bytes) || U32(d, at) != kEnd64Signature) return ErrFormat();
  end.entries = U64(d, at + 32);
  end.directory_offset = U64(d, at + 48);
  return Error();
}

FileType TypeOf(std::uint16_t version_made_by, std::uint32_t external_attributes) {
  switch (version_made_by >> 8) {
    case 3:   // Unix
    case 19:  // macOS
      switch ((external_attributes >> 16) & 0xF000) {
        case 0x4000:
          return FileType::kDirectory;
        case 0xA000:
          return FileType::kSymlink;
        case 0x1000:
          return FileType::kNamedPipe;
        case 0x2000:
          return FileType::kCharDevice;
        case 0x6000:
          return FileType::kBlockDevice;
        case 0xC000:
          return FileType::kSocket;
        default:  // 0x8000, and modes without file-type bits
          return FileType::kRegular;
      }
    case 0:   // MS-DOS
    case 11:  // NTFS
    case 14:  // VFAT
      return (external_attributes & 0x10) != 0 ? FileType::kDirectory : FileType::kRegular;
    default:
      return FileType::kRegular;
  }
}

// Parses the central header at `at`; nothing when it is not a well-formed one.
// `next` receives the offset just past it.
std::optional<Entry> ParseCentral(std::string_view d, std::uint64_t at, std::uint64_t& next) {
  if (!Fits(d, at, kCentralHeaderBytes) || U32(d, at) != kCentralHeaderSignature) {
    return std::nullopt;
  }
  const std::uint64_t name_bytes = U16(d, at + 28);
  const std::uint64_t extra_bytes = U16(d, at + 30);
  const std::uint64_t comment_bytes = U16(d, at + 32);
  const std::uint64_t variable = at + kCentralHeaderBytes;
  if (!Fits(d, variable, name_bytes + extra_bytes + comment_bytes)) return std::nullopt;

  Entry e;
  e.version_made_by = U16(d, at + 4);
  e.flags = U16(d, at + 8);
  e.method = U16(d, at + 10);
  e.crc32 = U32(d, at + 16);
  e.compressed_size = U32(d, at + 20);
  e.uncompressed_size = U32(d, at + 24);
  e.external_attributes = U32(d, at + 38);
  e.local_header_offset = U32(d, at + 42);
  e.name = d.substr(variable, name_bytes);

  bool need_uncompressed = e.uncompressed_size == 0xFFFFFFFF;
  bool need_compressed = e.compressed_size == 0xFFFFFFFF;
  bool need_offset = e.local_header_offset == 0xFFFFFFFF;
  std::string_view extra = d.substr(variable + name_bytes, extra_bytes);
  while (extra.size() >= 4) {
    const std::uint16_t tag = U16(extra, 0);
    const std::uint64_t field_bytes = U16(extra, 2);
    if (field_bytes > extra.size() - 4) return std::nullopt;
    std::string_view field = extra.substr(4, field_bytes);
    extra.remove_prefix(4 + field_bytes);
    if (tag != kZip64ExtraTag) continue;
    // The 64-bit values appear in this order, each only when its 32-bit
    // field is all ones.
    for (auto [need, value] : {std::pair{&need_uncompressed, &e.uncompressed_size},
                               std::pair{&need_compressed, &e.compressed_size},
                               std::pair{&need_offset, &e.local_header_offset}}) {
      if (!*need) continue;
      if (field.size() < 8) return std::nullopt;
      *value = U64(field, 0);
      field.remove_prefix(8);
      *need = false;
    }
  }
  // An uncompressed size of exactly 2^32-1 is plausible in an archive written
  // without ZIP64; a compressed size or offset of all ones without its 64-bit
  // value leaves nothing to read the data by.
  if (need_compressed || need_offset) return std::nullopt;

  e.type = TypeOf(e.version_made_by, e.external_attributes);
  const bool slash = !e.name.empty() && e.name.back() == '/';
  if (slash && e.type == FileType::kRegular) e.type = FileType::kDirectory;
  e.directory_mark = slash || e.type == FileType::kDirectory;
  next = variable + name_bytes + extra_bytes + comment_bytes;
  return e;
}

enum class InflateResult { kExact, kTooLong, kTooShort, kDamaged };

// One decompressor serves every entry: allocating and clearing its tables for
// each of thousands of small entries cost more than inflating them. It keeps
// nothing from one call to the next but scratch space.
libdeflate_decompressor* Decompressor() {
  struct Free {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
  };
  thread_local const std::unique_ptr<libdeflate_decompressor, Free> d(
      libdeflate_alloc_decompressor());
  return d.get();
}

// One-shot raw DEFLATE into exactly `out`. libdeflate reports output that does
// not fit as insufficient space, and a stream that ends early as success with
// fewer bytes.
InflateResult InflateInto(std::string_view in, std::span<char> out) {
  libdeflate_decompressor* d = Decompressor();
  if (d == nullptr) return InflateResult::kDamaged;
  char none = 0;
  std::size_t out_bytes = 0;
  const libdeflate_result r = libdeflate_deflate_decompress(
      d, in.data(), in.size(), out.empty() ? &none : out.data(), out.size(), &out_bytes);
  switch (r) {
    case LIBDEFLATE_SUCCESS:
      return out_bytes == out.size() ? InflateResult::kExact : InflateResult::kTooShort;
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return InflateResult::kTooLong;
    default:
      return InflateResult::kDamaged;
  }
}

std::uint32_t Crc32Of(std::span<const char> bytes) {
  return libdeflate_crc32(0, bytes.data(), bytes.size());
}

}  // namespace

Archive::Iterator::Iterator(std::string_view data, std::uint64_t offset, std::uint64_t remaining)
    : data_(data), offset_(offset), remaining_(remaining) {
  Load();
}

void Archive::Iterator::Load() {
  if (remaining_ == 0) return;
  std::uint64_t next = offset_;
  std::optional<Entry> entry = ParseCentral(data_, offset_, next);
  // Open counted exactly this many well-formed headers from here on, so a
  // missing one means the bytes changed under the archive: no walk may go on.
  if (!entry) std::abort();
  entry_ = *entry;
  offset_ = next;
}

Archive::Iterator& Archive::Iterator::operator++() {
  --remaining_;
  Load();
  return *this;
}

Result<Archive> Archive::Open(std::string_view data) {
  std::optional<EndRecord> end = FindEnd(data);
  if (!end) return ErrFormat();
  if (end->disk_entries == 0xFFFF || end->entries == 0xFFFF ||
      end->directory_offset == 0xFFFFFFFF) {
    if (Error err = ReadEnd64(data, *end)) return err;
  }
  if (end->directory_offset >= data.size()) return ErrFormat();

  // The 16-bit count of classic archives wraps, so headers are read until the
  // first that is not one and the counts are compared modulo 65536.
  std::uint64_t count = 0;
  for (std::uint64_t at = end->directory_offset, next = 0; ParseCentral(data, at, next);
       at = next) {
    ++count;
  }
  if ((count & 0xFFFF) != (end->entries & 0xFFFF)) return ErrFormat();
  return Archive(data, end->directory_offset, count);
}

Result<EntryReader> EntryReader::Open(std::string_view archive, const Entry& entry) {
  const std::uint64_t at = entry.local_header_offset;
  if (!Fits(archive, at, kLocalHeaderBytes) || U32(archive, at) != kLocalHeaderSignature) {
    return Error::New("zip: local file header missing");
  }
  // Data placed past the archive's end reads as empty, and so fails later as
  // cut short unless the entry declares nothing.
  std::uint64_t data_offset = at + kLocalHeaderBytes;
  const std::uint64_t skip = std::uint64_t{U16(archive, at + 26)} + U16(archive, at + 28);
  data_offset = skip <= archive.size() - data_offset ? data_offset + skip : archive.size();
  const std::string_view tail = archive.substr(data_offset);

  const bool named_directory = !entry.name.empty() && entry.name.back() == '/';
  if (!named_directory && entry.method != kMethodStored && entry.method != kMethodDeflate) {
    return Error::New("zip: unsupported compression method");
  }
  if (entry.compressed_size > tail.size()) return EntryReader(entry, tail, {});
  return EntryReader(entry, tail.substr(0, entry.compressed_size),
                     tail.substr(entry.compressed_size));
}

Error EntryReader::ReadAll(std::span<char> out) const {
  if (out.size() != entry_.uncompressed_size) return Error::New("zip: wrong output size");
  if (!entry_.name.empty() && entry_.name.back() == '/') {
    // A directory yields nothing and so has no end to check a CRC-32 at.
    if (!out.empty()) return Error::New("zip: directory with data");
    return Error();
  }

  if (entry_.method == kMethodStored) {
    if (data_.size() > out.size()) return Error::New("zip: more data than declared");
    if (data_.size() < out.size()) return Error::New("zip: data ends before declared size");
    if (!out.empty()) std::memcpy(out.data(), data_.data(), out.size());
  } else {
    switch (InflateInto(data_, out)) {
      case InflateResult::kExact:
        break;
      case InflateResult::kTooLong:
        return Error::New("zip: more data than declared");
      case InflateResult::kTooShort:
        return Error::New("zip: data ends before declared size");
      case InflateResult::kDamaged:
        return Error::New("zip: damaged deflate data");
    }
  }

  const std::uint32_t crc = Crc32Of(out);
  if ((entry_.flags & kFlagDataDescriptor) != 0) {
    // The descriptor's signature is optional; its size fields are not needed.
    std::string_view descriptor = after_data_;
    if (descriptor.size() >= 4 && U32(descriptor, 0) == kDataDescriptorSignature) {
      descriptor.remove_prefix(4);
    }
    if (descriptor.size() < 4) return Error::New("zip: data descriptor missing");
    if (U32(descriptor, 0) != entry_.crc32 || crc != entry_.crc32) {
      return Error::New("zip: checksum error");
    }
    return Error();
  }
  if (entry_.crc32 != 0 && crc != entry_.crc32) return Error::New("zip: checksum error");
  return Error();
}

}  // namespace platform::zip
