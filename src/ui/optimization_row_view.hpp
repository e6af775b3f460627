#pragma once
// One item of the optimization list as it reads: its mark's colour, its
// hover text and its second line.
#include <optional>
#include <string>

#include "pergame/session.hpp"

namespace vorflux {

struct OptimizationRowView {
  std::string title;
  bool skipped = false;               // the mark in the warn colour
  std::optional<std::string> hover;   // "Skipped: {}", else the note
  std::optional<std::string> note;    // the second line
};

OptimizationRowView optimization_row_view(const Optimization& item);

}  // namespace vorflux
