/*
 * Pins the exact text the catalog's debug printers produce, and checks the ordering of priority
 * classes and the independence of cloned values. The printer tests are mostly tables or runs of
 * value and expected string, so a change in spelling, spacing or quoting fails here. Text fields
 * inside actions, registry data and states appear quoted and escaped, and the escaping rules have
 * their own table. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "catalog/debug_text.hpp"

namespace vorflux {
namespace {

TEST(DebugText, ActionsPrintAsTheirKindWithFields) {
  // Expected strings with quotes or backslashes are raw literals, so they show the output as
  // printed. The input "HKLM\\K" holds one backslash, while the raw expected text holds two,
  // because printing escapes it. An absent optional prints None and a present one prints
  // Some(...), which keeps a dc of 0 distinct from no dc at all.
  struct Case {
    Action action;
    const char* text;
  } cases[] = {
      {action::GamePriority{PriorityClass::above_normal}, "GamePriority { class: AboveNormal }"},
      {action::BackgroundPriority{PriorityClass::below_normal, {"chrome.exe", "msedge.exe"}},
       R"(BackgroundPriority { class: BelowNormal, processes: ["chrome.exe", "msedge.exe"] })"},
      {action::BackgroundPriority{PriorityClass::idle, {}}, "BackgroundPriority { class: Idle, processes: [] }"},
      {action::StandbyPurge{1024}, "StandbyPurge { below_free_mb: 1024 }"},
      {action::StandbyPurge{18446744073709551615u}, "StandbyPurge { below_free_mb: 18446744073709551615 }"},
      {action::PowerOverlay{"ded574b5-45a0-4f42-8737-46345c09c238"},
       R"(PowerOverlay { overlay: "ded574b5-45a0-4f42-8737-46345c09c238" })"},
      {action::GpuPreference{2}, "GpuPreference { value: 2 }"},
      {action::GameCpuSets{CpuSetPreference::performance_cores}, "GameCpuSets { prefer: PerformanceCores }"},
      {action::GameCpuSets{CpuSetPreference::largest_cache}, "GameCpuSets { prefer: LargestCache }"},
      {action::PowerSetting{"54533251-82be-4824-96c1-47b60b740d00", "0cc5b647-c1df-4637-891a-dec35c318583", 100, std::nullopt},
       R"(PowerSetting { subgroup: "54533251-82be-4824-96c1-47b60b740d00", setting: "0cc5b647-c1df-4637-891a-dec35c318583", ac: 100, dc: None })"},
      {action::PowerSetting{"a", "b", 1, 0}, R"(PowerSetting { subgroup: "a", setting: "b", ac: 1, dc: Some(0) })"},
      {action::Registry{"HKCU\\Software\\Microsoft\\GameBar", "AutoGameModeEnabled", RegDword{1}},
       R"(Registry { key: "HKCU\\Software\\Microsoft\\GameBar", name: "AutoGameModeEnabled", value: Dword(1) })"},
      {action::Registry{"HKLM\\K", "v", RegSz{"1"}}, R"(Registry { key: "HKLM\\K", name: "v", value: Sz("1") })"},
      {action::RegistryField{"HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences", "DirectXUserGlobalSettings",
                             "SwapEffectUpgradeEnable", "1"},
       R"(RegistryField { key: "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences", name: "DirectXUserGlobalSettings", field: "SwapEffectUpgradeEnable", value: "1" })"},
      {action::MouseAcceleration{false}, "MouseAcceleration { enabled: false }"},
      {action::MouseAcceleration{true}, "MouseAcceleration { enabled: true }"},
      {action::PowerScheme{"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"},
       R"(PowerScheme { scheme: "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c" })"},
      {action::KeepAwake{}, "KeepAwake"},
      {action::GamePowerThrottlingOff{}, "GamePowerThrottlingOff"},
      {action::GamePriority{PriorityClass::high}, "GamePriority { class: High }"},
      {action::GamePriority{PriorityClass::normal}, "GamePriority { class: Normal }"},
  };
  // EXPECT_EQ rather than an ASSERT lets the remaining rows run after a mismatch.
  for (const auto& c : cases) EXPECT_EQ(action_debug_text(c.action), c.text);
}

TEST(DebugText, RegistryData) {
  // The largest 32-bit value must print as unsigned decimal; a signed conversion would give -1.
  EXPECT_EQ(reg_data_debug_text(RegDword{4294967295u}), "Dword(4294967295)");
  EXPECT_EQ(reg_data_debug_text(RegSz{""}), R"(Sz(""))");
  // Raw bytes print in stored order as decimal numbers, with the type number kept beside them.
  EXPECT_EQ(reg_data_debug_text(RegRaw{3, {1, 0}}), "Raw { ty: 3, data: [1, 0] }");
  EXPECT_EQ(reg_data_debug_text(RegRaw{3, {1, 0, 255}}), "Raw { ty: 3, data: [1, 0, 255] }");
  EXPECT_EQ(reg_data_debug_text(RegRaw{7, {}}), "Raw { ty: 7, data: [] }");
}

TEST(DebugText, TextEscapes) {
  struct Case {
    // Held as std::string because one row contains a NUL byte. That row passes length 7 (3 + 1 +
    // 3) explicitly, since construction from a plain C string would stop after "nul".
    std::string text;
    const char* printed;
  } cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"C:\\x", R"("C:\\x")"},
      {"caf\xC3\xA9 \xE6\xB8\xB8", "\"caf\xC3\xA9 \xE6\xB8\xB8\""},  // printable non-ASCII unchanged
      {"a\tb\rc\nd", R"("a\tb\rc\nd")"},
      {std::string("nul\0end", 7), R"("nul\0end")"},
      {"\x01\x1b\x7f", R"("\u{1}\u{1b}\u{7f}")"},
      {"\xC2\x85", R"("\u{85}")"},                // C1 control
      {"zero\xE2\x80\x8Bwidth", R"("zero\u{200b}width")"},
      {"bad\xFF", R"("bad\x{ff}")"},
      {"", R"("")"},
  };
  // Rows share one source line, so the streamed text helps tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(quoted_debug_text(c.text), c.printed) << c.printed;
}

TEST(DebugText, GenresAndStates) {
  EXPECT_EQ(genre_debug_text(Genre::open_world), "OpenWorld");
  EXPECT_EQ(genre_debug_text(Genre::mmo), "Mmo");
  EXPECT_EQ(genre_debug_text(Genre::shooter), "Shooter");
  EXPECT_EQ(genre_debug_text(Genre::casual), "Casual");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::Applied{}), "Applied");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::AlreadySet{}), "AlreadySet");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::NotApplied{}), "NotApplied");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::ChangedOutside{}), "ChangedOutside");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::Session{}), "Session");
  EXPECT_EQ(tweak_state_debug_text(tweak_states::Unavailable{"Laptops only"}), R"(Unavailable("Laptops only"))");
  // An empty reason still prints its parentheses and quotes, so it cannot be confused with a state
  // that carries no text.
  EXPECT_EQ(tweak_state_debug_text(tweak_states::Unavailable{""}), R"(Unavailable(""))");
}

TEST(ValueSets, PriorityClassesCompareByListedOrder) {
  // high (0x80) ranks above above_normal (0x8000) whatever the Windows numbers say
  EXPECT_GT(PriorityClass::high, PriorityClass::above_normal);
  // Together with the check above, these neighbouring pairs fix the whole chain: idle <
  // below_normal < normal < above_normal < high.
  EXPECT_LT(PriorityClass::idle, PriorityClass::below_normal);
  EXPECT_LT(PriorityClass::below_normal, PriorityClass::normal);
  EXPECT_LT(PriorityClass::normal, PriorityClass::above_normal);
  // word() gives the snake_case spelling, while the debug text for the same value is BelowNormal.
  EXPECT_EQ(word(PriorityClass::below_normal), "below_normal");
  EXPECT_EQ(word(Genre::open_world), "open_world");
  EXPECT_EQ(word(CpuSetPreference::performance_cores), "performance_cores");
}

TEST(Copies, ChangingACopyLeavesTheOriginal) {
  Tweak original;
  original.id = "t";
  original.title = "Title";
  original.presets = {"recommended"};
  // The process list sits in a vector inside a variant inside another vector, so this exercises a
  // copy several levels deep.
  original.actions = {action::BackgroundPriority{PriorityClass::below_normal, {"a.exe", "b.exe"}}};
  Tweak copy = clone_tweak(original);
  // Cloned before the edits below, so it serves as a snapshot to compare the original against at
  // the end.
  Tweak second = clone_tweak(original);
  copy.title = "Changed";
  copy.presets.push_back("laptop");
  // std::get throws if the clone holds a different alternative, so this also relies on the
  // action's kind surviving the copy.
  std::get<action::BackgroundPriority>(copy.actions[0]).processes[0] = "x.exe";
  EXPECT_EQ(original.title, "Title");
  EXPECT_EQ(original.presets.size(), 1u);
  EXPECT_EQ(std::get<action::BackgroundPriority>(original.actions[0]).processes[0], "a.exe");
  // Shows both that a clone compares equal to its source and that editing one clone changed
  // neither the original nor its sibling.
  EXPECT_EQ(second, original);

  std::vector<PresetDef> presets = {{"recommended", "Recommended", "s"}};
  auto copied = clone_presets(presets);
  copied[0].title = "Other";
  EXPECT_EQ(presets[0].title, "Recommended");
}

}  // namespace
}  // namespace vorflux
