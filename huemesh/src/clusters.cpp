#include "huemesh/clusters.hpp"

#include <algorithm>
#include <bit>
#include <limits>
#include <span>
#include <utility>

#include "huemesh/fatal.hpp"
#include "huemesh/shape/shape.hpp"
#include "image/bit_rows.hpp"

namespace huemesh {
namespace {

constexpr const char* kFatalErrorFile = "src/clusters";

using clusters::Cluster;
using clusters::Clusters;

// The scan ends with "overflow" when the label it has just handed out is one below this. Labels
// are 32 bits wide so that any image the core can index is split: a 16-bit map ran out at 65,534
// separate specks.
constexpr std::uint32_t kLabelLimit = std::numeric_limits<std::uint32_t>::max();

// The single pass of to_clusters. Labels index the slots; a slot emptied by a merge stays in
// place (the scan order of the survivors is the result's order) and is reused only when it is
// the last label handed out.
//
// Labels are read only for the row being scanned and the row above it, so the label map keeps
// just those two rows; a merge relabels the moved points that lie in them.
class Labeller {
 public:
  explicit Labeller(std::size_t width) : width_(width), rows_(2 * width, 0) {}

  // The position (x, y) in row order; cur, up, left, upleft are its pixel and its neighbours
  // (upleft only with diagonal connection).
  void visit(std::size_t x, std::size_t y, bool cur, bool up, bool left, bool upleft) {
    if (up && left) {
      const std::uint32_t lu = label(x, y - 1);
      const std::uint32_t ll = label(x - 1, y);
      if (lu != ll) merge(lu, ll, y);
    }
    if (!cur) return;
    const auto px = static_cast<std::int32_t>(x);
    const auto py = static_cast<std::int32_t>(y);
    rect_.add_x_y(px, py);
    std::uint32_t l;
    if (up) {
      l = label(x, y - 1);
    } else if (left) {
      l = label(x - 1, y);
    } else if (upleft) {
      l = label(x - 1, y - 1);
    } else {
      new_cluster(x, y);
      return;
    }
    label(x, y) = l;
    slots_[l].add(px, py);
  }

  Clusters finish() && {
    Clusters out;
    out.rect = rect_;
    std::size_t kept = 0;
    for (const Cluster& c : slots_) kept += c.points.empty() ? 0 : 1;
    out.clusters.reserve(kept);
    for (Cluster& c : slots_) {
      if (!c.points.empty()) out.clusters.push_back(std::move(c));
    }
    return out;
  }

 private:
  std::uint32_t& label(std::size_t x, std::size_t y) noexcept {
    return rows_[(y & 1) * width_ + x];
  }

  // Up's cluster u and left's cluster l meet: the one with fewer points moves into the other,
  // ties going to u.
  void merge(std::uint32_t u, std::uint32_t l, std::size_t y) {
    if (slots_[l].points.size() <= slots_[u].points.size()) {
      combine(l, u, y);
      if (next_ > 0 && l == next_ - 1 && slots_.size() == next_) next_ = l;
    } else {
      combine(u, l, y);
    }
  }

  void combine(std::uint32_t from, std::uint32_t into, std::size_t y) {
    std::vector<PointI32> moved = std::move(slots_[from].points);
    slots_[from].points = {};
    for (const PointI32 p : moved) {
      // Only the current row and the one above are read again.
      const auto py = static_cast<std::size_t>(static_cast<std::uint32_t>(p.y));
      if (py + 1 >= y) label(static_cast<std::size_t>(static_cast<std::uint32_t>(p.x)), py) = into;
    }
    Cluster& target = slots_[into];
    target.points.insert(target.points.end(), moved.begin(), moved.end());
    target.rect.merge(slots_[from].rect);
  }

