// What the settings of the colour pipeline's clustering runs do, shown on small pictures: each
// case is a picture on which one setting decides what the document looks like. Outlines are
// written in PathMode::None, so a path is the plain pixel outline of its layer.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "convert_test_support.hpp"
#include "converter/pipelines.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::PathMode;
using huemesh::color_clusters::Clusters;
using huemesh::color_clusters::Runner;
using huemesh::color_clusters::RunnerSettings;
using testing::convert_to_text;
using testing::picture;
using testing::svg_open;
using testing::svg_path;

// 'B' and 'A' two far apart colours; 'p', 'q', 'r' and 'n' greys whose red is 100, 104, 108
// and 110: with the default color_precision 6 (a shift of 2) their reds are 25, 26, 27 and 27.
// 'c' an opaque brown, 't' transparent.
const std::map<char, Color> kLegend = {
    {'B', {30, 60, 220, 255}},   {'A', {200, 40, 40, 255}},   {'p', {100, 100, 100, 255}},
    {'q', {104, 100, 100, 255}}, {'r', {108, 100, 100, 255}}, {'n', {110, 100, 100, 255}},
    {'c', {200, 100, 50, 255}},  {'t', {0, 0, 0, 0}},
};

// w x h of `fill` with `inner` over columns x0..x1 - 1 and rows y0..y1 - 1.
std::vector<std::string> block(std::size_t w, std::size_t h, char fill, char inner,
                               std::size_t x0, std::size_t y0, std::size_t x1, std::size_t y1) {
  std::vector<std::string> rows(h, std::string(w, fill));
  for (std::size_t y = y0; y < y1; ++y) {
    for (std::size_t x = x0; x < x1; ++x) rows[y][x] = inner;
  }
  return rows;
}

// w x h with the left `left` columns of `a` and the rest of `b`.
std::vector<std::string> halves(std::size_t w, std::size_t h, std::size_t left, char a, char b) {
  return block(w, h, b, a, 0, 0, left, h);
}

struct Case {
  const char* name;
  std::vector<std::string> rows;
  ConvertOptions options;
  std::string paths;
};

ConvertOptions options(HierarchyMode hierarchy = HierarchyMode::Stacked,
                       std::int32_t layer_difference = 16, std::size_t filter_speckle = 4) {
  ConvertOptions o;
  o.mode = PathMode::None;
  o.hierarchical = hierarchy;
  o.layer_difference = layer_difference;
  o.filter_speckle = filter_speckle;
  return o;
}

std::vector<std::string> two_diagonal_blocks() {
  std::vector<std::string> rows = block(12, 12, 'B', 'A', 2, 2, 6, 6);
  for (std::size_t y = 6; y < 10; ++y) rows[y].replace(6, 4, "AAAA");
  return rows;
}

