#pragma once
// One region of colour clustering: its pixel indices, colour sums and rectangle, and what can be
// made of it (average colours, neighbours, perimeter, images, the traced outline).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "huemesh/bound.hpp"
#include "huemesh/color.hpp"
#include "huemesh/color_clusters/pixel_list.hpp"
#include "huemesh/image/binary_image.hpp"
#include "huemesh/image/color_image.hpp"
#include "huemesh/path/compound.hpp"
#include "huemesh/path/paths.hpp"
#include "huemesh/shape/shape.hpp"
#include "huemesh/trace.hpp"

namespace huemesh::color_clusters {

// Position of a cluster in the cluster list of one run. 0 is the key-colour cluster; as a
// per-pixel label it also marks pixels of no cluster.
using ClusterIndex = std::uint32_t;

struct ClustersView;
class BuilderImpl;

// Storage that the tracing of one layer after another reuses (Cluster::to_compound_path), so
// that a conversion allocates its images and fill buffers once rather than once a layer. No
// result depends on what it held before. The many small layers are what the reuse is for: the
// storage of a large layer is let go once it is traced, so that the workspace adds no large
// buffers to the memory the conversion holds.
struct LayerWorkspace {
  // The layer drawn into its rectangle.
  BinaryImage layer;
  trace::Workspace trace;
};

// Sums over a set of pixels. Every sum wraps at 2^32; the averages are exact for sets of up to
// 16,843,009 pixels.
struct ColorTotals {
  std::uint32_t r = 0;
  std::uint32_t g = 0;
  std::uint32_t b = 0;
  std::uint32_t a = 0;
  std::uint32_t count = 0;

  friend bool operator==(const ColorTotals&, const ColorTotals&) = default;

  void add(Color c) noexcept {
    r += c.r;
    g += c.g;
    b += c.b;
    a += c.a;
    count += 1;
  }
  void merge(const ColorTotals& o) noexcept {
    r += o.r;
    g += o.g;
    b += o.b;
    a += o.a;
    count += o.count;
  }
  // Each sum divided by count, rounded down, kept to its low byte.
  // Fatal: "attempt to divide by zero" when count is 0.
  Color average() const {
    if (count == 0) [[unlikely]] fail_zero_count();
    return {static_cast<std::uint8_t>(r / count), static_cast<std::uint8_t>(g / count),
            static_cast<std::uint8_t>(b / count), static_cast<std::uint8_t>(a / count)};
  }

 private:
  [[noreturn]] static void fail_zero_count();
};

// Defined in color_clusters/cluster.cpp, but for the outline members (perimeter,
// perimeter_internal, to_compound_path), which are in cluster_outline.cpp.
struct Cluster {
  // Pixel indices y * width + x of the clustered picture, in the order added.
  PixelList pixels;
  // Pixels of the layers merged in with a hole; cleared again when the cluster is drawn with
  // holes.
  PixelList hollow_pixels;
  BoundingRect rect;
  std::uint32_t hollow_count = 0;
  // Number of clusters merged into this one as layers of their own.
  std::uint32_t merge_depth = 0;
  // Sums over `pixels`; count always equals pixels.size().
  ColorTotals totals;
  // Sums that give the colour the cluster is drawn with: its own pixels after the pixel pass
  // plus those of the clusters merged into it without becoming layers.
  ColorTotals residue_totals;
  // The cluster this layer was merged into; 0 until then.
  ClusterIndex absorbed_by = 0;

  friend bool operator==(const Cluster&, const Cluster&) = default;

  // Appends pixel `index` at (x, y) with colour c.
  void add(std::uint32_t index, Color c, std::int32_t x, std::int32_t y) {
    pixels.push_back(index);
    totals.add(c);
    rect.add_x_y(x, y);
  }

  // Average colour of all pixels. Fatal: "attempt to divide by zero" for an empty cluster.
  Color color() const { return totals.average(); }
  // The colour the layer is drawn with. Fatal: "attempt to divide by zero" for a zero count.
  Color residue_color() const { return residue_totals.average(); }

  // The pixels as an image of the size of `rect` (pixel p at x = p mod width, y = p div width,
  // signed); with hole, the hollow pixels cleared again.
  // Fatal: "attempt to divide by zero" for width 0 with pixels present; "attempt to divide with
  // overflow" for width -1 and a pixel index of -2^31; the bit bounds error for a pixel outside
  // `rect`.
  BinaryImage to_image_with_hole(std::int32_t width, bool hole) const;
  // The same image drawn into out, in the storage out has. Fatal as to_image_with_hole.
  void draw_with_hole(std::int32_t width, bool hole, BinaryImage& out) const;
  // to_image_with_hole(view width, true).
  BinaryImage to_image(const ClustersView& view) const;
  Shape to_shape(const ClustersView& view) const;

  // Number of boundary pixels of to_image_with_hole(width, true), low 32 bits.
  std::uint32_t perimeter(const ClustersView& view) const;
  std::uint32_t perimeter_internal(const BuilderImpl& builder) const;

  // Distinct indices, ascending, of the clusters that label a pixel 4-adjacent to one of this
  // cluster's pixels; 0 and the label of the cluster's first pixel left out.
  // Fatal: the index bounds error for an empty cluster and for a pixel or neighbour beyond the
  // per-pixel labels; "attempt to divide by zero" for width 0.
  std::vector<ClusterIndex> neighbours(const ClustersView& view) const;
  std::vector<ClusterIndex> neighbours_internal(const BuilderImpl& builder) const;
  // The same list written into out, reusing its storage.
  void neighbours_into(std::span<const ClusterIndex> pixel_cluster, std::uint32_t width,
                       std::uint32_t height, std::vector<ClusterIndex>& out) const;

  // Paints every pixel with residue_color (computed first, so an empty residue is fatal even
  // for an empty cluster). Fatal: the byte bounds error beyond the image's pixels.
  void render_to_color_image(const ClustersView& view, ColorImage& image) const;
  // Paints every pixel with c through ColorImage::set_pixel.
  void render_to_color_image_with_color(const ClustersView& view, ColorImage& image,
                                        Color c) const;
  // Sets the bit of every pixel. Fatal: the bit bounds error beyond the image's bits.
  void render_to_binary_image(const ClustersView& view, BinaryImage& image) const;

  // The outlines of the cluster's 4-connected pieces, in the order the piece scan finds them,
  // in picture coordinates.
  CompoundPath to_compound_path(const ClustersView& view, bool hole,
                                const trace::TraceSettings& settings) const;
  // The same, in workspace's storage.
  CompoundPath to_compound_path(const ClustersView& view, bool hole,
                                const trace::TraceSettings& settings,
                                LayerWorkspace& workspace) const;
};

}  // namespace huemesh::color_clusters