  void new_cluster(std::size_t x, std::size_t y) {
    const auto px = static_cast<std::int32_t>(x);
    const auto py = static_cast<std::int32_t>(y);
    Cluster c;
    c.points.push_back({px, py});
    c.rect = {px, py, wrapping_add(px, 1), wrapping_add(py, 1)};
    if (next_ < slots_.size()) {
      slots_[next_] = std::move(c);
    } else {
      slots_.push_back(std::move(c));
    }
    label(x, y) = next_;
    if (next_ + 1 == kLabelLimit) fatal("overflow", kFatalErrorFile);
    ++next_;
  }

  std::size_t width_;
  std::vector<std::uint32_t> rows_;
  std::vector<Cluster> slots_;
  std::uint32_t next_ = 0;
  BoundingRect rect_;
};

// The runs of set pixels of row y, left to right, found 64 pixels at a time.
template <class Emit>
void for_each_run(std::span<const std::uint32_t> blocks, std::size_t width, std::size_t y,
                  Emit&& emit) {
  const std::size_t base = y * width;
  bool open = false;
  std::size_t start = 0;
  for (std::size_t x0 = 0; x0 < width; x0 += 64) {
    const std::size_t n = std::min<std::size_t>(64, width - x0);
    const std::uint64_t in_row = n == 64 ? ~0ull : (1ull << n) - 1;
    const std::uint64_t bits = bit_rows::load64(blocks, base + x0) & in_row;
    std::size_t pos = 0;
    while (pos < n) {
      // Past pos: the bits still to look at, set or clear as the state looks for.
      const std::uint64_t wanted = (open ? ~bits : bits) & in_row;
      const std::uint64_t ahead = pos == 0 ? wanted : wanted >> pos;
      if (ahead == 0) break;
      pos += static_cast<std::size_t>(std::countr_zero(ahead));
      if (open) {
        emit(start, x0 + pos);
      } else {
        start = x0 + pos;
      }
      open = !open;
    }
  }
  if (open) emit(start, width);
}

// The scan of to_run_clusters: the shapes of to_clusters(false) found run by run, joined by a
// union-find instead of moving point lists.
//
// The shapes are kept by creation: shape i is the i-th that the scan of to_clusters creates. A
// shape merged into another points to it (parent_) and hands over its area. Slots are never
// reused here; label_ and slot_count_ follow the labels that to_clusters hands out, so that
// "overflow" comes exactly where it comes there. The order of creation is the order of
// to_clusters's result: a slot is reused only when it is the last one, so a shape placed there
// still comes after every other.
class RunScan {
 public:
  // Every row in turn, top to bottom.
  void scan_row(std::span<const std::uint32_t> blocks, std::size_t width, std::size_t y) {
    row_.clear();
    std::size_t j = 0;
    const auto py = static_cast<std::int32_t>(y);
    for_each_run(blocks, width, y, [&](std::size_t sx0, std::size_t sx1) {
      const auto x0 = static_cast<std::int32_t>(sx0);
      const auto x1 = static_cast<std::int32_t>(sx1);
      while (j < above_.size() && above_[j].x1 <= x0) ++j;
      const std::uint32_t id = join_run(j, x0, x1);
      row_.push_back({x0, x1, id});
      runs_.push_back({py, x0, x1});
      owner_.push_back(id);
    });
    std::swap(above_, row_);
  }