std::vector<Case> cases() {
  const std::string kTwoSeparateBlocks =
      svg_path("M0,0 L12,0 L12,12 L0,12 Z ", "#1E3CDC", "0,0") +
      svg_path("M0,0 L4,0 L4,4 L0,4 Z ", "#C82828", "6,6") +
      svg_path("M0,0 L4,0 L4,4 L0,4 Z ", "#C82828", "2,2");
  const std::string kBrownRightHalf = svg_path("M0,0 L4,0 L4,8 L0,8 Z ", "#C86432", "4,0");
  return {
      // The first run merges regions of any size: two halves of 64 pixels whose colours differ
      // by 10 (at most layer_difference) become one layer of the average colour.
      {"first run merges a large region into a close neighbour", halves(16, 8, 8, 'p', 'n'),
       options(), svg_path("M0,0 L16,0 L16,8 L0,8 Z ", "#696464", "0,0")},
      // ...and its merge limit switches deepening on: a half that differs by more stays a layer
      // of its own, written after the layer that covers the whole picture.
      {"first run keeps a far region as a layer of its own", halves(16, 8, 8, 'p', 'A'),
       options(),
       svg_path("M0,0 L16,0 L16,8 L0,8 Z ", "#C82828", "0,0") +
           svg_path("M0,0 L8,0 L8,8 L0,8 Z ", "#646464", "0,0")},
      // Same-colour tolerance 1: reds 25 and 26 after the shift are one region in the pixel
      // pass, so with layer_difference 1 no layer can split them...
      {"one step apart after the shift is the same colour", halves(16, 8, 8, 'p', 'q'),
       options(HierarchyMode::Stacked, 1),
       svg_path("M0,0 L16,0 L16,8 L0,8 Z ", "#666464", "0,0")},
      // ...while reds 25 and 27 are two regions, and differ by more than 1.
      {"two steps apart is not", halves(16, 8, 8, 'p', 'r'), options(HierarchyMode::Stacked, 1),
       svg_path("M0,0 L16,0 L16,8 L0,8 Z ", "#6C6464", "0,0") +
           svg_path("M0,0 L8,0 L8,8 L0,8 Z ", "#646464", "0,0")},
      // A region of filter_speckle^2 pixels or fewer is never a layer of its own.
      {"a block of filter_speckle^2 pixels merges", block(10, 10, 'B', 'A', 3, 3, 7, 7),
       options(HierarchyMode::Stacked, 16, 4),
       svg_path("M0,0 L10,0 L10,10 L0,10 Z ", "#3938BF", "0,0")},
      {"a block of more pixels stays", block(10, 10, 'B', 'A', 3, 3, 7, 7),
       options(HierarchyMode::Stacked, 16, 3),
       svg_path("M0,0 L10,0 L10,10 L0,10 Z ", "#1E3CDC", "0,0") +
           svg_path("M0,0 L4,0 L4,4 L0,4 Z ", "#C82828", "3,3")},
      // layer_difference 0 joins diagonal neighbours: two blocks that touch at a corner are one
      // layer; with any other value, negative ones included, they are two.
      {"layer_difference 0 joins diagonal neighbours", two_diagonal_blocks(),
       options(HierarchyMode::Stacked, 0, 3),
       svg_path("M0,0 L12,0 L12,12 L0,12 Z ", "#1E3CDC", "0,0") +
           svg_path("M0,0 L4,0 L4,4 L0,4 Z M4,4 L8,4 L8,8 L4,8 Z ", "#C82828", "2,2")},
      {"layer_difference 1 does not", two_diagonal_blocks(),
       options(HierarchyMode::Stacked, 1, 3), kTwoSeparateBlocks},
      {"layer_difference -1 does not", two_diagonal_blocks(),
       options(HierarchyMode::Stacked, -1, 3), kTwoSeparateBlocks},
      // The second run of cut-out mode merges layers of at most 64 pixels into their closest
      // neighbour...
      {"cutout merges a layer of 64 pixels", block(16, 16, 'B', 'A', 2, 2, 10, 10),
       options(HierarchyMode::Cutout),
       svg_path("M0,0 L16,0 L16,16 L0,16 Z ", "#4837AF", "0,0")},
      // ...keeps larger ones, and deepens nothing: the background is cut around the layer.
      {"cutout keeps a layer of 65 pixels, cut out", block(16, 16, 'B', 'A', 1, 1, 14, 6),
       options(HierarchyMode::Cutout),
       svg_path("M0,0 L16,0 L16,16 L0,16 Z M1,1 L1,6 L14,6 L14,1 Z ", "#1E3CDC", "0,0") +
           svg_path("M0,0 L13,0 L13,5 L0,5 Z ", "#C82828", "1,1")},
      {"stacked draws the same layer over the whole background",
       block(16, 16, 'B', 'A', 1, 1, 14, 6), options(),
       svg_path("M0,0 L16,0 L16,16 L0,16 Z ", "#1E3CDC", "0,0") +
           svg_path("M0,0 L13,0 L13,5 L0,5 Z ", "#C82828", "1,1")},
      // The second run compares the layers' colours unshifted: reds 100 and 108, which the
      // first run told apart, stay apart (a shift of 3 would join them as 12 and 13).
      {"cutout keeps layers the first run told apart", halves(18, 8, 9, 'p', 'r'),
       options(HierarchyMode::Cutout, 1),
       svg_path("M0,0 L9,0 L9,8 L0,8 Z ", "#6C6464", "9,0") +
           svg_path("M0,0 L9,0 L9,8 L0,8 Z ", "#646464", "0,0")},
      // Key pixels: the first run of cut-out mode keeps them as a layer of the key colour, and
      // the second run drops them, so a transparent area stays empty as in stacked mode.
      {"cutout leaves a transparent area empty", halves(8, 8, 4, 't', 'c'),
       options(HierarchyMode::Cutout), kBrownRightHalf},
      {"stacked leaves a transparent area empty", halves(8, 8, 4, 't', 'c'), options(),
       kBrownRightHalf},
  };
}

