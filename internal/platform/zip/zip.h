// A ZIP archive reader over bytes held in memory. It never copies the archive:
// entry names point into it and entry data is inflated straight into the
// caller's buffer. It reads stored and DEFLATE entries, ZIP64 sizes and
// offsets, and the Unix and MS-DOS file types of entries. It is not a general
// extractor: no encryption, no multi-disk archives, no streaming.
//
// Its fault texts are for diagnosis only; callers map each fault to their own
// reason by the stage that met it (opening the archive, an entry, or reading).
#ifndef VESCORA_INTERNAL_PLATFORM_ZIP_ZIP_H_
#define VESCORA_INTERNAL_PLATFORM_ZIP_ZIP_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "internal/platform/errors/errors.h"

namespace platform::zip {

enum class FileType : std::uint8_t {
  kRegular,
  kDirectory,
  kSymlink,
  kNamedPipe,
  kCharDevice,
  kBlockDevice,
  kSocket,
};

// One central-directory file header, sizes and offset already taken from the
// ZIP64 extra field where the 32-bit fields hold all ones.
struct Entry {
  std::string_view name;  // the stored bytes, whatever the UTF-8 flag says
  // From the host system and external attributes; a regular file whose name
  // ends in "/" is a directory.
  FileType type = FileType::kRegular;
  // A directory by its attributes or by a trailing "/"; may stand beside a
  // link, pipe, device or socket type, which then carries both marks.
  bool directory_mark = false;
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;
};

// An opened archive: the well-formed central-directory headers, listed in
// order. Entries are parsed again on each walk instead of being kept, so a
// directory of many tiny headers costs no memory beyond the archive itself.
class Archive {
 public:
  class Iterator {
   public:
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;

    const Entry& operator*() const { return entry_; }
    const Entry* operator->() const { return &entry_; }
    Iterator& operator++();
    void operator++(int) { ++*this; }
    bool operator==(const Iterator& other) const { return remaining_ == other.remaining_; }

   private:
    friend class Archive;
    Iterator(std::string_view data, std::uint64_t offset, std::uint64_t remaining);
    void Load();

    std::string_view data_;
    std::uint64_t offset_ = 0;
    std::uint64_t remaining_ = 0;
    Entry entry_;
  };

  // Finds the end records and counts the central-directory headers. Fails when
  // the end record is missing or damaged, or when the well-formed headers read
  // in sequence disagree with its entry count (compared modulo 65536).
  static Result<Archive> Open(std::string_view data);

  std::uint64_t size() const { return entries_; }
  Iterator begin() const { return Iterator(data_, directory_offset_, entries_); }
  Iterator end() const { return Iterator(data_, 0, 0); }

 private:
  Archive(std::string_view data, std::uint64_t directory_offset, std::uint64_t entries)
      : data_(data), directory_offset_(directory_offset), entries_(entries) {}

  std::string_view data_;
  std::uint64_t directory_offset_ = 0;
  std::uint64_t entries_ = 0;
};

// An entry whose local header has been read: ready to yield its bytes.
class EntryReader {
 public:
  // Reads the local header at the entry's offset. An entry named with a
  // trailing "/" opens whatever its method; any other needs method 0 or 8.
  static Result<EntryReader> Open(std::string_view archive, const Entry& entry);

  // Yields the whole uncompressed entry into `out`, whose size must be the
  // entry's declared uncompressed size. Fails when the data gives more or
  // fewer bytes than that, when DEFLATE data is damaged, or when the CRC-32
  // (and the data descriptor's, when flag bit 3 is set) disagrees with the
  // recorded one. A directory-named entry yields nothing, so it fails unless
  // it declares 0 bytes.
  Error ReadAll(std::span<char> out) const;

 private:
  EntryReader(const Entry& entry, std::string_view data, std::string_view after_data)
      : entry_(entry), data_(data), after_data_(after_data) {}

  Entry entry_;
  std::string_view data_;        // at most the compressed size, cut at the archive's end
  std::string_view after_data_;  // from the end of the declared data to the archive's end
};

}  // namespace platform::zip

#endif  // VESCORA_INTERNAL_PLATFORM_ZIP_ZIP_H_
