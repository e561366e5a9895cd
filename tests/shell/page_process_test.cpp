// The page's process ending under it (killed here, as a crash would end it):
// the view says so and loads the page again in a new process, whose control
// works, but not for ever.
#include <signal.h>

#include <chrono>

#include "tests/shell/page_control_fixture.h"
#include "tests/support/diag_log_file.h"

namespace page_process {
namespace {

class PageProcessTest : public PageControlTest {
 protected:
  uint32_t ProcessId() {
    const std::optional<kybrowser::WebProcessState> state = Browser().QueryWebProcess();
    return state ? state->pid : 0;
  }
  // Kills the page's process; answers whether a new one shows the sample
  // page again.
  bool KillAndWaitForTheNext() {
    const uint32_t old = ProcessId();
    if (old == 0 || ::kill(static_cast<pid_t>(old), SIGKILL) != 0) return false;
    return WaitFor([&] {
      const uint32_t now = ProcessId();
      return now != 0 && now != old && Eval("typeof login === 'function'") == "true";
    });
  }
};

TEST_F(PageProcessTest, AKilledPageProcessBringsThePageBackAFewTimes) {
  DiagLogFile log;
  testing::internal::CaptureStderr();
  const bool back = KillAndWaitForTheNext();
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(back);
  const std::string line =
      "the page's process ended (it crashed or was killed): loading the page again (1 of 3)";
  EXPECT_EQ(TimesSaid(said, line), 1u) << said;
  EXPECT_EQ(TimesSaid(log.Text(), "E browser: " + line), 1u) << log.Text();
  // The new process's page creates and drives its control.
  ASSERT_EQ(Eval("login() > 0"), "true");
  EXPECT_TRUE(WaitForEvent(0, 101));
  EXPECT_TRUE(WaitFor([&] { return ShownWindows("KyVideo control") == 1; }));

  // Twice more it comes back; the fourth end in a row leaves a message.
  ASSERT_TRUE(KillAndWaitForTheNext());
  ASSERT_TRUE(KillAndWaitForTheNext());
  testing::internal::CaptureStderr();
  const uint32_t last = ProcessId();
  ASSERT_EQ(::kill(static_cast<pid_t>(last), SIGKILL), 0);
  const bool told = WaitUntil("document.body.innerText.includes('The page stopped working')");
  const std::string end = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(told);
  EXPECT_EQ(TimesSaid(end,
                      "ended (it crashed or was killed), 4 times in a row: the page is not "
                      "loaded again"),
            1u)
      << end;
  EXPECT_EQ(Eval("typeof login"), "\"undefined\"");
  EXPECT_TRUE(ControlWindows().empty()) << "nothing of the killed page is left on the display";

  // The process that shows the message ends too (as each one does where the
  // engine cannot start its processes): said once already, nothing is loaded
  // again and nothing more is said.
  DiagLogFile after;
  const uint32_t shower = ProcessId();
  ASSERT_NE(shower, 0u);
  testing::internal::CaptureStderr();
  ASSERT_EQ(::kill(static_cast<pid_t>(shower), SIGKILL), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    m_dlg->PumpAll();
    g_usleep(10000);
  }
  const std::string later = testing::internal::GetCapturedStderr();
  EXPECT_EQ(TimesSaid(later, "the page's process ended"), 0u) << later;
  EXPECT_EQ(TimesSaid(after.Text(), "the page's process ended"), 0u) << after.Text();
}

}  // namespace
}  // namespace page_process