  // The surviving shapes in creation order, each with its runs in scan order.
  clusters::RunClusters finish() && {
    above_ = {};
    row_ = {};
    clusters::RunClusters out;
    // Each surviving shape gets its place in creation order; its runs follow in scan order.
    std::vector<std::uint32_t>& place = label_;  // reused: shape index of a surviving id
    std::size_t shapes = 0;
    for (std::uint32_t id = 0; id < parent_.size(); ++id) {
      place[id] = parent_[id] == id ? static_cast<std::uint32_t>(shapes++) : 0;
    }
    out.shapes.resize(shapes);
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      owner_[i] = place[find(owner_[i])];
      ++out.shapes[owner_[i]].count;
    }
    std::size_t first = 0;
    for (std::uint32_t id = 0; id < parent_.size(); ++id) {
      if (parent_[id] != id) continue;
      clusters::RunClusters::Shape& shape = out.shapes[place[id]];
      shape.first = first;
      shape.area = area_[id];
      first += shape.count;
      shape.count = 0;
    }
    out.runs.resize(runs_.size());
    for (std::size_t i = 0; i < runs_.size(); ++i) {
      clusters::RunClusters::Shape& shape = out.shapes[owner_[i]];
      const clusters::Run& r = runs_[i];
      out.runs[shape.first + shape.count++] = r;
      if (shape.count == 1) {
        shape.rect = {r.x0, r.y, r.x1, r.y + 1};
      } else {
        shape.rect.left = std::min(shape.rect.left, r.x0);
        shape.rect.right = std::max(shape.rect.right, r.x1);
        shape.rect.bottom = r.y + 1;
      }
    }
    return out;
  }

 private:
  struct RowRun {
    std::int32_t x0;
    std::int32_t x1;
    std::uint32_t id;
  };

  // The shape of the run from x0 to x1 - 1 of the current row, whose first overlapping run above
  // (if any) is above_[j]; every shape above that it touches is merged with it.
  std::uint32_t join_run(std::size_t j, std::int32_t x0, std::int32_t x1) {
    // The run's first pixel has no left neighbour: it joins the shape above it or starts one.
    std::uint32_t id = j < above_.size() && above_[j].x0 <= x0 ? find(above_[j].id) : create();
    // Pixels from x0 to counted - 1 are in id's area. Wherever a run above starts over this
    // run (past its first pixel) and belongs to another shape, the two shapes meet, with the
    // pixels to the left already counted, as the pixel scan counts them.
    std::int32_t counted = x0;
    for (std::size_t k = j; k < above_.size() && above_[k].x0 < x1; ++k) {
      const std::int32_t at = std::max(above_[k].x0, x0 + 1);
      if (at >= above_[k].x1 || at >= x1) continue;
      const std::uint32_t u = find(above_[k].id);
      if (u == id) continue;
      area_[id] += static_cast<std::size_t>(at - counted);
      counted = at;
      id = merge(u, id);
    }
    area_[id] += static_cast<std::size_t>(x1 - counted);
    return id;
  }

  // The surviving shape that id was merged into, halving the paths on the way.
  std::uint32_t find(std::uint32_t id) noexcept {
    while (parent_[id] != id) {
      parent_[id] = parent_[parent_[id]];
      id = parent_[id];
    }
    return id;
  }

  // A new shape, with the label to_clusters would hand out for it.
  // Fatal: "overflow" where to_clusters runs out of labels.
  std::uint32_t create() {
    if (parent_.size() == std::numeric_limits<std::uint32_t>::max()) {
      fatal("capacity overflow", kFatalErrorFile);
    }
    const auto id = static_cast<std::uint32_t>(parent_.size());
    parent_.push_back(id);
    area_.push_back(0);
    label_.push_back(next_);
    if (next_ == slot_count_) ++slot_count_;
    if (next_ + 1 == kLabelLimit) fatal("overflow", kFatalErrorFile);
    ++next_;
    return id;
  }

  // Up's shape u and left's shape l meet: the one with fewer pixels moves into the other, ties
  // going to u; returns the survivor.
  std::uint32_t merge(std::uint32_t u, std::uint32_t l) {
    if (area_[l] <= area_[u]) {
      parent_[l] = u;
      area_[u] += area_[l];
      area_[l] = 0;
      if (next_ > 0 && label_[l] == next_ - 1 && slot_count_ == next_) next_ = label_[l];
      return u;
    }
    parent_[u] = l;
    area_[l] += area_[u];
    area_[u] = 0;
    return l;
  }

