/*
 * Checks the zip reader. Archive::Open parses the end record, any ZIP64 records and the central
 * directory, and iterating an Archive yields one Entry per central header in stored order.
 * EntryReader::Open takes the same bytes and one Entry, then checks the local header and the
 * compression method. ReadAll copies or inflates the data into a buffer sized from the entry's
 * uncompressed size, checking its length and CRC. Every Open fault gives one generic message,
 * while entry open and read faults keep distinct texts. The Build helper makes each archive, and
 * its ZipArchive and ZipEntry fields let a test damage one field at a time.
 */
#include "internal/platform/zip/zip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/zip_builder.h"

namespace platform::zip {
namespace {

using testsupport::Build;
using testsupport::Descriptor;
using testsupport::UnixMode;
using testsupport::ZipArchive;
using testsupport::ZipEntry;

// Copies the entries out by walking the archive, so tests can index them. The walk reads headers
// from the bytes Open was given, so those bytes must outlive the Archive and stay unchanged, as
// the death test shows.
std::vector<Entry> EntriesOf(const Archive& a) {
  std::vector<Entry> out;
  for (const Entry& e : a) out.push_back(e);
  return out;
}

// The first entry's bytes, or "open: <fault>" / "read: <fault>".
std::string ReadFirst(const std::string& bytes) {
  Result<Archive> a = Archive::Open(bytes);
  // When the archive itself fails to open, the result carries an "archive: " prefix, which sets it
  // apart from the entry's open and read faults.
  if (!a.ok()) return "archive: " + a.error().Text();
  // Only the first entry is read. Every caller builds at least one entry, which dereferencing
  // begin() needs.
  const Entry e = *a.value().begin();
  Result<EntryReader> r = EntryReader::Open(bytes, e);
  if (!r.ok()) return "open: " + r.error().Text();
  // The buffer is sized from the declared uncompressed size. ReadAll reports an error when the
  // data yields more or fewer bytes than that, so a clean read fills the buffer exactly.
  std::string out(e.uncompressed_size, '\0');
  // ReadAll returns an Error that tests true only on a fault, so a clean read falls through to
  // return the bytes.
  if (Error err = r.value().ReadAll(out)) return "read: " + err.Text();
  return out;
}

// Covers a directory, a deflated entry (method 8) and two entries with the same name. The
// same-name entries are both kept and listed in central directory order, not merged.
TEST(ArchiveTest, ListsEntriesInOrderAndReadsThem) {
  const std::string bytes =
      Build({.entries =
                 {
                     {.name = "manifest.json", .content = "{}"},
                     {.name = "src/", .content = ""},
                     {.name = "src/a.py", .content = "print(1)\n", .method = 8},
                     {.name = "same", .content = "1"},
                     {.name = "same", .content = "22"},
                 },
             .comment = "archive comment"});
  Result<Archive> a = Archive::Open(bytes);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  ASSERT_EQ(a.value().size(), 5u);
  const std::vector<Entry> entries = EntriesOf(a.value());
  std::vector<std::string> names, contents;
  for (const Entry& e : entries) {
    names.emplace_back(e.name);
    Result<EntryReader> r = EntryReader::Open(bytes, e);
    ASSERT_TRUE(r.ok()) << r.error().Text();
    std::string out(e.uncompressed_size, '\0');
    ASSERT_FALSE(r.value().ReadAll(out)) << e.name;
    contents.push_back(out);
  }
  // "same" appears twice, and each copy reads its own content, "1" and "22", so each Entry points
  // at its own local data.
  EXPECT_EQ(names, (std::vector<std::string>{"manifest.json", "src/", "src/a.py", "same", "same"}));
  EXPECT_EQ(contents, (std::vector<std::string>{"{}", "", "print(1)\n", "1", "22"}));
  EXPECT_EQ(entries[2].method, 8);
  // The trailing slash on "src/" gives that entry the directory type.
  EXPECT_EQ(entries[1].type, FileType::kDirectory);
}

// Each case damages one part of otherwise valid bytes. Open must refuse all of them with the same
// text, never one that names the check that failed.
TEST(ArchiveTest, OpenFaults) {
  const ZipEntry one{.name = "a", .content = "x"};
  // The recorded count of 2 disagrees with the single header, and Open compares the two.
  ZipArchive wrong_count{.entries = {one}, .entry_count = 2};
  // An offset of 1 MiB points far past the end of this tiny archive.
  ZipArchive offset_outside{.entries = {one}, .directory_offset = 1u << 20};
  ZipArchive bad_extra{.entries = {one}};
  bad_extra.entries[0].central_extra =
      std::string("\x99\x99\x09\x00xx", 6);  // 9 bytes claimed, 2 there
  ZipArchive escape_without_zip64{.entries = {one}};
  // An all-ones 32-bit field means the value lives in a ZIP64 extra field. With no such field
  // present, the entry is refused.
  escape_without_zip64.entries[0].compressed_size = 0xFFFFFFFF;
  ZipArchive offset_escape_without_zip64{.entries = {one}};
  offset_escape_without_zip64.entries[0].local_header_offset = 0xFFFFFFFF;
  std::string cut_end = Build({.entries = {one}});
  // With no comment, the end record is the last thing in the archive, so dropping one byte leaves
  // it shorter than its fixed size.
  cut_end.pop_back();
  std::string long_comment = Build({.entries = {one}, .comment = "abc"});
  long_comment.pop_back();  // the end record's comment length now runs past the end
  std::string zip64_bad = Build({.entries = {one}, .zip64_end = true});
  // Counting back from the end past the 22-byte end record, the 20-byte ZIP64 locator and the
  // 56-byte ZIP64 end record lands on that record's first byte.
  zip64_bad[zip64_bad.size() - 22 - 20 - 56] = 'X';  // the ZIP64 end record's signature

  struct Case {
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty input", ""},
      {"not an archive", "this is not a zip archive, only text"},
      {"end record cut short", cut_end},
      {"comment longer than what follows", long_comment},
      {"count disagrees", Build(wrong_count)},
      {"directory offset outside", Build(offset_outside)},
      {"extra field overruns its header", Build(bad_extra)},
      {"compressed size all ones without ZIP64", Build(escape_without_zip64)},
      {"offset all ones without ZIP64", Build(offset_escape_without_zip64)},
      {"ZIP64 end record damaged", zip64_bad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<Archive> a = Archive::Open(c.bytes);
    ASSERT_FALSE(a.ok());
    EXPECT_EQ(a.error().Text(), "zip: not a valid zip file");
  }
}

TEST(ArchiveTest, HeadersAreReadUntilTheFirstThatIsNotOne) {
  // Junk after the central directory ends the walk; the count still agrees.
  const std::string bytes =
      Build({.entries = {{.name = "a", .content = "x"}}, .after_directory = std::string(64, 'J')});
  Result<Archive> a = Archive::Open(bytes);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  // Only one entry is found even though 64 junk bytes follow the directory, and the count in the
  // end record agrees with it.
  EXPECT_EQ(a.value().size(), 1u);
  EXPECT_EQ(ReadFirst(bytes), "x");
}

// A walk trusts the count Open made; bytes changed since then stop the process
// rather than end the walk early or read a header that is not one.
TEST(ArchiveDeathTest, HeaderGoneAfterOpen) {
  std::string bytes = Build({.entries = {{.name = "a", .content = "x"}}});
  Result<Archive> a = Archive::Open(bytes);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  // Overwriting the first byte of the central header signature after Open leaves the walk
  // expecting a header that is no longer there.
  bytes[bytes.find("PK\x01\x02")] = 'J';
  // An empty pattern matches any death message, so only the process ending is checked.
  EXPECT_DEATH(EntriesOf(a.value()), "");
}

TEST(ArchiveTest, EntryCountIsComparedModulo65536) {
  // The classic record holds 65537 as 1; every header is still listed.
  ZipArchive z;
  // With 65537 headers, the end record's 16-bit count holds 65537 mod 65536 = 1. Open accepts this
  // as agreeing, and size() still reports every header.
  z.entries.assign(65537, ZipEntry{.name = "e"});
  const std::string bytes = Build(z);
  Result<Archive> a = Archive::Open(bytes);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  EXPECT_EQ(a.value().size(), 65537u);
  std::uint64_t walked = 0;
  // Adding the bool counts the entries named "e". This confirms the walk itself yields all 65537,
  // not just a stored count.
  for (const Entry& e : a.value()) walked += e.name == "e";
  EXPECT_EQ(walked, 65537u);
}

TEST(ArchiveTest, Zip64RecordsAndExtraFields) {
  // "pad" comes first so that "big" gets a nonzero local header offset, giving the ZIP64 offset a
  // real value to carry.
  ZipArchive z{
      .entries = {{.name = "pad", .content = "p"},
                  {.name = "big", .content = std::string(1000, 'z'), .method = 8, .zip64 = true}},
      .zip64_end = true};
  const std::string bytes = Build(z);
  Result<Archive> a = Archive::Open(bytes);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  const std::vector<Entry> entries = EntriesOf(a.value());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].uncompressed_size, 1000u);
  EXPECT_GT(entries[1].local_header_offset, 0u);
  // 1000 repeated bytes deflate to fewer than 1000. This shows the compressed size was read as its
  // own value, not as a copy of the uncompressed size.
  EXPECT_LT(entries[1].compressed_size, 1000u);
  Result<EntryReader> r = EntryReader::Open(bytes, entries[1]);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  std::string out(1000, '\0');
  EXPECT_FALSE(r.value().ReadAll(out));
  EXPECT_EQ(out, std::string(1000, 'z'));

