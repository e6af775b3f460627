#pragma once
// What the page frame prepares once per frame for the page body: copies of
// the catalog and of Config, and how many enabled persistent tweaks are in
// place. It lives for one frame.
#include <cstdint>
#include <optional>
#include <vector>

#include "catalog/records.hpp"
#include "engine/config.hpp"
#include "state/app_state.hpp"

namespace vorflux {

struct PersistentSummary {
  std::uint64_t in_place = 0;
  std::uint64_t enabled = 0;
  bool operator==(const PersistentSummary&) const = default;
};

struct PageInputs {
  float page_width = 0;
  AppState& app;
  std::vector<PresetDef> presets;
  std::vector<Tweak> tweaks;
  Config config;
  bool show_first_run_card = false;
  std::optional<PersistentSummary> persistent_summary;
};

// Absent while paused, with no tweaks, or with no enabled persistent tweak;
// Applied, AlreadySet and Unavailable count as in place.
std::optional<PersistentSummary> persistent_summary(AppState& app, const std::vector<Tweak>& tweaks,
                                                    const Config& config);

// The frame's copies (Config copied under its lock) and the summary.
PageInputs make_page_inputs(AppState& app, float page_width, bool show_first_run_card);

}  // namespace vorflux
