/*
 * Checks how SvgFile writes its document: a fixed header with the width and height, one path
 * element per added compound path in add order, and the closing tag. Each path's points are
 * written relative to an offset that appears as a translate transform. The fill is uppercase hex
 * RGB with alpha dropped. The optional path precision rounds only floating coordinates, and
 * write_to hands the text out piece by piece, stopping at the first piece the sink refuses.
 */
#include "svg/svg_file.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert_test_support.hpp"
#include "test_support.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::CompoundPath;
using huemesh::PathF64;
using huemesh::PathI32;
using testing::svg_open;

TEST(SvgFile, EmptyDocumentIsFourLines) {
  SvgFile file;
  file.width = 640;
  file.height = 480;
  EXPECT_EQ(file.to_string(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!-- Generator: huemesh Lineweave 0.6.12 -->\n"
            "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" "
            "height=\"480\">\n"
            "</svg>\n");
  // A default-constructed file has width and height 0, and the largest size_t width is printed in
  // full.
  SvgFile zero;
  EXPECT_EQ(zero.to_string(), svg_open(0, 0) + "</svg>\n");
  SvgFile huge;
  huge.width = 18446744073709551615u;
  huge.height = 1;
  EXPECT_EQ(huge.to_string(), svg_open(18446744073709551615u, 1) + "</svg>\n");
}

TEST(SvgFile, PathsInListOrder) {
  CompoundPath ring;
  ring.add_path_i32(PathI32{{{2, 3}, {5, 3}, {5, 7}, {2, 7}, {2, 3}}});
  ring.add_path_i32(PathI32{{{3, 4}, {3, 5}, {4, 5}, {4, 4}, {3, 4}}});
  CompoundPath square;
  square.add_path_i32(PathI32{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}});

  SvgFile file;
  file.width = 8;
  file.height = 9;
  // The fill uses RGB only, so alpha 0 on the ring still gives #FF000A. An empty compound path
  // still produces an element, with empty data.
  file.add_path(ring, Color{255, 0, 10, 0});
  file.add_path(square, Color{1, 171, 205, 255});
  file.add_path(CompoundPath{}, Color{0, 0, 0, 255});
  ASSERT_EQ(file.paths.size(), 3u);
  EXPECT_EQ(file.paths[0].path, ring);
  // The ring's points shift by its translate (2,3), so (5,7) becomes (3,4). Each closed subpath
  // ends with Z and a trailing space.
  EXPECT_EQ(file.to_string(),
            svg_open(8, 9) +
                "<path d=\"M0,0 L3,0 L3,4 L0,4 Z M1,1 L1,2 L2,2 L2,1 Z \" fill=\"#FF000A\" "
                "transform=\"translate(2,3)\"/>\n"
                "<path d=\"M0,0 L1,0 L1,1 L0,1 Z \" fill=\"#01ABCD\" "
                "transform=\"translate(0,0)\"/>\n"
                "<path d=\"\" fill=\"#000000\" transform=\"translate(0,0)\"/>\n"
                "</svg>\n");
  // Writing does not change the file: a second text is the same.
  EXPECT_EQ(file.to_string(), file.to_string());
}

TEST(SvgFile, TranslateIgnoresPathPrecision) {
  CompoundPath path;
  path.add_path_f64(PathF64{{{0.123456, 1.0}, {2.5, 1.0}, {2.5, 3.0}, {0.123456, 1.0}}});
  SvgFile file;
  file.width = 3;
  file.height = 4;
  // Precision 2 rounds the relative coordinate 2.5 - 0.123456 = 2.376544 to 2.38 but leaves the
  // translate at 0.123456. The last point repeats the first and is written as Z.
  file.path_precision = 2;
  file.add_path(path, Color{0, 0, 0, 255});
  EXPECT_EQ(file.to_string(), svg_open(3, 4) +
                                  "<path d=\"M0,0 L2.38,0 L2.38,2 Z \" fill=\"#000000\" "
                                  "transform=\"translate(0.123456,1)\"/>\n"
                                  "</svg>\n");
  // Without a precision, the relative coordinate keeps all its digits.
  file.path_precision.reset();
  EXPECT_EQ(file.to_string(), svg_open(3, 4) +
                                  "<path d=\"M0,0 L2.376544,0 L2.376544,2 Z \" fill=\"#000000\" "
                                  "transform=\"translate(0.123456,1)\"/>\n"
                                  "</svg>\n");
}

TEST(SvgFile, PrecisionOutOfRangeIsFatalOnlyForFloats) {
  CompoundPath floats;
  floats.add_path_f64(PathF64{{{0.5, 0.5}, {1.5, 0.5}, {0.5, 0.5}}});
  CompoundPath integers;
  integers.add_path_i32(PathI32{{{0, 0}, {1, 0}, {0, 0}}});
  SvgFile file;
  // Precision 65536 is out of the formatter's range. Integer paths never use it, so only the float
  // path makes writing fail.
  file.path_precision = 65536;
  file.add_path(integers, Color{});
  EXPECT_NO_THROW(file.to_string());
  file.add_path(floats, Color{});
  EXPECT_FATAL(file.to_string(), "Formatting argument out of range");
}

// Refusing the k-th write stops the text right there: everything before it was written, nothing
// after, and the result is false. Accepting every write gives the whole document.
TEST(SvgFile, StopsAtFirstRefusedWrite) {
  CompoundPath a;
  a.add_path_i32(PathI32{{{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}});
  SvgFile file;
  file.width = 4;
  file.height = 4;
  file.add_path(a, Color{9, 8, 7, 255});
  file.add_path(a, Color{1, 2, 3, 255});
  const std::string whole = file.to_string();

  std::vector<std::string> pieces;
  // A sink that accepts everything must receive pieces whose concatenation is exactly to_string's
  // text.
  ASSERT_TRUE(file.write_to([&](std::string_view piece) {
    pieces.emplace_back(piece);
    return true;
  }));
  std::string joined;
  for (const std::string& p : pieces) joined += p;
  EXPECT_EQ(joined, whole);

  // Each pass refuses one piece. The sink is called once more than the number of pieces it kept,
  // and what it kept is a strict prefix of the whole text.
  for (std::size_t refuse = 0; refuse < pieces.size(); ++refuse) {
    SCOPED_TRACE(refuse);
    std::size_t calls = 0;
    std::string written;
    const bool ok = file.write_to([&](std::string_view piece) {
      ++calls;
      if (calls - 1 == refuse) return false;
      written += piece;
      return true;
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, refuse + 1);
    EXPECT_EQ(whole.compare(0, written.size(), written), 0);
    EXPECT_LT(written.size(), whole.size());
  }
}

}  // namespace
}  // namespace lineweave
