// The README's first page, as a page author saves and opens it: it logs in
// to the simulated device and, once the control's event says so, shows
// channel 0, saying each step in its status line.
#include <fstream>
#include <string>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/temp_folder.h"

namespace readme_page {
namespace {

// The README's one fenced html block.
std::string ReadmePage() {
  std::ifstream in(KY_SOURCE_DIR "/README.md");
  std::string page;
  bool inside = false;
  int blocks = 0;
  for (std::string line; std::getline(in, line);) {
    if (!inside && line == "```html") {
      inside = true;
      ++blocks;
    } else if (inside && line.rfind("```", 0) == 0) {
      inside = false;
    } else if (inside) {
      page += line + "\n";
    }
  }
  return blocks == 1 ? page : std::string();
}

class ReadmePageTest : public PageControlTest {
 protected:
  void SetUp() override {
    const std::string page = ReadmePage();
    ASSERT_FALSE(page.empty()) << "README.md holds one ```html block";
    const std::filesystem::path file = m_folder.Write("mypage/index.html", page);
    m_startPage = kyplat::Utf8ToUtf16("file://" + file.string());
    PageControlTest::SetUp();
  }

  TempFolder m_folder;
};

TEST_F(ReadmePageTest, LogsInAndShowsChannelZero) {
  EXPECT_TRUE(WaitUntil("document.getElementById('status').textContent === 'channel 0 plays'"))
      << Eval("document.getElementById('status').textContent");
  EXPECT_EQ(ShownWindows("KyVideo control"), 1);
}

}  // namespace
}  // namespace readme_page