  // Only the fields whose 32-bit value is all ones are taken from the extra
  // field, in the order uncompressed, compressed, offset.
  ZipArchive partial{.entries = {{.name = "f", .content = "abc"}}};
  // Only the uncompressed size is all ones, so the extra field supplies just that value, and the
  // compressed size keeps its 32-bit header value. Both come out as 3, the length of "abc".
  partial.entries[0].uncompressed_size = 0xFFFFFFFF;
  partial.entries[0].central_extra = std::string("\x01\x00\x08\x00\x03\0\0\0\0\0\0\0", 12);
  const std::string partial_bytes = Build(partial);
  Result<Archive> p = Archive::Open(partial_bytes);
  ASSERT_TRUE(p.ok()) << p.error().Text();
  EXPECT_EQ(p.value().begin()->uncompressed_size, 3u);
  EXPECT_EQ(p.value().begin()->compressed_size, 3u);
}

TEST(ArchiveTest, EntryTypes) {
  struct Case {
    std::string name;
    std::uint16_t made_by;
    std::uint32_t attributes;
    FileType want_type;
    bool want_mark;
  };
  using testsupport::kMadeByDos, testsupport::kMadeByMac, testsupport::kMadeByNtfs,
      testsupport::kMadeByUnix;
  // Unix and Mac hosts take the type from the Unix mode bits, and DOS and NTFS hosts from the DOS
  // directory bit. A trailing slash turns a regular file into a directory but leaves other types
  // alone. Across these cases, directory_mark is true exactly when the name ends in a slash or the
  // type is a directory.
  const Case cases[] = {
      {"f", kMadeByUnix, UnixMode(0100644), FileType::kRegular, false},
      {"f", kMadeByUnix, UnixMode(0644), FileType::kRegular, false},  // no file-type bits
      {"f", kMadeByUnix, 0, FileType::kRegular, false},
      {"f/", kMadeByUnix, UnixMode(0100644), FileType::kDirectory, true},
      {"d", kMadeByUnix, UnixMode(040755), FileType::kDirectory, true},
      {"l", kMadeByUnix, UnixMode(0120777), FileType::kSymlink, false},
      {"l/", kMadeByUnix, UnixMode(0120777), FileType::kSymlink, true},
      {"l", kMadeByMac, UnixMode(0120777), FileType::kSymlink, false},
      {"p", kMadeByUnix, UnixMode(010644), FileType::kNamedPipe, false},
      {"c", kMadeByUnix, UnixMode(020644), FileType::kCharDevice, false},
      {"b/", kMadeByUnix, UnixMode(060644), FileType::kBlockDevice, true},
      {"s", kMadeByUnix, UnixMode(0140644), FileType::kSocket, false},
      {"d", kMadeByDos, 0x10, FileType::kDirectory, true},
      {"d", kMadeByNtfs, 0x10, FileType::kDirectory, true},
      {"f", kMadeByDos, 0x20, FileType::kRegular, false},
      // A DOS host does not read Unix mode bits, nor another host the DOS bit.
      {"f", kMadeByDos, UnixMode(0120777), FileType::kRegular, false},
      {"f", 0x0A14, 0x10, FileType::kRegular, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " made by " + std::to_string(c.made_by) + " attributes " +
                 std::to_string(c.attributes));
    // Each case builds a one-entry archive in which only the name, the host and the external
    // attributes vary.
    const std::string bytes = Build(
        {.entries = {
             {.name = c.name, .version_made_by = c.made_by, .external_attributes = c.attributes}}});
    Result<Archive> a = Archive::Open(bytes);
    ASSERT_TRUE(a.ok()) << a.error().Text();
    EXPECT_EQ(a.value().begin()->type, c.want_type);
    EXPECT_EQ(a.value().begin()->directory_mark, c.want_mark);
  }
}

TEST(EntryReaderTest, ReadsAndFaults) {
  const std::string text = "hello, plugin";
  // The correct CRC is computed once, and cases use crc ^ 1 to make it wrong in a single bit.
  const std::uint32_t crc = testsupport::Crc32(text);
  struct Case {
    std::string name;
    ZipEntry entry;
    std::string want;
  };
  // A recorded CRC of zero skips the check, but a data descriptor's CRC is compared even when it
  // is zero. Faults found when opening the entry come back prefixed "open:" and faults found while
  // reading come back prefixed "read:", through ReadFirst.
  const Case cases[] = {
      {"stored", {.name = "f", .content = text}, text},
      {"deflated", {.name = "f", .content = text, .method = 8}, text},
      {"empty deflated", {.name = "f", .content = "", .method = 8}, ""},
      {"recorded CRC zero is not tested", {.name = "f", .content = text, .crc32 = 0}, text},
      {"descriptor with signature",
       {.name = "f", .content = text, .method = 8, .descriptor = Descriptor::kWithSignature},
       text},
      {"descriptor without signature",
       {.name = "f", .content = text, .descriptor = Descriptor::kWithoutSignature},
       text},
      {"local header fields are not compared",
       {.name = "f", .content = text, .local_extra = "0123", .local_name = "other"},
       text},
      {"directory name opens whatever the method", {.name = "d/", .content = "", .method = 99}, ""},
      {"CRC wrong", {.name = "f", .content = text, .crc32 = crc ^ 1}, "read: zip: checksum error"},
      {"descriptor CRC wrong",
       {.name = "f",
        .content = text,
        .descriptor = Descriptor::kWithSignature,
        .descriptor_crc32 = crc ^ 1},
       "read: zip: checksum error"},
      {"descriptor agrees but data does not",
       {.name = "f",
        .content = text,
        .crc32 = 0,
        .descriptor = Descriptor::kWithoutSignature,
        .descriptor_crc32 = 0},
       "read: zip: checksum error"},
      // DEFLATE ends by itself, so the data may run to the archive's end and
      // leave no room for the descriptor.
      {"descriptor cut off",
       {.name = "f", .content = text, .method = 8, .flags = 0x0008, .compressed_size = 1u << 20},
       "read: zip: data descriptor missing"},
      {"stored data longer than declared",
       {.name = "f", .content = text, .uncompressed_size = 5},
       "read: zip: more data than declared"},
      {"stored data shorter than declared",
       {.name = "f", .content = text, .compressed_size = 5},
       "read: zip: data ends before declared size"},
      {"deflated data longer than declared",
       {.name = "f", .content = text, .method = 8, .uncompressed_size = 5},
       "read: zip: more data than declared"},
      {"deflated data shorter than declared",
       {.name = "f", .content = text, .method = 8, .uncompressed_size = 100},
       "read: zip: data ends before declared size"},
      {"deflate data damaged",
       {.name = "f", .content = text, .method = 8, .raw_data = "\xff\xff\xff\xff"},
       "read: zip: damaged deflate data"},
      {"deflate data cut by the compressed size",
       {.name = "f", .content = std::string(300, 'q') + text, .method = 8, .compressed_size = 3},
       "read: zip: damaged deflate data"},
      {"data runs past the archive's end",
       {.name = "f", .content = text, .compressed_size = 1u << 20},
       "read: zip: more data than declared"},
      {"directory name declaring data",
       {.name = "d/", .content = "", .uncompressed_size = 1},
       "read: zip: directory with data"},
      {"method other than 0 and 8",
       {.name = "f", .content = text, .method = 12},
       "open: zip: unsupported compression method"},
      {"local signature missing",
       {.name = "f", .content = text, .local_signature = 0x04034b51},
       "open: zip: local file header missing"},
      {"local header offset outside",
       {.name = "f", .content = text, .local_header_offset = 1u << 20},
       "open: zip: local file header missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each entry is built alone, so the first entry is always the one under test.
    EXPECT_EQ(ReadFirst(Build({.entries = {c.entry}})), c.want);
  }
}

TEST(EntryReaderTest, DataPlacedPastTheArchiveEndReadsAsEmpty) {
  // The local header's name length is patched to run past the archive's end.
  for (const std::string content : {"", "x"}) {
    SCOPED_TRACE(content);
    std::string bytes = Build({.entries = {{.name = "f", .content = content}}});
    // Bytes 26 and 27 hold the first local header's 16-bit name length. Setting it to 0xFFFF
    // places the data 65535 bytes after the fixed header, past the end of this small archive.
    bytes[26] = '\xff';
    bytes[27] = '\xff';
    // With zero bytes declared, reading nothing past the end succeeds with "". With one byte
    // declared, the read finds no data and reports that it ended early.
    EXPECT_EQ(ReadFirst(bytes), content.empty() ? "" : "read: zip: data ends before declared size");
  }
}

TEST(ArchiveTest, NamesAreTheStoredBytesWhateverTheUtf8Flag) {
  const std::string name = "caf\xe9/\xff\xfe";
  // 0x0800 is the general-purpose UTF-8 flag bit. The name holds bytes that are not valid UTF-8,
  // and with either flag value Open returns them unchanged.
  for (const std::uint16_t flags : {0x0000, 0x0800}) {
    SCOPED_TRACE(flags);
    const std::string bytes = Build({.entries = {{.name = name, .flags = flags}}});
    Result<Archive> a = Archive::Open(bytes);
    ASSERT_TRUE(a.ok()) << a.error().Text();
    EXPECT_EQ(a.value().begin()->name, name);
  }
}

}  // namespace
}  // namespace platform::zip
