/*
 * Checks how text is cut into lines and a line into fields. A reader that gives one line per call,
 * a one-pass walk over a text and a block-by-block walk over a file must agree on line ends, on an
 * unfinished last line and on the length limit. The first tests tie the one-pass walk to literal
 * expectations; a later one then uses it as the reference for random files read in blocks. Tests
 * that need files write them into a temporary folder, whose path ends in a slash because names are
 * appended to it directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string_view>
#include <vector>

#include "../platform/temp_folder.h"
#include "common/text_records.h"

namespace {

struct Read {
  std::string line;
  // What readLine returned: true when a line end closed the line, false for what was left at the
  // end of the text, which may be empty.
  bool ended;
  bool operator==(const Read&) const = default;
};

// Keeps the final read that returned false as well, so an unfinished last line shows in the
// result. The limit of 100 reads makes a reader that never ends fail the comparison instead of
// hanging the test.
std::vector<Read> readAll(kartivo::TextLineReader& reader) {
  std::vector<Read> out;
  std::string line;
  for (int i = 0; i < 100; ++i) {
    const bool ended = reader.readLine(line);
    out.push_back({line, ended});
    if (!ended) break;
  }
  return out;
}

TEST(TextRecords, LineEnds) {
  const struct {
    const char* label;
    // Carries its own length: the NUL case passes 5 bytes, which a plain C string would end after
    // "a".
    std::string bytes;
    std::vector<Read> lines;
  } cases[] = {
      {"CR LF", "a;b\r\nc\r\n", {{"a;b", true}, {"c", true}, {"", false}}},
      {"LF only", "a;b\nc\n", {{"a;b", true}, {"c", true}, {"", false}}},
      {"CR only", "a\rb\r", {{"a", true}, {"b", true}, {"", false}}},
      {"no final line end", "a\r\nb", {{"a", true}, {"b", false}}},
      {"empty lines", "\r\n\n\r\n", {{"", true}, {"", true}, {"", true}, {"", false}}},
      {"nothing", "", {{"", false}}},
      {"NUL bytes kept", std::string("a\0b\r\n", 5), {{std::string("a\0b", 3), true}, {"", false}}},
      {"CR then CR LF", "a\r\r\nb", {{"a", true}, {"", true}, {"b", false}}},
      {"LF CR: two line ends", "a\n\rb", {{"a", true}, {"", true}, {"b", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    kartivo::TextLineReader reader(c.bytes);
    EXPECT_EQ(readAll(reader), c.lines);
    // The one-pass reading gives the same lines.
    std::vector<std::string> expected, lines;
    // The rest after the last line end counts as a line here too, even when empty: "a\rb\r" makes
    // three calls, with "a", "b" and "".
    for (const Read& r : c.lines) expected.push_back(r.line);
    kartivo::forEachTextLine(c.bytes, [&](std::string_view line, bool cut) {
      EXPECT_FALSE(cut);
      lines.emplace_back(line);
    });
    EXPECT_EQ(lines, expected);
  }
}

TEST(TextRecords, LongLineIsCutNotOverrun) {
  const std::string longLine(kartivo::TextLineReader::MaxLineLength + 1000, 'x');
  const std::string bytes = "short\r\n" + longLine + "\r\nnext\r\n";
  kartivo::TextLineReader reader(bytes);
  std::string line;
  EXPECT_TRUE(reader.readLine(line));
  EXPECT_FALSE(reader.truncated());
  EXPECT_TRUE(reader.readLine(line));
  EXPECT_TRUE(reader.truncated());
  EXPECT_EQ(line.size(), kartivo::TextLineReader::MaxLineLength);
  // The 1000 characters beyond the limit were dropped up to their line end, so this read starts at
  // "next" and not inside the long line.
  EXPECT_TRUE(reader.readLine(line));
  EXPECT_EQ(line, "next");

  // The one-pass reading cuts where the reader does: a line of the limit exactly is whole.
  const std::size_t max = kartivo::TextLineReader::MaxLineLength;
  for (const std::size_t length : {max - 1, max, max + 1, max + 1000}) {
    SCOPED_TRACE(length);
    const std::string text = std::string(length, 'x') + "\r\nnext";
    std::vector<std::pair<std::size_t, bool>> lines;
    kartivo::forEachTextLine(text, [&](std::string_view l, bool cut) { lines.emplace_back(l.size(), cut); });
    // For max + 1 characters this expects {max, true}, for max itself {max, false}; the 4 is the
    // length of "next", which must follow unharmed.
    const std::vector<std::pair<std::size_t, bool>> expected{{std::min(length, max), length > max}, {4, false}};
    EXPECT_EQ(lines, expected);
  }
}

TEST(TextRecords, ReadsFilesInChunks) {
  TempFolder temp;
  const std::string folder = temp.path();
  std::string content;
  // 38890 bytes in all: 18890 digits and 4 more bytes for each line. The numbering makes a line
  // lost or doubled between chunks fail at once.
  for (int i = 0; i < 5000; ++i) content += std::to_string(i) + ";x\r\n";
  temp.write("f.txt", content);
  kartivo::TextLineReader reader;
  EXPECT_FALSE(reader.open(folder + "none.txt"));
  ASSERT_TRUE(reader.open(folder + "f.txt"));
  std::string line;
  int n = 0;
  while (reader.readLine(line)) {
    ASSERT_EQ(line, std::to_string(n) + ";x");
    ++n;
  }
  EXPECT_EQ(n, 5000);

}

// A file read block by block gives the lines of the whole file read at once, whatever the
// block size: line ends split between blocks (CR | LF), lines longer than the limit across
// several blocks, a CR right after the limit, no final line end.
TEST(TextRecords, FileLinesBlockByBlockAsTheWholeFile) {
  TempFolder temp;
  const std::size_t max = kartivo::TextLineReader::MaxLineLength;
  const std::string pieces[] = {"\r", "\n", "\r\n", "a;b", "x", std::string(max - 1, 'y'), std::string(max, 'y'),
                                std::string(max + 1, 'z'), std::string(max + 2, 'z'), std::string(3 * max, 'w')};
  using Lines = std::vector<std::pair<std::string, bool>>;
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(5);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string content;
    const bool small = round < 20;  // short lines only: read a byte at a time too
    const int count = static_cast<int>(random() % (small ? 30 : 12));
    // Small rounds draw from the first five pieces only, which are at most 3 characters long. A
    // count of 0 leaves the file empty, which must still give one empty line.
    for (int i = 0; i < count; ++i) content += pieces[random() % (small ? 5 : std::size(pieces))];
    temp.write("f.txt", content);
    Lines whole;
    kartivo::forEachTextLine(content, [&](std::string_view l, bool cut) { whole.emplace_back(std::string(l), cut); });
    // With blocks of 1 byte, the CR and LF of every pair fall into different blocks.
    for (const std::size_t block : small ? std::vector<std::size_t>{1, 2, 3, 4096} : std::vector<std::size_t>{4099, 65537, 1u << 20}) {
      SCOPED_TRACE(block);
      kartivo::TextFileLines file(block);
      ASSERT_TRUE(file.open(temp.path() + "f.txt"));
      EXPECT_EQ(file.fileSize(), content.size());
      // Asked for before the lines are walked: looking at the first block must not take it away
      // from forEachLine. A file shorter than the block gives all of its content.
      EXPECT_EQ(file.firstBlock(), content.substr(0, block));
      Lines read;
      // The text is copied, so the comparison does not depend on how long the view stays valid.
      file.forEachLine([&](std::string_view l, bool cut) { read.emplace_back(std::string(l), cut); });
      ASSERT_EQ(read, whole);
    }
  }
  kartivo::TextFileLines none;
  EXPECT_FALSE(none.open(temp.path() + "none.txt"));
  EXPECT_EQ(none.error(), ENOENT);
}

// What is not a regular file is refused at once, never read: a FIFO without a writer (which
// a blocking open waits on for good), endless devices, a folder.
TEST(TextRecords, OnlyRegularFilesAreOpened) {
  TempFolder temp;
  const std::string folder = temp.path();
  temp.write("f.txt", "a\r\n");
  // The owner may read the FIFO and the folder, so a refusal comes from their type and not from
  // missing permission.
  ASSERT_EQ(::mkfifo((folder + "fifo").c_str(), 0600), 0);
  // Links stand in for the devices, since creating device nodes takes privileges.
  ASSERT_EQ(::symlink("/dev/zero", (folder + "zero").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/urandom", (folder + "random").c_str()), 0);
  ASSERT_EQ(::mkdir((folder + "dir").c_str(), 0700), 0);
  for (const char* name : {"fifo", "zero", "random", "dir"}) {
    SCOPED_TRACE(name);
    kartivo::TextLineReader reader;
    EXPECT_FALSE(reader.open(folder + name));
    EXPECT_EQ(reader.error(), kartivo::TextLineReader::NotRegularFile);
    EXPECT_EQ(kartivo::regularFileError(folder + name), kartivo::TextLineReader::NotRegularFile);
    kartivo::TextFileLines lines;
    EXPECT_FALSE(lines.open(folder + name));
    EXPECT_EQ(lines.error(), kartivo::TextLineReader::NotRegularFile);
    // The last argument chooses the language: false for English, true for French.
    EXPECT_EQ(kartivo::fileErrorText(folder + name, reader.error(), false), folder + name + ": not a regular file");
    EXPECT_EQ(kartivo::fileErrorText(folder + name, reader.error(), true),
              folder + name + " : ce n'est pas un fichier ordinaire");
  }
  kartivo::TextLineReader reader;
  EXPECT_FALSE(reader.open(folder + "none"));
  EXPECT_EQ(reader.error(), ENOENT);
  EXPECT_EQ(kartivo::fileErrorText(folder + "none", ENOENT, false), folder + "none: No such file or directory");
  // The reader whose open just failed can be opened again on another file.
  ASSERT_TRUE(reader.open(folder + "f.txt"));
  EXPECT_EQ(kartivo::regularFileError(folder + "f.txt"), 0);
}

TEST(TextRecords, Fields) {
  // Four separators make five fields, the second one empty.
  const kartivo::TextFields f("1.5;;  -2.25abc;x;7");
  EXPECT_EQ(f.size(), 5u);
  EXPECT_EQ(f[0], "1.5");
  EXPECT_EQ(f[1], "");
  EXPECT_EQ(f[4], "7");
  // An index past the last field reads as empty text, and as 0 when a number is asked for.
  EXPECT_EQ(f[5], "");
  EXPECT_EQ(f.number(0), 1.5);
  EXPECT_EQ(f.number(1), 0.0);
  // Leading blanks are skipped and the number stops at the first character that cannot belong to
  // it: "  -2.25abc" reads as -2.25.
  EXPECT_EQ(f.number(2), -2.25);
  EXPECT_EQ(f.number(3), 0.0);
  EXPECT_EQ(f.number(9), 0.0);
  EXPECT_EQ(f.integer(4), 7);
  // There is one field more than there are separators, so even an empty text has one, and "a;"
  // ends with an empty second field.
  EXPECT_EQ(kartivo::TextFields("").size(), 1u);
  EXPECT_EQ(kartivo::TextFields("a;").size(), 2u);
}

}  // namespace