TEST(ColorRuns, EachSettingShowsInTheDocument) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::size_t w = c.rows[0].size();
    EXPECT_EQ(convert_to_text(picture(c.rows, kLegend), c.options),
              svg_open(w, c.rows.size()) + c.paths + "</svg>\n");
  }
}

// What a document reads of a clustering result: the output order and, of each output layer, its
// pixels, rectangle and colour.
struct Layer {
  std::vector<std::uint32_t> pixels;
  huemesh::BoundingRect rect;
  Color color;
  friend bool operator==(const Layer&, const Layer&) = default;
};

std::vector<Layer> layers(const Clusters& result) {
  std::vector<Layer> out;
  for (const std::uint32_t index : result.output) {
    const huemesh::color_clusters::Cluster& cluster = result.clusters.at(index);
    out.push_back({{cluster.pixels.begin(), cluster.pixels.end()},
                   cluster.rect,
                   cluster.residue_color()});
  }
  return out;
}

bool has_hollow(const Clusters& result) {
  for (const auto& cluster : result.clusters) {
    if (cluster.hollow_count > 0) return true;
  }
  return false;
}

// The two settings that show in no document, tried at other values on the pictures above and on
// a layer inside a layer (the inner one is merged in as a hole): the slice size of the pixel
// pass, in both runs, and the hollowing of the first run.
TEST(ColorRuns, BatchSizeAndHollowingChangeNoLayer) {
  std::vector<Case> pictures = cases();
  std::vector<std::string> nested = block(12, 12, 'B', 'A', 2, 2, 10, 10);
  for (std::size_t y = 4; y < 8; ++y) nested[y].replace(4, 4, "pppp");
  pictures.push_back({"a layer inside a layer", nested, options(), ""});
  pictures.push_back({"a layer inside a layer, cutout", nested, options(HierarchyMode::Cutout), ""});

  const auto batch = [](std::int32_t n) { return [n](RunnerSettings& s) { s.tick_batch = n; }; };
  const auto hollow = [](std::size_t n) {
    return [n](RunnerSettings& s) { s.hollow_max_neighbours = n; };
  };
  const std::function<void(RunnerSettings&)> first_changes[] = {batch(1), batch(7), hollow(0),
                                                                hollow(1000)};
  const std::function<void(RunnerSettings&)> second_changes[] = {batch(1), batch(7)};
  bool hollowed = false;
  for (const Case& c : pictures) {
    SCOPED_TRACE(c.name);
    const huemesh::ColorImage image = picture(c.rows, kLegend);
    const std::size_t w = image.width;
    const std::size_t h = image.height;
    const RunnerSettings first =
        first_run_settings(w, h, c.options, derive_options(c.options), Color{});
    const Clusters plain = Runner{image, first}.run();
    hollowed = hollowed || has_hollow(plain);
    for (const auto& change : first_changes) {
      RunnerSettings changed = first;
      change(changed);
      EXPECT_EQ(layers(Runner{image, changed}.run()), layers(plain));
    }

    const huemesh::ColorImage repainted = plain.view().to_color_image();
    const RunnerSettings second = second_run_settings(w, h, Color{});
    const Clusters plain_second = Runner{repainted, second}.run();
    for (const auto& change : second_changes) {
      RunnerSettings changed = second;
      change(changed);
      EXPECT_EQ(layers(Runner{repainted, changed}.run()), layers(plain_second));
    }
  }
  EXPECT_TRUE(hollowed) << "no picture merged a layer in as a hole";
}

}  // namespace
}  // namespace lineweave