  std::vector<std::uint32_t> parent_;
  std::vector<std::size_t> area_;
  std::vector<std::uint32_t> label_;
  std::uint32_t next_ = 0;
  std::size_t slot_count_ = 0;
  // The runs of the row above and of the current row, with their shapes when found.
  std::vector<RowRun> above_;
  std::vector<RowRun> row_;
  // Every run in scan order, and the shape it was given then.
  std::vector<clusters::Run> runs_;
  std::vector<std::uint32_t> owner_;
};

}  // namespace

namespace clusters {

RunClusters to_run_clusters(const BinaryImage& image) {
  if (bit_rows::scanned_pixel_count(image, kFatalErrorFile) == 0) return {};
  if (image.width > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) ||
      image.height > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    fatal("capacity overflow", kFatalErrorFile);
  }
  RunScan scan;
  const auto blocks = image.pixels.blocks();
  for (std::size_t y = 0; y < image.height; ++y) scan.scan_row(blocks, image.width, y);
  return std::move(scan).finish();
}

Clusters to_clusters(const BinaryImage& image, bool connect_diagonal) {
  // Every pixel is read; storage that falls short is the bit read's failure.
  if (bit_rows::scanned_pixel_count(image, kFatalErrorFile) == 0) return {};

  const std::size_t width = image.width;
  Labeller labeller(width);
  const auto blocks = image.pixels.blocks();
  for (std::size_t y = 0; y < image.height; ++y) {
    const std::size_t base = y * width;
    for (std::size_t x0 = 0; x0 < width; x0 += 32) {
      const std::size_t n = std::min<std::size_t>(32, width - x0);
      const std::uint32_t mask = bit_rows::low_mask(n);
      // Bit j of each word belongs to position x0 + j.
      const std::uint32_t cur = bit_rows::load32(blocks, base + x0) & mask;
      const std::uint32_t left =
          (x0 > 0 ? bit_rows::load32(blocks, base + x0 - 1) : cur << 1) & mask;
      std::uint32_t up = 0;
      std::uint32_t upleft = 0;
      if (y > 0) {
        up = bit_rows::load32(blocks, base - width + x0) & mask;
        if (connect_diagonal) {
          upleft = (x0 > 0 ? bit_rows::load32(blocks, base - width + x0 - 1) : up << 1) & mask;
        }
      }
      // An unset position matters only with diagonal connection, and only where up and left
      // are both set (they may touch diagonally there).
      std::uint32_t todo = connect_diagonal ? cur | (up & left) : cur;
      while (todo != 0) {
        const int j = std::countr_zero(todo);
        todo &= todo - 1;
        const std::uint32_t bit = 1u << j;
        labeller.visit(x0 + static_cast<std::size_t>(j), y, (cur & bit) != 0, (up & bit) != 0,
                       (left & bit) != 0, (upleft & bit) != 0);
      }
    }
  }
  return std::move(labeller).finish();
}

// Tracing: the code is the trace module's.

CompoundPath Cluster::to_compound_path(const trace::TraceSettings& settings) const {
  return trace::to_compound_path({rect.left, rect.top}, to_binary_image(), settings);
}

CompoundPath Cluster::image_to_compound_path(PointI32 offset, const BinaryImage& image,
                                             const trace::TraceSettings& settings) {
  return trace::to_compound_path(offset, image, settings);
}

std::vector<PathI32> Cluster::image_to_paths(const BinaryImage& image, PathMode mode) {
  return trace::image_to_paths(image, mode);
}

std::vector<Spline> Cluster::image_to_splines(const BinaryImage& image,
                                              const trace::TraceSettings& settings) {
  return trace::image_to_splines(image, settings);
}

void Cluster::offset(std::int32_t dx, std::int32_t dy) noexcept {
  for (PointI32& p : points) p = p + PointI32{dx, dy};
  rect.left = wrapping_add(rect.left, dx);
  rect.right = wrapping_add(rect.right, dx);
  rect.top = wrapping_add(rect.top, dy);
  rect.bottom = wrapping_add(rect.bottom, dy);
}

