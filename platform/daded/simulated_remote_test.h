// Remote tests of the simulated devices: each test has a handle and a thread
// of its own that calls the command's callback once with the device's
// answer, after a delay (or when stepped under manual pacing). A test can be
// made to time out (the callback gets no data) or to answer only after its
// connection is gone. The long tests (DaDedRemoteTestEx) keep their handle
// until DaDedRemoteTestStopEx stops them, but not their thread once they
// answered; a connection runs one long test at a time: a new one stops the
// one before (whose answer, if still owed, never comes).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/daded/DaDed.h"
#include "platform/sim/callback_thread.h"

namespace daded_standin {

enum class RemoteTestOutcome : std::uint8_t { kAnswer, kTimeout, kLate };

struct RemoteTestStart {
  DaDedHandle handle = 0;
  DaDedHandle login = 0;
  std::uint16_t code = 0;
  DaDedRemoteTestCallback callback = nullptr;
  void* user = nullptr;
  std::vector<std::uint8_t> answer;
  RemoteTestOutcome outcome = RemoteTestOutcome::kAnswer;
  bool longTest = false;
  bool manualPacing = false;
  kysim::CallbackThread::Clock::duration delay{};
};

class SimulatedRemoteTest : public kysim::CallbackThread {
 public:
  explicit SimulatedRemoteTest(RemoteTestStart start);

  DaDedHandle handle() const { return start_.handle; }
  DaDedHandle login() const { return start_.login; }
  bool longTest() const { return start_.longTest; }
  // Answers only once its connection is gone.
  bool late() const { return start_.outcome == RemoteTestOutcome::kLate; }

  // Its answer may go now (manual pacing); false once answered.
  bool Step();
  void SetManualPacing(bool manual);
  // The connection stopped: a late answer goes now.
  void LoginGone();
  bool Answered();
  // Waiting for its answer, or a long test not stopped yet.
  bool Open();

 protected:
  bool TakeNext(Clock::time_point* wakeAt) override;
  bool HasPending() const override;
  void OnStopping() override { stepped_ = false; }
  // Answered: nothing more can come, and a new stop needs no thread.
  bool EndsWhenIdle() const override { return answered_; }
  void RunTaken() override;

 private:
  const RemoteTestStart start_;
  const Clock::time_point due_;
  bool manual_;
  bool stepped_ = false;
  bool loginGone_ = false;
  bool answered_ = false;
};

class RemoteTestTable {
 public:
  static RemoteTestTable& Get();

  // DaDedRemoteTest (1 started, 0 refused) and DaDedRemoteTestEx (the
  // test's handle, 0 refused): only on a logged-in connection and with a
  // test code and a callback. A long test stops the connection's earlier one.
  // refusal: the device cannot run it, and answers that at once.
  DaDedHandle Start(DaDedHandle login, const DaDedRemoteTestCommand& command, bool longTest,
                    const std::string* refusal = nullptr);
  // DaDedRemoteTestStopEx: stops the long test of that connection (no
  // callback of it follows) and answers the stop command like a test.
  bool StopLong(DaDedHandle login, const DaDedRemoteTestCommand& command, DaDedHandle test,
                const std::string* refusal = nullptr);
  // The library calls these without its own lock held.
  void StopForLogin(DaDedHandle login);
  void StopAll();

  // Test control.
  void SetManualPacing(bool manual);
  int Step(DaDedHandle test);  // 0: every test
  void Plan(int code, RemoteTestOutcome outcome);
  void SetAnswer(int code, std::vector<std::uint8_t> answer);
  DaDedHandle Last();
  int OpenCount();
  std::shared_ptr<SimulatedRemoteTest> FindOpen(DaDedHandle test);
  std::shared_ptr<SimulatedRemoteTest> FindAny(DaDedHandle test);
  void ReleaseAllHolds();
  void Reset();  // after StopAll: pacing, plans and answers

 private:
  using TestMap = std::map<DaDedHandle, std::shared_ptr<SimulatedRemoteTest>>;

  // Stops the tests already moved to stopping_, then forgets them.
  void StopTaken(const std::vector<std::shared_ptr<SimulatedRemoteTest>>& tests);
  // Answered short tests leave (their threads end).
  void ReapAnswered();

  std::mutex mu_;
  bool manualPacing_ = false;
  DaDedHandle last_ = 0;
  TestMap open_;
  TestMap stopping_;
  std::map<int, std::vector<RemoteTestOutcome>> plans_;
  std::map<int, std::vector<std::vector<std::uint8_t>>> answers_;
};

}  // namespace daded_standin
