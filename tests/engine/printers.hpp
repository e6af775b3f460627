#pragma once
// Readable failure output for the undo records: their JSON form.
#include <ostream>

#include "engine/prior.hpp"

namespace vorflux {

inline void PrintTo(const Prior& p, std::ostream* os) {
  json::Writer w;
  write_prior_json(w, p);
  *os << w.text();
}

inline void PrintTo(const Entry& e, std::ostream* os) {
  json::Writer w;
  write_entry_json(w, e);
  *os << w.text();
}

inline void PrintTo(const PerGameEntry& e, std::ostream* os) {
  json::Writer w;
  write_per_game_entry_json(w, e);
  *os << w.text();
}

}  // namespace vorflux
