// The dialog font.
#include <gtest/gtest.h>

#include "video/dialog_helpers.h"

namespace {

TEST(DialogHelpers, EightPointShellFont) {
  HFONT font = CreateDialogFont();
  ASSERT_NE(font, nullptr);
  LOGFONTW lf;
  // GetObjectW returns the number of bytes it filled, so equality shows the handle yielded a whole
  // LOGFONTW.
  ASSERT_EQ(GetObjectW(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -11);  // 8 points at 96 dpi
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg 2");
  // The test owns the font it created and must delete it.
  DeleteObject(font);
}

}  // namespace
