// Closed splines fitted to closed float paths and to the outlines of shapes.

#include <array>
#include <span>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/path/smooth.hpp"
#include "huemesh/path/spline.hpp"

namespace huemesh {

Spline Spline::from_image(const BinaryImage& image, bool clockwise, double corner_threshold,
                          double outset_divisor, double max_segment_length,
                          std::size_t max_iterations, double splice_threshold) {
  // The shape's outline is traced, reduced by simplify, then subdivided smooth before the fit.
  const PathF64 smoothed = PathI32::image_to_path_baseline(image, clockwise)
                               .simplify(clockwise)
                               .smooth(corner_threshold, outset_divisor, max_segment_length,
                                       max_iterations);
  return from_path_f64(smoothed, splice_threshold);
}

Spline Spline::from_path_f64(const PathF64& path, double splice_threshold) {
  const std::vector<bool> splice = SubdivideSmooth::find_splice_points(path, splice_threshold);
  const std::vector<PointF64>& p = path.path;
  const std::size_t len = p.size();
  // With at most two stored points, one distinct point or none, no curve can be fitted.
  if (len <= 2) return Spline::new_({0.0, 0.0});
  // Two distinct points make one degenerate curve from p[0], with both handles and the end at
  // p[1].
  if (len == 3) return Spline{{p[0], p[1], p[1], p[1]}};

  const std::size_t n = len - 1;
  std::vector<std::size_t> cuts;
  cuts.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    if (splice[i]) cuts.push_back(i);
  }
  // A closed chain needs two runs at least: cut half-way round from what there is.
  if (cuts.empty()) {
    cuts = {0, n / 2};
  } else if (cuts.size() == 1) {
    // A single cut gets a partner half-way round: n = 10 and a cut at 7 give (7 + 5) % 10 = 2, so
    // the runs are 7 to 2 across the end, then 2 to 7.
    cuts.push_back((cuts[0] + n / 2) % n);
  }

  Spline spline;
  spline.points.reserve(1 + 3 * cuts.size());
  const std::span<const PointF64> distinct(p.data(), n);
  std::vector<PointF64> wrapped;  // a run that passes the end of the distinct points
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const std::size_t a = cuts[k];
    // The last run goes from the last cut back to the first, so the runs together cover the whole
    // closed path.
    const std::size_t b = cuts[k + 1 == cuts.size() ? 0 : k + 1];
    std::span<const PointF64> run;
    if (a < b) {
      run = distinct.subspan(a, b - a + 1);
    } else if (a > b) {
      wrapped.assign(distinct.begin() + static_cast<std::ptrdiff_t>(a), distinct.end());
      wrapped.insert(wrapped.end(), distinct.begin(),
                     distinct.begin() + static_cast<std::ptrdiff_t>(b + 1));
      // wrapped is refilled for each wrapping run, and run views it only until the fit below
      // returns.
      run = wrapped;
    }
    const std::array<PointF64, 4> curve = SubdivideSmooth::fit_points_with_bezier(run);
    // Only the first curve adds its start point; each later start equals the previous end, since
    // every run begins where the one before it ended.
    if (k == 0) spline.points.push_back(curve[0]);
    spline.add(curve[1], curve[2], curve[3]);
  }
  return spline;
}

}  // namespace huemesh
