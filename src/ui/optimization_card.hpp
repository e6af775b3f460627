#pragma once
// The "Game optimization" card: the master switch of the whole program,
// with its state line, sentence and the animated pill switch, the halo
// under the card while it is on, and the streaks (switching on) or the
// shadow sweep (switching off) over it. The page body gives its inputs
// (OptimizationCardInputs) and runs the master switch on a click.
#include <cstdint>

#include "toolkit/ui.hpp"
#include "ui/page_body.hpp"
#include "ui/palette.hpp"

namespace vorflux {

// The card's content: title column and switch. Sets `clicked` on a click.
void optimization_card_content(toolkit::Ui& ui, const ThemePalette& palette, float e, bool on,
                               std::uint64_t count, bool& clicked, float elapsed);

}  // namespace vorflux
