/*
 * Feeds hand-built byte buffers to the two record parsers, then checks the choice of CPU sets and
 * the system summary. The cache parser yields a map from group and processor number to L3 size in
 * KB, and the CPU set parser looks its sizes up in that map, so the cache records have to be
 * parsed first. The builders put each field at a fixed byte offset, so the expected values do not
 * depend on the processor running the tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/cpu_topology.hpp"

namespace vorflux {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ids = std::vector<std::uint32_t>;

// Grows the buffer with zeros when the value would end past it. Callers name T because its size
// decides how many bytes are written; a plain int literal would otherwise spill over a two-byte
// field.
template <class T>
void put(Bytes& b, size_t at, T v) {
  if (b.size() < at + sizeof v) b.resize(at + sizeof v);
  std::memcpy(b.data() + at, &v, sizeof v);
}

// One SYSTEM_LOGICAL_PROCESSOR_INFORMATION_EX cache record.
struct Mask {
  std::uint16_t group;
  std::uint64_t bits;
};
// The fixed part takes 40 bytes and each mask 16, so two masks give 72 bytes, the length stored at
// offset 4. group_count is separate from the masks so that a test can store a count of 0 beside a
// real mask.
Bytes cache_record(std::uint8_t level, std::uint32_t bytes, std::vector<Mask> masks,
                   std::uint16_t group_count, std::uint32_t relationship = 2) {
  Bytes r(40 + 16 * std::max<size_t>(masks.size(), 1), 0);
  put<std::uint32_t>(r, 0, relationship);
  put<std::uint32_t>(r, 4, static_cast<std::uint32_t>(r.size()));
  r[8] = level;
  put<std::uint32_t>(r, 12, bytes);
  put<std::uint16_t>(r, 38, group_count);
  for (size_t i = 0; i < masks.size(); ++i) {
    put<std::uint64_t>(r, 40 + 16 * i, masks[i].bits);
    put<std::uint16_t>(r, 48 + 16 * i, masks[i].group);
  }
  return r;
}

Bytes cpu_set_record(std::uint32_t id, std::uint16_t group, std::uint8_t logical,
                     std::uint8_t llc, std::uint8_t efficiency) {
  Bytes r(32, 0);
  put<std::uint32_t>(r, 0, 32);
  put<std::uint32_t>(r, 8, id);
  put<std::uint16_t>(r, 12, group);
  r[14] = logical;
  r[16] = llc;
  r[18] = efficiency;
  return r;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(CpuTopology, CacheRecordsGiveLevelThreeSizesPerProcessor) {
  Bytes buf = concat({
      cache_record(2, 1024 * 1024, {{0, 0x3}}, 1),         // level 2: ignored
      cache_record(3, 32 * 1024 * 1024, {{0, 0xFF}}, 0),    // count 0 means one mask
      cache_record(3, 96 * 1024 * 1024, {{0, 0xFF00}, {1, 0x1}}, 2),
      cache_record(3, 1536, {{0, 0x8000}}, 1, 7),           // not a cache record
  });
  buf.resize(buf.size() + 128, 0);  // the zero padding after the records ends the walk
  L3CacheMap map = parse_l3_cache_records(buf);
  // Eight processors from 0xFF, eight from 0xFF00 and one in group 1 make 17.
  EXPECT_EQ(map.size(), 17u);
  EXPECT_EQ(map.at({0, 0}), 32768u);
  EXPECT_EQ(map.at({0, 7}), 32768u);
  // The record with relationship 7 also names bit 15; had it been read, this would be 1536 / 1024
  // = 1.
  EXPECT_EQ(map.at({0, 15}), 98304u);
  EXPECT_EQ(map.at({1, 0}), 98304u);
  // A later record for the same processor replaces the value.
  Bytes again = concat({cache_record(3, 2048, {{0, 1}}, 1), cache_record(3, 4096, {{0, 1}}, 1)});
  EXPECT_EQ(parse_l3_cache_records(again).at({0, 0}), 4u);
  // Truncated or empty buffers give what was complete.
  EXPECT_TRUE(parse_l3_cache_records(Bytes{}).empty());
  EXPECT_TRUE(parse_l3_cache_records(Bytes(7, 0xFF)).empty());
}

TEST(CpuTopology, CpuSetRecordsTakeTheirCacheFromTheMap) {
  L3CacheMap map = {{{0, 0}, 32768}, {{0, 1}, 98304}};
  Bytes buf = concat({cpu_set_record(256, 0, 0, 0, 1), cpu_set_record(257, 0, 1, 1, 0),
                      cpu_set_record(258, 1, 0, 2, 0), Bytes(12, 0)});
  // Processor 0 of group 1 is not in the map, so set 258 is kept with an L3 size of 0.
  EXPECT_EQ(parse_cpu_set_records(buf, map),
            (std::vector<CpuSetInfo>{{256, 32768, 0, 1}, {257, 98304, 1, 0}, {258, 0, 2, 0}}));
}

// Numbers the sets from 256 upwards across the groups, whatever id the prototype has: {8, small},
// {8, big} gives small 256 to 263 and big 264 to 271.
std::vector<CpuSetInfo> sets(std::initializer_list<std::pair<int, CpuSetInfo>> groups) {
  std::vector<CpuSetInfo> out;
  std::uint32_t id = 256;
  for (auto [count, proto] : groups) {
    for (int i = 0; i < count; ++i) {
      CpuSetInfo s = proto;
      s.id = id++;
      out.push_back(s);
    }
  }
  return out;
}

// The larger cache must be at least 1.5 times the smaller: 98304 / 32768 = 3 passes, 40960 / 32768
// = 1.25 does not. One set with an L3 size of 0 rules the choice out. Performance cores need two
// efficiency classes and at least four sets in the higher one.
TEST(CpuTopology, ChoiceOfCpuSets) {
  const CpuSetInfo small{0, 32768, 0, 0}, big{0, 98304, 1, 0}, mid{0, 40960, 1, 0},
      none{0, 0, 1, 0}, p_core{0, 32768, 0, 1};
  Ids big_ids = {264, 265, 266, 267, 268, 269, 270, 271};
  struct Case {
    const char* what;
    std::vector<CpuSetInfo> list;
    CpuSetPreference pref;
    // Left empty, this expects no choice at all, which differs from an empty list of ids.
    std::optional<Ids> want;
  } cases[] = {
      {"1.5x larger cache", sets({{8, small}, {8, big}}), CpuSetPreference::largest_cache, big_ids},
      {"less than 1.5x", sets({{8, small}, {8, mid}}), CpuSetPreference::largest_cache, {}},
      {"exactly 1.5x", sets({{8, CpuSetInfo{0, 100, 0, 0}}, {8, CpuSetInfo{0, 150, 1, 0}}}),
       CpuSetPreference::largest_cache,
       Ids{264, 265, 266, 267, 268, 269, 270, 271}},
      {"one shared cache", sets({{16, small}}), CpuSetPreference::largest_cache, {}},
      {"a set without L3", sets({{8, none}, {8, big}}), CpuSetPreference::largest_cache, {}},
      {"empty", {}, CpuSetPreference::largest_cache, {}},
      {"p cores", sets({{8, p_core}, {16, small}}), CpuSetPreference::performance_cores,
       Ids{256, 257, 258, 259, 260, 261, 262, 263}},
      {"one class", sets({{16, small}}), CpuSetPreference::performance_cores, {}},
      {"three picked", sets({{3, p_core}, {8, small}}), CpuSetPreference::performance_cores, {}},
      {"four picked", sets({{4, p_core}, {8, small}}), CpuSetPreference::performance_cores,
       Ids{256, 257, 258, 259}},
      {"empty p", {}, CpuSetPreference::performance_cores, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_cpu_sets(c.list, c.pref), c.want) << c.what;
  }
}

// 4294967295 is the largest value that fits 32 bits; one more gives no value instead of wrapping
// to 0.
TEST(CpuTopology, BuildNumberText) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> want;
  } cases[] = {
      {"22631", 22631u}, {"+22631", 22631u}, {"0", 0u}, {"4294967295", 4294967295u},
      {"4294967296", {}}, {" 22631", {}}, {"22631 ", {}}, {"-1", {}}, {"", {}}, {"+", {}},
      {"22631.1", {}}, {"++1", {}}, {"000000000000022631", 22631u},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_build_number(c.text), c.want) << c.text;
}

TEST(CpuTopology, SystemInfoFromWhatWindowsReported) {
  using R = Result<std::optional<RegData>>;
  auto topo = sets({{8, CpuSetInfo{0, 32768, 0, 1}}, {8, CpuSetInfo{0, 98304, 1, 0}}});
  SystemInfo info = make_system_info(uint8_t{1}, R(RegSz{"22631"}),
                                     R(RegSz{"  AMD Ryzen 9 7950X3D 16-Core Processor \t "}), topo);
  EXPECT_EQ(info, (SystemInfo{"AMD Ryzen 9 7950X3D 16-Core Processor", 22631, true, true, true}));

  struct Case {
    std::optional<std::uint8_t> battery;
    bool laptop;
  } batteries[] = {{std::nullopt, false}, {128, false}, {255, false}, {0, true}, {8, true}};
  for (const auto& b : batteries) {
    EXPECT_EQ(make_system_info(b.battery, R(), R(), {}).laptop, b.laptop);
  }
  // Only an Sz build counts.
  for (const R& build : {R(RegDword{22631}), R(RegSz{" 22631"}), R(std::optional<RegData>()),
                         R(fail("read registry value failed (5)")), R(RegRaw{1, {'2', 0}})}) {
    // Unlike the processor name above, the build text is not trimmed, so a leading space voids it.
    // A processor name stored as a DWORD leaves the name empty.
    SystemInfo i = make_system_info(std::nullopt, build, R(RegDword{1}), {});
    EXPECT_EQ(i, SystemInfo{});
  }
}

}  // namespace
}  // namespace vorflux
