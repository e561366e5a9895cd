// A page class whose settings area is not built yet: it has its name and page
// code and keeps every answer of CParamBase. The area's own work replaces the
// line with the real class.
#pragma once

#include <cstdint>

#include "params/core/param_base.h"

// The common base of placeholders, so that a test can tell them from built
// pages.
class PlaceholderPage : public CParamBase {};

#define KY_PLACEHOLDER_PAGE(ClassName, pageCode)    \
  class ClassName : public PlaceholderPage {        \
   public:                                          \
    static constexpr uint32_t kPageCode = pageCode; \
  }
