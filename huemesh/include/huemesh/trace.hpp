#pragma once
// Tracing one shape into a compound path: the outline of the shape and, as further elements,
// the outline of each hole it encloses. Every tracing in the library goes through here: both
// kinds of cluster (clusters::Cluster, color_clusters::Cluster), the shape tests and both
// pipelines of the converter. What lies below it (the outline walker, the simplification, the
// smoothing and the curve fitting) is in path/.

#include <cstddef>
#include <vector>

#include "huemesh/image/binary_image.hpp"
#include "huemesh/image/fill_buffers.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/path/spline.hpp"
#include "huemesh/point.hpp"

namespace huemesh::trace {

// How outlines become path elements, passed unchanged down to the simplification and the curve
// fitting. Built once per conversion from its options. The four numbers only matter in spline
// mode.
struct TraceSettings {
  PathMode mode = PathMode::Spline;
  // Corner angle of the smoothing, radians.
  double corner_threshold = 0;
  // Longest segment the smoothing leaves undivided (Spline::from_image's max_segment_length).
  double length_threshold = 0;
  // Most smoothing passes.
  std::size_t max_iterations = 0;
  // Turning angle at which a spline is cut, radians.
  double splice_threshold = 0;

  friend bool operator==(const TraceSettings&, const TraceSettings&) = default;
};

// Storage that a run of tracings reuses, one tracing after another (the layers of a colour
// conversion), so that its buffers are allocated and faulted in once rather than for every
// tracing. No result depends on what it held before: a fresh and a used workspace trace alike.
struct Workspace {
  // The shape with its holes filled, when it has holes.
  BinaryImage filled;
  // The pixels of all holes.
  BinaryImage holes;
  FillBuffers fill;

  // Lets go of each buffer that holds more than max_bytes.
  void release_larger_than(std::size_t max_bytes) noexcept;
};

// The outline and holes of image's first shape, every point moved by offset: splines in spline
// mode, integer paths otherwise, the outer outline first and the holes in the order the region
// scan of the negative image finds them.
// Fatal: those of the walker, the smoothing and the region scan ("overflow"), unchanged.
CompoundPath to_compound_path(PointI32 offset, const BinaryImage& image,
                              const TraceSettings& settings);
// The same, in workspace's storage; image must not be one of the workspace's images.
CompoundPath to_compound_path(PointI32 offset, const BinaryImage& image,
                              const TraceSettings& settings, Workspace& workspace);

// The outer outline clockwise, then every hole counter-clockwise, walked and (in polygon mode)
// simplified, in image coordinates; empty outlines are left out.
std::vector<PathI32> image_to_paths(const BinaryImage& image, PathMode mode);

// The same outlines smoothed and fitted with cubic curves; a spline of fewer than 4 points (no
// curve) is left out. settings.mode is not read.
std::vector<Spline> image_to_splines(const BinaryImage& image, const TraceSettings& settings);

}  // namespace huemesh::trace
