/*
 * Checks how CompoundPath turns its elements into SVG path data. Every element is shifted by the
 * negated first point of the first element, and the returned point is that first point plus the
 * given offset, which never appears in the text. Closed output replaces each path's last point
 * with "Z" and open output writes every point, while splines write cubic "C" segments separated by
 * spaces instead of commas. The tests also cover the precision argument, appending to an existing
 * string, short, empty and mixed elements, appending compounds, removing holes and spline
 * control-point windows.
 */
#include "huemesh/path/compound.hpp"

#include <string>

#include "test_support.hpp"

namespace huemesh {
namespace {

// Closed 3 by 4 rectangle starting and ending at (2, 3), so its text starts at M0,0.
PathI32 outer() { return PathI32{{{2, 3}, {5, 3}, {5, 7}, {2, 7}, {2, 3}}}; }
// Closed unit square inside outer(); shifted by (-2, -3) it is written from M1,1.
PathI32 hole() { return PathI32{{{3, 4}, {3, 5}, {4, 5}, {4, 4}, {3, 4}}}; }

TEST(CompoundPath, IntegerOutlineWithHole) {
  CompoundPath c;
  c.add_path_i32(outer());
  c.add_path_i32(hole());
  // With offset (0, 0) and no precision, the returned point is outer()'s first point (2, 3).
  const auto closed = c.to_svg_string(true, {0, 0}, std::nullopt);
  EXPECT_EQ(closed.first, "M0,0 L3,0 L3,4 L0,4 Z M1,1 L1,2 L2,2 L2,1 Z ");
  EXPECT_EQ(closed.second, (PointF64{2, 3}));
  // The offset (10, 20) changes only the returned point, 2 + 10 and 3 + 20, not the text.
  const auto open = c.to_svg_string(false, {10, 20}, 3);
  EXPECT_EQ(open.first, "M0,0 L3,0 L3,4 L0,4 L0,0 M1,1 L1,2 L2,2 L2,1 L1,1 ");
  EXPECT_EQ(open.second, (PointF64{12, 23}));

  std::string out = "d=";
  // Appends after the existing "d=" and returns the same point as to_svg_string.
  EXPECT_EQ(c.append_svg_string(out, true, {0, 0}, std::nullopt), (PointF64{2, 3}));
  EXPECT_EQ(out, "d=" + closed.first);
}

TEST(CompoundPath, FloatAndSplineElements) {
  CompoundPath f;
  f.add_path_f64(PathF64{{{0.5, 0.5}, {3.25, 0.5}, {3.25, 2.0}, {0.5, 0.5}}});
  EXPECT_EQ(f.to_svg_string(true, {0, 0}, std::nullopt).first, "M0,0 L2.75,0 L2.75,1.5 Z ");
  EXPECT_EQ(f.to_svg_string(true, {0, 0}, 2).first, "M0,0 L2.75,0 L2.75,1.5 Z ");
  // With one decimal, 2.75 is written as 2.8, while 0.5 and 1.5 already fit.
  EXPECT_EQ(f.to_svg_string(true, {0, 0}, 1).first, "M0,0 L2.8,0 L2.8,1.5 Z ");
  EXPECT_EQ(f.to_svg_string(true, {0, 0}, 1).second, (PointF64{0.5, 0.5}));

  Spline s = Spline::new_({1, 1});
  s.add({2, 1}, {3, 2}, {3, 3});
  s.add({3, 4}, {2, 5}, {1, 1});
  CompoundPath c;
  c.add_spline(s);
  const auto text = c.to_svg_string(true, {0, 0}, std::nullopt);
  // Spline text keeps the curve's last point before Z and is shifted by (-1, -1) like the paths.
  EXPECT_EQ(text.first, "M0 0 C1 0 2 1 2 2 C2 3 1 4 0 0 Z ");
  EXPECT_EQ(text.second, (PointF64{1, 1}));
}

TEST(CompoundPath, ShortAndEmptyElements) {
  CompoundPath none;
  // With no elements the text is empty and the returned point is the offset itself.
  const auto empty = none.to_svg_string(true, {4, -5}, std::nullopt);
  EXPECT_EQ(empty.first, "");
  EXPECT_EQ(empty.second, (PointF64{4, -5}));

  CompoundPath one;
  one.add_path_i32(PathI32{{{7, 8}}});
  EXPECT_EQ(one.to_svg_string(true, {0, 0}, std::nullopt).first, "M0,0 Z ");
  EXPECT_EQ(one.to_svg_string(false, {0, 0}, std::nullopt).first, "M0,0 ");

  CompoundPath two;
  two.add_path_i32(PathI32{{{7, 8}, {9, 8}}});
  // Closed output drops the last point even though (9, 8) differs from the start (7, 8).
  EXPECT_EQ(two.to_svg_string(true, {0, 0}, std::nullopt).first, "M0,0 Z ");
  EXPECT_EQ(two.to_svg_string(false, {0, 0}, std::nullopt).first, "M0,0 L2,0 ");

  // An empty element after the first writes nothing, or "Z " when closing.
  two.add_path_f64(PathF64{});
  // A three-point spline forms no whole curve and writes nothing either way, so the second Z comes
  // from the empty float path.
  two.add_spline(Spline{{{0, 0}, {1, 1}, {2, 2}}});
  EXPECT_EQ(two.to_svg_string(true, {0, 0}, std::nullopt).first, "M0,0 Z Z ");
  EXPECT_EQ(two.to_svg_string(false, {0, 0}, std::nullopt).first, "M0,0 L2,0 ");

  CompoundPath headless;
  headless.add_path_i32(PathI32{});
  // The first point of the first element is read for the shift, so an empty first element is
  // fatal.
  EXPECT_FATAL(headless.to_svg_string(true, {0, 0}, std::nullopt),
               "index out of bounds: the len is 0 but the index is 0");
  CompoundPath empty_spline;
  empty_spline.add_spline(Spline{});
  EXPECT_FATAL(empty_spline.to_svg_string(true, {0, 0}, std::nullopt),
               "index out of bounds: the len is 0 but the index is 0");
}

TEST(CompoundPath, MixedKindsShareTheFirstPoint) {
  CompoundPath c;
  c.add_path_f64(PathF64{{{0.5, 0.5}, {2.5, 0.5}}});
  c.add_path_i32(PathI32{{{1, 1}, {3, 1}}});
  // The float shift (-0.5, -0.5) truncates to (0, 0) for integer points.
  const auto text = c.to_svg_string(false, {0, 0}, std::nullopt);
  // The first element's start (0.5, 0.5) is returned and sets the shift for both elements.
  EXPECT_EQ(text.first, "M0,0 L2,0 M1,1 L3,1 ");
  EXPECT_EQ(text.second, (PointF64{0.5, 0.5}));

  CompoundPath d;
  d.add_path_i32(PathI32{{{-2, 3}, {4, 3}}});
  d.add_path_f64(PathF64{{{0.25, 0}}});
  Spline s = Spline::new_({-2, 3});
  s.add({0, 3}, {1, 4}, {-2, 3});
  d.add_spline(s);
  // The shift is (2, -3): (0.25, 0) becomes (2.25, -3), and a one-point path writes only its M in
  // open mode.
  EXPECT_EQ(d.to_svg_string(false, {1, 1}, std::nullopt).first,
            "M0,0 L6,0 M2.25,-3 M0 0 C2 0 3 1 0 0 ");
  EXPECT_EQ(d.to_svg_string(false, {1, 1}, std::nullopt).second, (PointF64{-1, 4}));
}

TEST(CompoundPath, AppendAndRemoveHoles) {
  CompoundPath a;
  a.add_path_i32(outer());
  CompoundPath b;
  b.add_path_i32(hole());
  b.add_path_f64(outer().to_path_f64());
  // The moved-in elements keep their order after a's own.
  a.append(std::move(b));
  ASSERT_EQ(a.elements.size(), 3u);
  EXPECT_EQ(std::get<PathI32>(a.elements[0]), outer());
  EXPECT_EQ(std::get<PathI32>(a.elements[1]), hole());
  EXPECT_EQ(std::get<PathF64>(a.elements[2]), outer().to_path_f64());
  // Here the hole and the float copy of the outline both go, leaving only the first element.
  a.remove_holes();
  ASSERT_EQ(a.elements.size(), 1u);
  EXPECT_EQ(std::get<PathI32>(a.elements[0]), outer());
  CompoundPath none;
  none.remove_holes();
  EXPECT_TRUE(none.elements.empty());
}

TEST(Spline, ControlPointWindows) {
  const Spline seven{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}};
  // Windows of four points step by three, so neighbours share an end point, and they point into
  // points rather than copying it: seven points give 0–3 and 3–6.
  const auto windows = seven.get_control_points();
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].data(), seven.points.data());
  EXPECT_EQ(windows[0].size(), 4u);
  EXPECT_EQ(windows[1].data(), seven.points.data() + 3);
  EXPECT_EQ(windows[1].size(), 4u);
  Spline eight = seven;
  eight.points.push_back({7, 0});
  // The eighth point completes no window and is left out.
  EXPECT_EQ(eight.get_control_points().size(), 2u);
  EXPECT_TRUE((Spline{{{0, 0}, {1, 0}, {2, 0}}}).get_control_points().empty());
}

