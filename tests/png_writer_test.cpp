/*
 * Writes palette pictures with WritePalettePng and checks them by decoding the files again with
 * libpng, so that size, bit depth, palette and each row are compared with the pixels handed in.
 * Small pictures pin down the choice of depth, tall ones the deflating in bands, with and without
 * worker threads. The remaining tests cover refusals and failures: the returned text is empty on
 * success and the reason otherwise, and the folder is inspected afterwards for stray or damaged
 * files. Each test works in temporary folders of its own.
 */
#include "platform/graphics/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/run/worker_threads.h"
#include "support/test_run.h"

namespace korvep {
namespace {

struct ReadBack {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  std::vector<png_color> palette;
  std::vector<std::vector<std::uint8_t>> rows;
};

// Decodes a palette picture to one index a byte. A file that cannot be opened or decoded fails the
// running test but still returns, so callers must check the row count before they index rows.
ReadBack ReadPng(const std::filesystem::path& file) {
  ReadBack result;
  std::FILE* in = std::fopen(file.c_str(), "rb");
  EXPECT_NE(in, nullptr);
  // The ASSERT macros return without a value and cannot be used in a function with a result, hence
  // the check by hand after EXPECT_NE.
  if (in == nullptr) return result;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point with a value other than 0; the failure
  // is noted and control goes on to the cleanup below.
  if (setjmp(png_jmpbuf(png)) != 0) {
    ADD_FAILURE() << "libpng cannot read " << file;
  } else {
    png_init_io(png, in);
    png_read_info(png, info);
    png_get_IHDR(png, info, &result.width, &result.height, &result.bitDepth, &result.colourType,
                 nullptr, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    // Without a palette in the file, colours and count keep their null and 0, and the palette
    // comes out empty.
    result.palette.assign(colours, colours + count);
    png_set_packing(png);  // one index a byte, whatever the depth
    // This must follow png_set_packing and come before the rows are sized: it makes
    // png_get_rowbytes count unpacked bytes. Five pixels of depth 2 take 2 bytes in the file but 5
    // here.
    png_read_update_info(png, info);
    for (png_uint_32 y = 0; y < result.height; ++y) {
      std::vector<std::uint8_t> row(png_get_rowbytes(png, info));
      png_read_row(png, row.data(), nullptr);
      result.rows.push_back(row);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(in);
  return result;
}

TEST(PngWriter, WritesThePixelsAndThePalette) {
  testing::TempFolder folder;
  // Rows of five pixels kept eight apart: the last packed byte of a row is part filled, and the
  // bytes between rows (99) are not the picture's.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> pixels;  // three rows
    int depth;                         // the fewest bits that name every index
  };
  // A palette PNG has a depth of 1, 2, 4 or 8 bits, so the highest index decides: 3 fits in 2
  // bits, 15 in 4, and 16 already needs 8.
  const Case cases[] = {
      {"colours above 15",
       {0, 1, 2, 3, 4, 99, 99, 99, 5, 6, 7, 8, 9, 99, 99, 99, 250, 15, 0, 255, 40, 99, 99, 99},
       8},
      {"16 alone",
       {0, 0, 0, 0, 0, 99, 99, 99, 0, 0, 16, 0, 0, 99, 99, 99, 0, 0, 0, 0, 0, 99, 99, 99},
       8},
      {"the sixteen text colours",
       {0, 1, 2, 3, 4, 99, 99, 99, 5, 6, 7, 8, 9, 99, 99, 99, 10, 11, 12, 13, 15, 99, 99, 99},
       4},
      {"four colours",
       {3, 2, 1, 0, 3, 99, 99, 99, 0, 0, 0, 0, 1, 99, 99, 99, 2, 2, 3, 3, 2, 99, 99, 99},
       2},
      {"two colours",
       {1, 0, 1, 1, 0, 99, 99, 99, 0, 0, 0, 0, 1, 99, 99, 99, 1, 1, 1, 1, 1, 99, 99, 99},
       1},
      {"one colour, the background",
       {0, 0, 0, 0, 0, 99, 99, 99, 0, 0, 0, 0, 0, 99, 99, 99, 0, 0, 0, 0, 0, 99, 99, 99},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.pixels.size(), 24u);
    std::filesystem::path file = folder.path() / "shot.png";
    // Width 5, height 3, pitch 8. Were the 99s between the rows counted as pixels, the depth would
    // be 8 in each case, so the cases that expect 4, 2 or 1 show that they are left out.
    ASSERT_EQ(WritePalettePng(file, c.pixels.data(), 5, 3, 8, DefaultPalette()), "");
    ReadBack png = ReadPng(file);
    EXPECT_EQ(png.width, 5u);
    EXPECT_EQ(png.height, 3u);
    EXPECT_EQ(png.bitDepth, c.depth);
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    // The palette holds one entry for each index the depth can name, used or not: 4 entries for
    // depth 2, 256 for depth 8. The size is asserted because the loop below indexes
    // DefaultPalette() by it.
    ASSERT_EQ(png.palette.size(), std::size_t{1} << c.depth);
    for (std::size_t i = 0; i < png.palette.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(png.palette[i].red, DefaultPalette()[i].r);
      EXPECT_EQ(png.palette[i].green, DefaultPalette()[i].g);
      EXPECT_EQ(png.palette[i].blue, DefaultPalette()[i].b);
    }
    ASSERT_EQ(png.rows.size(), 3u);
    for (std::size_t y = 0; y < 3; ++y) {
      EXPECT_EQ(png.rows[y],
                std::vector<std::uint8_t>(c.pixels.begin() + y * 8, c.pixels.begin() + y * 8 + 5));
    }
  }
}

// Pictures tall enough to be deflated in several bands: runs of random colours and lengths,
// some crossing from row to row and across the bands' edges, decode row for row.
TEST(PngWriter, ATallPictureDecodesRowForRow) {
  testing::TempFolder folder;
  struct Case {
    const char* name;
    int width, height;
    int colours;  // indices drawn from 0 up to this
    int depth;
  };
  const Case cases[] = {
      {"the sixteen text colours", 333, 768, 16, 4},
      {"colours above 15", 333, 600, 256, 8},
      {"four colours", 70, 400, 4, 2},
      {"two colours, one pixel wide", 1, 300, 2, 1},
      {"one row, one band", 1025, 1, 16, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Three spare bytes after each row, left at 99, would shift the decoded rows if the writer
    // took the width for the pitch.
    const int pitch = c.width + 3;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pitch) * c.height, 99);
    std::uint32_t state = 12345;
    // A linear congruential generator with a fixed seed, so each run of the test draws the same
    // pictures. The product wraps at 32 bits, and the comma operator returns the new state without
    // its low 8 bits, which repeat after short periods.
    auto next = [&state] { return state = state * 1103515245u + 12345u, state >> 8; };
    std::uint8_t colour = 0;
    int run = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // The counter is tested before it is lowered, so a drawn length of 0 colours one pixel and
        // 39 colours forty. It is not reset at the end of a row, which is how runs cross into the
        // next one.
        if (run-- <= 0) {
          colour = static_cast<std::uint8_t>(next() % static_cast<std::uint32_t>(c.colours));
          run = static_cast<int>(next() % 40);
        }
        pixels[static_cast<std::size_t>(y) * pitch + x] = colour;
      }
    }
    // The draw might miss the highest index. With 16 colours this puts a 15 in the last row, which
    // asks for 4 bits whatever else was drawn.
    pixels[static_cast<std::size_t>(c.height - 1) * pitch] =
        static_cast<std::uint8_t>(c.colours - 1);  // the depth is the colours' own
    std::filesystem::path file = folder.path() / "tall.png";
    ASSERT_EQ(WritePalettePng(file, pixels.data(), c.width, c.height, pitch, DefaultPalette()), "");
    {
      // Deflated on the calling thread alone, band after band: the same file.
      ThreadBudgetLimit noThreads(0);
      const std::filesystem::path plain = folder.path() / "plain.png";
      ASSERT_EQ(WritePalettePng(plain, pixels.data(), c.width, c.height, pitch, DefaultPalette()),
                "");
      // Whole files are compared, not just pixels: the bytes written must not depend on how many
      // threads shared the work.
      EXPECT_EQ(folder.Read("plain.png"), folder.Read("tall.png"));
    }
    ReadBack png = ReadPng(file);
    EXPECT_EQ(png.bitDepth, c.depth);
    ASSERT_EQ(png.rows.size(), static_cast<std::size_t>(c.height));
    for (int y = 0; y < c.height; ++y) {
      const auto* row = pixels.data() + static_cast<std::size_t>(y) * pitch;
      // An assertion rather than an expectation, so that a picture that goes wrong stops at its
      // first bad row instead of reporting hundreds.
      ASSERT_EQ(png.rows[static_cast<std::size_t>(y)],
                std::vector<std::uint8_t>(row, row + c.width))
          << "row " << y;
    }
  }
}

TEST(PngWriter, SaysWhyAFileCannotBeWritten) {
  testing::TempFolder folder;
  const std::uint8_t pixels[4] = {};
  const std::string missing = (folder.path() / "missing" / "shot.png").string();
  const std::string fifo = (folder.path() / "fifo.png").string();
  // Opening a FIFO for writing waits for a reader, and none comes here, so a writer that simply
  // opened the name would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string file;
    int width, height, pitch;
    std::string report;  // the whole reason, or its start where it ends with the system's words
    bool whole;
  };
  // In the "rows overlap" case a width of 2 meets a pitch of 1, so the second row would begin
  // inside the first; this gets the same answer as a width or height of 0.
  const Case cases[] = {
      {"no such folder", missing, 1, 1, 1,
       "cannot create a file beside it: No such file or directory", true},
      {"a device", "/dev/full", 1, 1, 1, "it is a device", true},
      {"a FIFO, which would block the run", fifo, 1, 1, 1, "it is a FIFO", true},
      {"a folder", folder.path().string(), 1, 1, 1, "it is a folder", true},
      {"no width", (folder.path() / "a.png").string(), 0, 1, 1, "the picture has no pixels", true},
      {"no height", (folder.path() / "b.png").string(), 1, 0, 1, "the picture has no pixels", true},
      {"rows overlap", (folder.path() / "c.png").string(), 2, 2, 1, "the picture has no pixels",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string why =
        WritePalettePng(c.file, pixels, c.width, c.height, c.pitch, DefaultPalette());
    if (c.whole) {
      EXPECT_EQ(why, c.report);
    } else {
      EXPECT_EQ(why.substr(0, c.report.size()), c.report);
      EXPECT_GT(why.size(), c.report.size()) << why;
    }
  }
  // A picture refused is no file at all, and leaves nothing beside the name.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "a.png"));
  // A count of one also shows that the folder "missing" was not created on the way.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 1);  // the FIFO
}

// What stood at the name is replaced by the picture: a link is not written through, and the
// file it led to keeps its bytes; nothing is left beside the name.
TEST(PngWriter, AnOldEntryAtTheNameIsReplacedNotWrittenThrough) {
  struct Case {
    const char* name;
    // Puts the old entry at the first path; the second is the other file, whose bytes must
    // survive.
    std::function<void(const std::filesystem::path&, const std::filesystem::path&)> make;
  };
  const Case cases[] = {
      {"an old picture",
       [](const std::filesystem::path& shot, const std::filesystem::path&) {
         std::FILE* f = std::fopen(shot.c_str(), "wb");
         ASSERT_NE(f, nullptr);
         std::fputs("old", f);
         std::fclose(f);
       }},
      {"a symbolic link to another file",
       [](const std::filesystem::path& shot, const std::filesystem::path& other) {
         // A relative target is resolved from the link's own folder, so the bare file name is
         // enough.
         std::filesystem::create_symlink(other.filename(), shot);
       }},
      {"a hard link of another file",
       [](const std::filesystem::path& shot, const std::filesystem::path& other) {
         // Both names now lead to the same file, so truncating shot.png in place would also empty
         // other.txt.
         std::filesystem::create_hard_link(other, shot);
       }},
      {"a symbolic link that leads nowhere",
       [](const std::filesystem::path& shot, const std::filesystem::path&) {
         // Writing through this link would create "nowhere", which the count of entries below
         // would show as a third.
         std::filesystem::create_symlink("nowhere", shot);
       }},
  };
  const std::uint8_t pixels[4] = {1, 2, 3, 4};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder folder;
    const std::filesystem::path other = folder.Write("other.txt", "kept");
    const std::filesystem::path shot = folder.path() / "shot.png";
    c.make(shot, other);
    ASSERT_EQ(WritePalettePng(shot, pixels, 2, 2, 2, DefaultPalette()), "");
    // symlink_status looks at the entry itself; status would follow a link that was left in place
    // and call it a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(shot)));
    EXPECT_EQ(ReadPng(shot).rows.size(), 2u);
    EXPECT_EQ(folder.Read("other.txt"), "kept");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      ++entries;
    }
    EXPECT_EQ(entries, 2) << "the picture and the other file";
  }
}

// A write the system refuses part way (here: a file larger than the process may write) is
// reported, and leaves neither the picture nor the file it was written to.
TEST(PngWriter, AFailedWriteIsReported) {
  testing::TempFolder folder;
  const int width = 333, height = 600;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
  // Indices 0 to 12 in a repeating pattern. The picture has to stay large enough, once deflated,
  // to exceed the 2000 bytes allowed below.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 13);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the write
  // fail with EFBIG, whose text is the "File too large" expected below.
  auto* signalBefore = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered; the hard one stays, so the process may raise the soft limit
  // again afterwards without privileges.
  small.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The answer is only stored here and checked once limit and signal are restored, because the
  // limit holds for the whole process, including a report the test program may be writing to a
  // file.
  const std::string why = WritePalettePng(folder.path() / "shot.png", pixels.data(), width, height,
                                          width, DefaultPalette());
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, signalBefore);
  EXPECT_EQ(why, "cannot write: File too large");  // the system's reason, not libpng's
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace korvep
