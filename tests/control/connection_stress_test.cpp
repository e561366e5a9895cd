// Four threads notify while the control thread attaches and releases
// controls: no event may reach a control that has left, none may leak.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/event_path.h"
#include "tests/control/connection_test_support.h"
#include "tests/support/control_test_support.h"

namespace {

TEST(ConnectionStress, NotifyWhileControlsAttachAndRelease) {
  auto& table = GetDeviceConnectionTable();
  auto connection = MakeConnection();
  table.Add(connection);
  std::atomic<bool> stop{false};
  // Each round hands the notifiers a budget: unbounded spinning posters
  // starve the control thread on a loaded machine under the race detector.
  std::atomic<int> budget{0};
  std::vector<std::thread> notifiers;
  for (int t = 0; t < 4; ++t) {
    notifiers.emplace_back([&, t] {
      while (!stop.load()) {
        if (budget.fetch_sub(1) > 0) {
          connection->Notify(t, 3, Json::Value(t));
        } else {
          budget.fetch_add(1);
          std::this_thread::yield();
        }
      }
    });
  }
  for (int round = 0; round < 60; ++round) {
    budget.store(400);
    auto control = std::make_unique<TestControl>();
    table.Add(connection);  // the last control's release drops it from the table
    connection->AddSubscriber(control->control.get());
    control->TakeEvents();
    if (round % 2 == 0) {
      control->control->SendMsgToPlugin(u"{\"MainType\":4}");
    }
    control.reset();  // leaves the connection, frees what is still queued
  }
  stop = true;
  for (auto& n : notifiers) n.join();
  EXPECT_EQ(connection->SubscriberCount(), 0u);
  EXPECT_EQ(PendingWebEventCount(), 0u);
  table.Clear();
}

}  // namespace
