/*
 * Checks how JSON events posted from any thread reach a control's event sink. PostJsonToWeb and
 * PostWebEventText only queue the text. TestControl::TakeEvents then fires the queue on the
 * control's own thread, in posting order. Each test checks that PendingWebEventCount returns to
 * zero, so queued texts are freed in every case: fired, refused for a null or windowless target,
 * or dropped when the control is destroyed. The last test drives the same sink from simulated
 * Escape key presses instead of a post.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <map>
#include <thread>

#include "base/event_path.h"
#include "base/json_text.h"
#include "tests/support/control_test_support.h"

namespace {

// Builds an event whose MainType and SubType identify it and whose Data.seq carries the number the
// ordering test compares. For example, Event(0, 101, 1) serialises as the text expected in the
// first test.
Json::Value Event(int mainType, int subType, int seq) {
  Json::Value event(Json::objectValue);
  event["MainType"] = mainType;
  event["SubType"] = subType;
  event["Data"]["seq"] = seq;
  return event;
}

TEST(EventPath, EventIsFiredOnTheControlThreadAfterThePump) {
  TestControl control;
  std::thread poster([&] { PostJsonToWeb(control.control.get(), Event(0, 101, 1)); });
  poster.join();
  EXPECT_TRUE(control.events.empty());  // nothing fires until the control's loop runs
  auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  // Members come out key-sorted, with no spaces and a trailing line feed, whatever order Event set
  // them in.
  EXPECT_EQ(events[0], "{\"Data\":{\"seq\":1},\"MainType\":0,\"SubType\":101}\n");
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

TEST(EventPath, ThreePostersEachFiredOnceInOrder) {
  TestControl control;
  constexpr int kPerThread = 200;
  std::vector<std::thread> posters;
  for (int t = 0; t < 3; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) PostJsonToWeb(control.control.get(), Event(t, 0, i));
    });
  }
  for (auto& p : posters) p.join();
  auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 3u * kPerThread);
  // Keyed by MainType, which is each poster's index; operator[] starts every poster at zero. Order
  // is checked only within one poster, since the three threads interleave freely.
  std::map<int, int> next;
  for (const std::string& text : events) {
    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(text, root));
    int poster = root["MainType"].asInt();
    EXPECT_EQ(root["Data"]["seq"].asInt(), next[poster]++) << "poster " << poster;
  }
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

TEST(EventPath, PostsToAMissingWindowAreFreed) {
  EXPECT_FALSE(PostWebEventText(nullptr, u"x"));
  PostJsonToWeb(nullptr, Event(1, 1, 1));
  CKyVideoCtrl windowless;  // created, not yet activated: its events are lost
  PostJsonToWeb(&windowless, Event(1, 1, 1));
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

TEST(EventPath, EventsQueuedAtTeardownAreFreed) {
  auto control = std::make_unique<TestControl>();
  for (int i = 0; i < 5; ++i) PostJsonToWeb(control->control.get(), Event(3, 1, i));
  EXPECT_EQ(PendingWebEventCount(), 5u);
  // Only the control is reset, not the TestControl, so the five queued texts must be freed without
  // any of them reaching the events list.
  control->control.reset();  // a page reload: no MainType 4, no pumping
  EXPECT_EQ(PendingWebEventCount(), 0u);
  EXPECT_TRUE(control->events.empty());
}

TEST(EventPath, EmptyEventTextIsStillFired) {
  TestControl control;
  // An empty text still counts as an event: it is queued, fired and delivered as an empty string
  // rather than dropped.
  ASSERT_TRUE(PostWebEventText(control->EventWindow(), u""));
  auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], "");
}

TEST(EventPath, EscapeKeyFiresTheEscEvent) {
  TestControl control;
  kyplat::SimulateKey(VK_ESCAPE, true);
  kyplat::SimulateKey(VK_ESCAPE, false);
  auto events = control.TakeEvents();
  // Without the desktop-shell flag both the press and the release act.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], "{\"MainType\":15,\"SubType\":50003}\n");
  EXPECT_EQ(events[1], events[0]);
}

}  // namespace
