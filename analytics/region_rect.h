// One rectangle slot of an area editor, in reference units.
#pragma once

#include "platform/win/win32.h"

struct RegionRect {
  int Select = 0;
  RECT rc{};
};
