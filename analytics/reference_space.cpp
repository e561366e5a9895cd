/*
 * Rounds doubles for the editors and converts a rectangle of page pixels to reference units in
 * floating point.
 */
#include "analytics/reference_space.h"

int RoundTenths(double x) {
  const int whole = static_cast<int>(x);
  // Example: 2.5 gives 25, whose last digit 5 rounds up to 3; 2.4 gives 2.
  return static_cast<int>(x * 10) % 10 >= 5 ? whole + 1 : whole;
}

int RoundHundredths(double x) {
  const int whole = static_cast<int>(x);
  return static_cast<int>(x * 100) % 100 >= 5 ? whole + 1 : whole;
}

RECT ReferenceSpace::FromPixelsRounded(const RECT& pixels, SIZE page) const {
  const double w = page.cx;
  const double h = page.cy;
  return RECT{RoundHundredths(width * static_cast<double>(pixels.left) / w),
              RoundHundredths(height * static_cast<double>(pixels.top) / h),
              RoundHundredths(width * static_cast<double>(pixels.right) / w),
              RoundHundredths(height * static_cast<double>(pixels.bottom) / h)};
}
