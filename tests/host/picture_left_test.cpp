// What a page of the control leaves when another takes its place: nothing.
// Through the page host, as a page switches them: the control's own window
// paints nothing, so where no shown window paints, its picture is black.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"
#include "tests/host/host_runner.h"

namespace picture_left {
namespace {

// The share of the picture's pixels that are not black.
double InkShare(const kyplat::Pixels& shot) {
  std::size_t ink = 0;
  for (std::uint32_t p : shot.argb) ink += (p & 0xFFFFFFu) != 0;
  return shot.argb.empty() ? 0 : static_cast<double>(ink) / shot.argb.size();
}

const std::string kGrid = kLogin +
                          R"({"MainType":62,"SubType":69,"Data":{"Preview":{"showMode":1}}})"
                          "\n"
                          R"({"MainType":32,"SubType":1})"
                          "\n"
                          R"({"MainType":5,"SubType":6,"Data":{"ID":1,"chnArr":[0,1,2,3]}})"
                          "\n:until 1 202\n:until 1 202\n:until 1 202\n:until 1 202\n:wait 500\n";

struct Switch {
  const char* name;
  std::string shown;               // shows a page with video
  std::vector<std::string> steps;  // each leaves nothing of it
};

TEST(PictureLeft, APageThatGoesLeavesNothingBehind) {
  const Switch switches[] = {
      {"the preview grid, then an editor page",
       kGrid,
       {R"({"MainType":32,"SubType":5,"Data":{"ID":1}})"}},
      {"an editor page with video, then another editor page",
       kLogin + R"({"MainType":62,"SubType":69,"Data":{"Paramvideo":{"videoNums":4}}})"
                "\n"
                R"({"MainType":32,"SubType":5,"Data":{"ID":1}})"
                "\n"
                R"({"MainType":85,"SubType":6,"Data":{"Channel":0,"StreamType":1,"ID":1}})"
                "\n"
                R"({"MainType":85,"SubType":86,"Data":{"Channel":0}})"
                "\n:wait 1000\n",
       {R"({"MainType":32,"SubType":8,"Data":{"ID":1}})"}},
      // The full screen view covers the screen on a display; here the
      // control's window is seen alone.
      {"full screen, then the panes closed",
       kGrid,
       {R"({"MainType":5,"SubType":71,"Data":{"FullScreen":true}})",
        R"({"MainType":5,"SubType":7,"Data":{"chArr":[0,1,2,3]}})"}},
  };
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.name);
    const std::string png = ::testing::TempDir() + "left_" + std::to_string(getpid()) + "_";
    std::string script = s.shown + ":shot " + png + "0.png\n";
    for (std::size_t i = 0; i < s.steps.size(); ++i)
      script += s.steps[i] + "\n:shot " + png + std::to_string(i + 1) + ".png\n";
    const HostRun run = RunHostScript(script);
    EXPECT_EQ(run.status, 0) << run.out;
    const kyplat::Pixels shown = ReadPngPixels(png + "0.png");
    ASSERT_EQ(shown.width, 1280);
    EXPECT_GT(InkShare(shown), 0.5) << "the page's video shows first";
    for (std::size_t i = 0; i <= s.steps.size(); ++i) {
      const std::string file = png + std::to_string(i) + ".png";
      if (i > 0) {
        const kyplat::Pixels left = ReadPngPixels(file);
        ASSERT_EQ(left.width, 1280) << s.steps[i - 1];
        EXPECT_EQ(InkShare(left), 0) << "after " << s.steps[i - 1];
      }
      unlink(file.c_str());
    }
  }
}

}  // namespace
}  // namespace picture_left
