#include "huemesh/color_clusters/area_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace huemesh::color_clusters {
namespace {

// Random inserts, updates and removals against std::map, with keys from narrow ranges (long
// runs of collisions, removals in the middle of runs) and from wide ones (a small table whose
// runs wrap around its end).
TEST(AreaTable, AgreesWithAnOrderedMap) {
  std::uint64_t state = 3;
  const auto next = [&state](std::uint64_t n) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % n;
  };
  for (const std::uint64_t range : {8ull, 12ull, 24ull, 40ull, 5000ull, 1ull << 30}) {
    AreaTable<std::uint32_t> table;
    std::map<std::size_t, std::uint32_t> plain;
    for (int step = 0; step < 4000; ++step) {
      const std::size_t area = 1 + next(range);
      switch (next(3)) {
        case 0: {
          const auto [value, made] = table.try_emplace(area);
          EXPECT_EQ(made, plain.count(area) == 0);
          *value += 1;
          plain[area] += 1;
          break;
        }
        case 1: {
          // Mostly an entry that is there, so that the table stays small and its runs cross
          // its end now and then.
          std::size_t gone = area;
          if (!plain.empty() && next(4) != 0) {
            gone = std::next(plain.begin(), static_cast<std::ptrdiff_t>(next(plain.size())))->first;
          }
          table.erase(gone);
          plain.erase(gone);
          // Every other entry is still found: the ones moved up, across the table's end too.
          for (const auto& [key, value] : plain) {
            const std::uint32_t* found = table.find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(*found, value);
          }
          break;
        }
        default: {
          const std::uint32_t* value = table.find(area);
          const auto it = plain.find(area);
          ASSERT_EQ(value != nullptr, it != plain.end()) << area;
          if (value != nullptr) {
            EXPECT_EQ(*value, it->second);
          }
        }
      }
      ASSERT_EQ(table.size(), plain.size());
    }
    std::map<std::size_t, std::uint32_t> listed;
    table.for_each([&](std::size_t area, std::uint32_t value) { listed[area] = value; });
    EXPECT_EQ(listed, plain);
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find(1), nullptr);
  }
}

}  // namespace
}  // namespace huemesh::color_clusters
