#pragma once
// Our GUID record and the Windows one, field by field.
#include <windows.h>

#include <cstddef>

#include "platform/guid.hpp"

namespace vorflux::win {

inline GUID to_win_guid(const Guid& g) {
  GUID w{};
  w.Data1 = g.data1;
  w.Data2 = g.data2;
  w.Data3 = g.data3;
  for (std::size_t i = 0; i < g.data4.size(); ++i) w.Data4[i] = g.data4[i];
  return w;
}

inline Guid from_win_guid(const GUID& w) {
  Guid g;
  g.data1 = w.Data1;
  g.data2 = w.Data2;
  g.data3 = w.Data3;
  for (std::size_t i = 0; i < g.data4.size(); ++i) g.data4[i] = w.Data4[i];
  return g;
}

}  // namespace vorflux::win
