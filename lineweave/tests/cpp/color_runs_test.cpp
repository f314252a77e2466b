#include <gtest/gtest.h>

#include "converter/pipelines.hpp"

namespace lineweave {
namespace {

using huemesh::Color;
using huemesh::color_clusters::RunnerSettings;

TEST(ColorRuns, FirstRunSettings) {
  struct Case {
    const char* name;
    HierarchyMode hierarchy;
    std::int32_t layer_difference;
    Color key;
    bool connect_diagonal;
    bool discard_key_pixels;
  };
  const Case cases[] = {
      {"stacked", HierarchyMode::Stacked, 16, Color{}, false, true},
      {"cutout keeps key pixels", HierarchyMode::Cutout, 16, Color{0, 255, 0, 255}, false, false},
      {"layer difference 0 joins diagonals", HierarchyMode::Stacked, 0, Color{}, true, true},
      {"negative layer difference does not", HierarchyMode::Stacked, -1, Color{}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConvertOptions o;
    o.hierarchical = c.hierarchy;
    o.layer_difference = c.layer_difference;
    o.filter_speckle = 3;
    o.color_precision = 5;
    const RunnerSettings s = first_run_settings(7, 11, o, derive_options(o), c.key);
    RunnerSettings expected;
    expected.min_patch_area = 9;
    expected.max_patch_area = 77;
    expected.hollow_max_neighbours = 1;
    expected.merge_area_limit = 4294967295u;
    expected.tick_batch = 25600;
    expected.is_same_color_a = 3;
    expected.same_color_tolerance = 1;
    expected.deepen_min_diff = c.layer_difference;
    expected.key = c.key;
    expected.connect_diagonal = c.connect_diagonal;
    expected.discard_key_pixels = c.discard_key_pixels;
    EXPECT_EQ(s, expected);
  }
}

TEST(ColorRuns, SecondRunSettings) {
  RunnerSettings expected;
  expected.min_patch_area = 0;
  expected.max_patch_area = 77;
  expected.hollow_max_neighbours = 0;
  expected.merge_area_limit = 64;
  expected.tick_batch = 25600;
  expected.is_same_color_a = 0;
  expected.same_color_tolerance = 1;
  expected.deepen_min_diff = 0;
  expected.key = Color{1, 2, 3, 255};
  expected.connect_diagonal = false;
  expected.discard_key_pixels = true;
  EXPECT_EQ(second_run_settings(7, 11, Color{1, 2, 3, 255}), expected);
}

}  // namespace
}  // namespace lineweave
