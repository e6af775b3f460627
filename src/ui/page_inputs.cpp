/*
 * Builds the copies the page body draws from. make_page_inputs clones presets and tweaks from the
 * catalog, then Config under its lock, and computes the summary last from those clones, so the
 * summary counts with the same Config the body receives.
 */
#include "ui/page_inputs.hpp"

#include "catalog/debug_text.hpp"
#include "ui/actions.hpp"

namespace vorflux {

std::optional<PersistentSummary> persistent_summary(AppState& app, const std::vector<Tweak>& tweaks,
                                                    const Config& config) {
  if (tweaks.empty() || config.paused) return std::nullopt;
  PersistentSummary s;
  for (const Tweak& t : tweaks) {
    if (t.scope != Scope::persistent || !tweak_enabled(config, t)) continue;
    ++s.enabled;
    // With five enabled tweaks, one of them in a state other than the three below, the result is 4
    // in place of 5.
    const TweakState state = cached_tweak_state(app, t.id);
    if (std::holds_alternative<tweak_states::Applied>(state) ||
        std::holds_alternative<tweak_states::AlreadySet>(state) ||
        std::holds_alternative<tweak_states::Unavailable>(state))
      ++s.in_place;
  }
  if (s.enabled == 0) return std::nullopt;
  return s;
}

PageInputs make_page_inputs(AppState& app, float page_width, bool show_first_run_card) {
  PageInputs in{page_width, app, clone_presets(app.engine.catalog.preset), {}, {}, show_first_run_card, {}};
  in.tweaks.reserve(app.engine.catalog.tweak.size());
  for (const Tweak& t : app.engine.catalog.tweak) in.tweaks.push_back(clone_tweak(t));
  {
    auto c = app.config->lock();
    in.config = clone_config(*c);
  }
  // Runs after the scope above has released the Config lock, as it needs only the copy.
  in.persistent_summary = persistent_summary(app, in.tweaks, in.config);
  return in;
}

}  // namespace vorflux
