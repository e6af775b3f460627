/*
 * Maps an optimization to its row's texts; a skip reason takes the hover text, and the note still
 * fills the second line.
 */
#include "ui/optimization_row_view.hpp"

namespace vorflux {

OptimizationRowView optimization_row_view(const Optimization& item) {
  OptimizationRowView v{item.title, item.skipped.has_value(), std::nullopt, item.note};
  if (item.skipped)
    v.hover = "Skipped: " + *item.skipped;
  else if (item.note)
    v.hover = *item.note;
  return v;
}

}  // namespace vorflux