BinaryImage Cluster::to_binary_image() const {
  // A negative width or height sign-extends to a size no image can have.
  const auto w = static_cast<std::size_t>(static_cast<std::int64_t>(rect.width()));
  const auto h = static_cast<std::size_t>(static_cast<std::int64_t>(rect.height()));
  BinaryImage image = BinaryImage::new_w_h(w, h);
  const PointI32 origin{rect.left, rect.top};
  for (const PointI32 p : points) image.set_pixel_at(p - origin, true);
  return image;
}

std::vector<PointI32> Cluster::boundary() const {
  return Shape::image_boundary_list_transpose(to_binary_image(), false);
}

Clusters Cluster::break_cluster() && {
  Clusters out;
  std::move(*this).break_cluster_recursive(out);
  return out;
}

void Cluster::break_cluster_recursive(Clusters& output) && {
  BinaryImage image = to_binary_image();
  const std::size_t w = image.width;
  const std::size_t h = image.height;
  // The image holds exactly w * h bits, so every read below is inside it.
  const auto px = [&image](std::size_t x, std::size_t y) { return image.get_pixel_unchecked(x, y); };

  bool cleared = false;
  if (w >= 2 && h >= 3) {
    // A bridge: two pixels set side by side, with one pixel above and the other below them on
    // opposite sides (10/11/01 or 01/11/10). Cutting a bridge pixel that has a neighbour beyond
    // the pair separates the two diagonal ends.
    for (std::size_t y = 0; y + 2 < h && !cleared; ++y) {
      for (std::size_t k = 0; k + 1 < w; ++k) {
        const bool top_a = px(k, y);
        if (top_a == px(k + 1, y)) continue;
        if (!px(k, y + 1) || !px(k + 1, y + 1)) continue;
        if (px(k, y + 2) == px(k + 1, y + 2) || px(k + 1, y + 2) != top_a) continue;
        if (k + 2 < w && px(k + 2, y + 1)) {
          image.set_pixel_unchecked(k + 1, y + 1, false);
        } else if (k >= 1 && px(k - 1, y + 1)) {
          image.set_pixel_unchecked(k, y + 1, false);
        } else {
          continue;
        }
        cleared = true;
        break;
      }
    }
  }

  if (cleared) {
    Clusters pieces = image.to_clusters(false);
    bool all_large = true;
    for (const Cluster& piece : pieces.clusters) all_large = all_large && piece.points.size() > 4;
    if (all_large) {
      image = {};
      for (Cluster& piece : pieces.clusters) {
        piece.offset(rect.left, rect.top);
        std::move(piece).break_cluster_recursive(output);
      }
      return;
    }
  }
  output.add_cluster(std::move(*this));
}

BinaryImage RunClusters::to_binary_image(const Shape& shape) const {
  const auto w = static_cast<std::size_t>(static_cast<std::int64_t>(shape.rect.width()));
  const auto h = static_cast<std::size_t>(static_cast<std::int64_t>(shape.rect.height()));
  BinaryImage image = BinaryImage::new_w_h(w, h);
  const std::span<std::uint32_t> blocks = image.pixels.blocks_mut();
  for (const Run& r : runs_of(shape)) {
    // Runs of a shape lie inside its rectangle, which its runs made.
    const auto row = static_cast<std::size_t>(r.y - shape.rect.top);
    const auto x = static_cast<std::size_t>(r.x0 - shape.rect.left);
    bit_rows::set_bits(blocks, row * w + x, static_cast<std::size_t>(r.x1 - r.x0));
  }
  return image;
}

void Clusters::add_cluster(Cluster cluster) {
  rect.merge(cluster.rect);
  clusters.push_back(std::move(cluster));
}

}  // namespace clusters
}  // namespace huemesh
