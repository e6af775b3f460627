/*
 * Builds in memory the catalog that the engine tests run on, and holds the registry keys and power
 * ids that tests share with it. test_catalog passes each tweak through make_tweak for the common
 * fields and then sets limits such as form, build, CPU or genres on the one just added. Each call
 * builds a new Catalog, so a test can change its own without affecting another.
 */
#pragma once
// A small catalog for the engine tests, shaped like the built-in one (the
// same ids, keys and values where they matter) but independent of it.
#include <string>
#include <vector>

#include "catalog/records.hpp"
#include "support/fake_ops.hpp"

namespace vorflux::testing {

// Shared with the tests so that they prepare the fake under the same key the tweaks read and
// write.
inline constexpr const char* kGameBar = "HKCU\\Software\\Microsoft\\GameBar";
inline constexpr const char* kDxPrefs = "HKCU\\Software\\Microsoft\\DirectX\\UserGpuPreferences";
// The per-game key that the catalog's game tweaks write for "game.exe".
inline constexpr const char* kPerfKey =
    "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\game.exe\\PerfOptions";
// Tests give the fake a power value under this pair of ids; core_parking_off cannot be applied
// before that value exists.
inline constexpr const char* kProcessorGroup = "54533251-82be-4824-96c1-47b60b740d00";
inline constexpr const char* kCoreParkingMin = "0cc5b647-c1df-4637-891a-dec35c318583";
inline constexpr const char* kBestPerformance = "ded574b5-45a0-4f42-8737-46345c09c238";

// Leaves form, cpu, min_build and genres at the defaults of Tweak. Passing {} as presets is not
// the same as leaving it out: it puts the tweak in no preset, so just an override can enable it.
inline Tweak make_tweak(std::string id, Scope scope, std::vector<Action> actions,
                        std::vector<std::string> presets = {"recommended"}) {
  Tweak t;
  // Copied and not moved, because the title on the next line still needs the id.
  t.id = id;
  t.title = "Title of " + id;
  t.summary = "s";
  t.detail = "d";
  t.scope = scope;
  t.presets = std::move(presets);
  t.actions = std::move(actions);
  return t;
}

inline Catalog test_catalog() {
  Catalog c;
  c.preset = {{"recommended", "Recommended", "r"}, {"competitive", "Competitive", "c"}};
  auto& t = c.tweak;
  t.push_back(make_tweak("power_high_performance", Scope::persistent,
                         {action::PowerScheme{FakeOps::kHighPerformance}}));
  // back() is the tweak pushed just before, so a limit has to be set before the next push_back.
  t.back().form = FormFactor::desktop;
  // The missing last value means that this tweak asks for nothing on battery.
  t.push_back(make_tweak("core_parking_off", Scope::persistent,
                         {action::PowerSetting{kProcessorGroup, kCoreParkingMin, 100, std::nullopt}}));
  // The order of the two actions matters to the tests: those that let one registry write pass
  // expect AutoGameModeEnabled to be written and AllowAutoGameMode to fail.
  t.push_back(make_tweak("game_mode_on", Scope::persistent,
                         {action::Registry{kGameBar, "AutoGameModeEnabled", RegDword{1}},
                          action::Registry{kGameBar, "AllowAutoGameMode", RegDword{1}}}));
  t.push_back(make_tweak("hags_on", Scope::persistent,
                         {action::Registry{"HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers",
                                           "HwSchMode", RegDword{2}}},
                         {}));
  t.back().min_build = 19041;
  // Targets one field inside a string value that can hold several, unlike the plain registry
  // actions above.
  t.push_back(make_tweak("windowed_flip_model", Scope::persistent,
                         {action::RegistryField{kDxPrefs, "DirectXUserGlobalSettings",
                                                "SwapEffectUpgradeEnable", "1"}}));
  t.back().min_build = 22000;
  t.push_back(make_tweak("mouse_accel_off", Scope::persistent, {action::MouseAcceleration{false}}, {}));
  // From here on the tweaks have session scope, which apply_tweak refuses because they are applied
  // while a game runs.
  t.push_back(make_tweak("keep_awake", Scope::session, {action::KeepAwake{}}));
  t.push_back(make_tweak("game_priority_above_normal", Scope::session,
                         {action::GamePriority{PriorityClass::above_normal}}));
  t.push_back(make_tweak("game_throttling_off", Scope::session, {action::GamePowerThrottlingOff{}}));
  t.push_back(make_tweak("background_apps_lower", Scope::session,
                         {action::BackgroundPriority{PriorityClass::below_normal,
                                                     {"chrome.exe", "OneDrive.exe", "svchost.exe"}}}));
  t.push_back(make_tweak("power_mode_best", Scope::session, {action::PowerOverlay{kBestPerformance}}));
  t.back().form = FormFactor::laptop;
  t.push_back(make_tweak("laptop_fast_gpu", Scope::session, {action::GpuPreference{2}}));
  t.back().form = FormFactor::laptop;
  // Listed under "competitive" alone, which leaves it off in the default config.
  t.push_back(make_tweak("game_priority_high", Scope::session,
                         {action::GamePriority{PriorityClass::high}}, {"competitive"}));
  t.push_back(make_tweak("game_on_vcache", Scope::session,
                         {action::GameCpuSets{CpuSetPreference::largest_cache}}));
  t.back().cpu = CpuKind::split_cache;
  t.push_back(make_tweak("game_on_pcores", Scope::session,
                         {action::GameCpuSets{CpuSetPreference::performance_cores}}, {}));
  t.back().cpu = CpuKind::hybrid;
  t.push_back(make_tweak("shooter_mouse_accel_off", Scope::session, {action::MouseAcceleration{false}}));
  t.back().genres = {Genre::shooter};
  t.push_back(make_tweak("competitive_priority_high", Scope::session,
                         {action::GamePriority{PriorityClass::high}}));
  t.back().genres = {Genre::shooter, Genre::moba, Genre::racing};
  t.push_back(make_tweak("standby_purge", Scope::session, {action::StandbyPurge{1024}}));
  t.back().genres = {Genre::open_world, Genre::sandbox, Genre::mmo};
  return c;
}

}  // namespace vorflux::testing
