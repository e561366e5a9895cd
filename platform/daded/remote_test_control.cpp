// The exported test-control functions of remote tests and the remote upgrade.
#include <cstdint>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "platform/daded/simulated_remote_test.h"
#include "platform/daded/simulated_upgrade.h"

using daded_standin::RemoteTestOutcome;
using daded_standin::RemoteTestTable;
using daded_standin::UpgradeFailure;
using daded_standin::UpgradeTable;

extern "C" {

// The try blocks keep exceptions from crossing the C boundary; a setter that throws simply has no
// effect.
void DaDedTestSetRemoteTestManualPacing(int on) {
  try {
    RemoteTestTable::Get().SetManualPacing(on != 0);
  } catch (...) {
  }
}

int DaDedTestStepRemoteTests(DaDedHandle test) {
  try {
    // Answers what Step returns, or 0 if it throws.
    return RemoteTestTable::Get().Step(test);
  } catch (...) {
    return 0;
  }
}

void DaDedTestPlanRemoteTest(int code, int outcome) {
  try {
    // Unknown outcome codes fall back to a normal answer.
    switch (outcome) {
      case DADED_TEST_REMOTE_TIMEOUT:
        RemoteTestTable::Get().Plan(code, RemoteTestOutcome::kTimeout);
        break;
      case DADED_TEST_REMOTE_LATE:
        RemoteTestTable::Get().Plan(code, RemoteTestOutcome::kLate);
        break;
      default:
        RemoteTestTable::Get().Plan(code, RemoteTestOutcome::kAnswer);
        break;
    }
  } catch (...) {
  }
}

void DaDedTestSetRemoteTestAnswer(int code, const void* data, unsigned int size) {
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::vector<std::uint8_t> answer;
    // A null pointer gives an empty answer and size is then ignored; otherwise size bytes are
    // copied.
    if (bytes != nullptr) answer.assign(bytes, bytes + size);
    RemoteTestTable::Get().SetAnswer(code, std::move(answer));
  } catch (...) {
  }
}

DaDedHandle DaDedTestLastRemoteTest(void) { return RemoteTestTable::Get().Last(); }

int DaDedTestOpenRemoteTestCount(void) { return RemoteTestTable::Get().OpenCount(); }

void DaDedTestSetUpgradeManualPacing(int on) {
  try {
    UpgradeTable::Get().SetManualPacing(on != 0);
  } catch (...) {
  }
}

int DaDedTestStepUpgrade(DaDedHandle upgrade, int reports) {
  try {
    // Non-positive report counts step nothing and answer 0.
    return reports > 0 ? UpgradeTable::Get().Step(upgrade, reports) : 0;
  } catch (...) {
    return 0;
  }
}

void DaDedTestPlanUpgradeFailure(int stage) {
  try {
    // Any stage other than the three known ones plans no failure.
    switch (stage) {
      case DADED_TEST_UPGRADE_FAIL_UPLOAD:
        UpgradeTable::Get().PlanFailure(UpgradeFailure::kUpload);
        break;
      case DADED_TEST_UPGRADE_FAIL_WRITE:
        UpgradeTable::Get().PlanFailure(UpgradeFailure::kWrite);
        break;
      case DADED_TEST_UPGRADE_FAIL_CAMERA:
        UpgradeTable::Get().PlanFailure(UpgradeFailure::kCamera);
        break;
      default:
        UpgradeTable::Get().PlanFailure(UpgradeFailure::kNone);
        break;
    }
  } catch (...) {
  }
}

DaDedHandle DaDedTestLastUpgrade(void) { return UpgradeTable::Get().Last(); }

int DaDedTestOpenUpgradeCount(void) { return UpgradeTable::Get().OpenCount(); }

// Answers 1 when the table knows the upgrade, 0 when it does not or on an exception.
int DaDedTestGetUpgradeInfo(DaDedHandle upgrade, DaDedTestUpgradeInfo* out) {
  try {
    daded_standin::UpgradeStart start;
    daded_standin::UpgradeProgress progress;
    bool open = false;
    if (!UpgradeTable::Get().Info(upgrade, &start, &progress, &open)) return 0;
    // A null out still answers 1, so the call can test whether a handle exists.
    if (out) {
      *out = DaDedTestUpgradeInfo{};
      out->login = start.login;
      out->open = open ? 1 : 0;
      out->finished = progress.finished ? 1 : 0;
      out->upgradeType = start.upgradeType;
      out->channelMask = start.channelMask;
      out->timeSleep = start.timeSleep;
      out->fileSize = start.fileSize;
      out->bytesRead = progress.bytesRead;
      out->reports = progress.reports;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