TEST(Spline, PathText) {
  Spline s = Spline::new_({0.5, 1});
  // One point makes no curve, so there is no text.
  EXPECT_EQ(s.to_svg_string(true, {0, 0}, std::nullopt), "");
  s.add({1.25, 1}, {2, 2}, {3, 3});
  // Spline::to_svg_string adds the offset to every point, (0.5, 1) + (1, -1) = (1.5, 0), instead
  // of shifting to the origin.
  EXPECT_EQ(s.to_svg_string(false, {1, -1}, std::nullopt), "M1.5 0 C2.25 0 3 1 4 2 ");
  // One decimal writes 1.25 as 1.2, the tie going to the even digit.
  EXPECT_EQ(s.to_svg_string(true, {0, 0}, 1), "M0.5 1 C1.2 1 2 2 3 3 Z ");
  for (const std::size_t n : {1u, 2u, 3u}) {
    const Spline short_one{std::vector<PointF64>(n, PointF64{1, 1})};
    EXPECT_EQ(short_one.to_svg_string(true, {0, 0}, std::nullopt), "");
  }
  for (const std::size_t n : {5u, 6u, 8u}) {
    const Spline bad{std::vector<PointF64>(n, PointF64{1, 1})};
    // Lengths 5, 6 and 8 are not of the form 1 + 3n, while lengths 1 to 3 gave empty text above.
    EXPECT_FATAL(bad.to_svg_string(false, {0, 0}, std::nullopt),
                 "Invalid spline! Length must be 1+3n.");
  }
  CompoundPath c;
  c.add_spline(Spline{std::vector<PointF64>(5, PointF64{1, 1})});
  EXPECT_FATAL(c.to_svg_string(true, {0, 0}, std::nullopt), "Invalid spline! Length must be 1+3n.");
  try {
    c.to_svg_string(true, {0, 0}, std::nullopt);
  } catch (const FatalError& e) {
    // The error names the spline module as its source, not the compound one.
    EXPECT_STREQ(e.file(), "src/path/spline");
  }
}

}  // namespace
}  // namespace huemesh
