#include "ui/page_inputs.hpp"

#include "catalog/debug_text.hpp"
#include "ui/actions.hpp"

namespace vorflux {

std::optional<PersistentSummary> persistent_summary(UiState& ui, const std::vector<Tweak>& tweaks,
                                                    const Config& config) {
  if (tweaks.empty() || config.paused) return std::nullopt;
  PersistentSummary s;
  for (const Tweak& t : tweaks) {
    if (t.scope != Scope::persistent || !tweak_enabled(config, t)) continue;
    ++s.enabled;
    const TweakState state = cached_tweak_state(ui, t.id);
    if (std::holds_alternative<tweak_states::Applied>(state) ||
        std::holds_alternative<tweak_states::AlreadySet>(state) ||
        std::holds_alternative<tweak_states::Unavailable>(state))
      ++s.in_place;
  }
  if (s.enabled == 0) return std::nullopt;
  return s;
}

PageInputs make_page_inputs(UiState& ui, float page_width, bool show_first_run_card) {
  PageInputs in{page_width, ui, clone_presets(ui.engine.catalog.preset), {}, {}, show_first_run_card, {}};
  in.tweaks.reserve(ui.engine.catalog.tweak.size());
  for (const Tweak& t : ui.engine.catalog.tweak) in.tweaks.push_back(clone_tweak(t));
  {
    auto c = ui.config->lock();
    in.config = clone_config(*c);
  }
  in.persistent_summary = persistent_summary(ui, in.tweaks, in.config);
  return in;
}

}  // namespace vorflux
