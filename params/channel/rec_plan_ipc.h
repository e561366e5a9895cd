// Record schedule of the IP channels (the record of parameter type 520 under
// a page code of its own): the weekly normal, motion, alarm, PIR and sound
// schedules. Its set reads the flat form and rebuilds both slot tables.
#pragma once

#include <cstdint>

#include "params/core/list_page_base.h"

class RecPlanIPC : public ListPageBase {
 public:
  static constexpr uint32_t kPageCode = 160825;

  RecPlanIPC();
};
