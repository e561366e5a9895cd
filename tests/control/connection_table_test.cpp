/*
 * Drives the device connection table and its connections against the simulated device library,
 * covering id numbering, the stored password form, the JSON shape of notifications, subscriber
 * bookkeeping, and when releases stop a login. Subscribers attach with AddSubscriber, and Notify
 * posts one event to each subscriber's event window, which TestControl::TakeEvents drains. The
 * table leaves a connection when its last subscriber is released, and only then is the login
 * stopped and its handle closed.
 */
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>
#include <vector>

#include "base/event_path.h"
#include "base/password_crypto.h"
#include "tests/control/connection_test_support.h"
#include "tests/support/control_test_support.h"

namespace {

// SetUp resets the library before initialising it, so call counts and open handle counts start at
// zero; TearDown clears the table before releasing the library, which is SetUp's order reversed.
class ConnectionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    DaDedTestReset();
    ASSERT_NE(DaDedInit(), 0);
    GetDeviceConnectionTable().Clear();
  }
  void TearDown() override {
    GetDeviceConnectionTable().Clear();
    DaDedRelease();
  }
  DeviceConnectionTable& table = GetDeviceConnectionTable();
};

// Ids come from construction, not from Add: the second connection gets first + 1 without being
// added, and once the first is released the next one is second + 1.
TEST_F(ConnectionTable, IdsCountUpAndAreNeverReused) {
  TestControl control;
  auto first = MakeConnection();
  auto second = MakeConnection();  // same fields: a second, independent connection
  EXPECT_EQ(second->DeviceId(), first->DeviceId() + 1);
  table.Add(first);
  first->AddSubscriber(control.control.get());
  table.Release(control.control.get(), first->DeviceId());
  EXPECT_EQ(table.FindById(first->DeviceId()), nullptr);
  EXPECT_EQ(MakeConnection()->DeviceId(), second->DeviceId() + 1);
  EXPECT_EQ(table.FindById(0), nullptr);
}

TEST_F(ConnectionTable, EncodedPasswordIsTheStoredForm) {
  auto connection = MakeConnection();
  // The stored form is 172 characters long, and decoding it gives back the plain password that
  // MakeConnection passed in.
  ASSERT_EQ(connection->EncodedPassword().size(), 172u);
  std::string plain;
  ASSERT_TRUE(DecodeStoredPassword(connection->EncodedPassword(), &plain));
  EXPECT_EQ(plain, "admin123");
}

// Notify takes SubType first and MainType second. MainType 0 and 1 events drop the data, while 3,
// 5 and 7 carry it under Data; each event is one newline-terminated line.
TEST_F(ConnectionTable, NotifyShapes) {
  TestControl control;
  auto connection = MakeConnection();
  connection->AddSubscriber(control.control.get());
  Json::Value data(Json::objectValue);
  data["x"] = 1;
  struct Case {
    int mainType, subType;
    const char* expected;  // null: the login event, checked below
  };
  const Case cases[] = {
      {0, 2, "{\"MainType\":0,\"SubType\":2}\n"},
      {0, 350, "{\"MainType\":0,\"SubType\":350}\n"},
      {1, 4, "{\"MainType\":1,\"SubType\":4}\n"},
      {3, 610, "{\"Data\":{\"x\":1},\"MainType\":3,\"SubType\":610}\n"},
      {5, 34, "{\"Data\":{\"x\":1},\"MainType\":5,\"SubType\":34}\n"},
      {7, 1, "{\"Data\":{\"x\":1},\"MainType\":7,\"SubType\":1}\n"},
  };
  for (const Case& c : cases) {
    connection->Notify(c.subType, c.mainType, data);
    auto events = control.TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], c.expected);
  }
  connection->Notify(3, 3, Json::Value());  // null data stays null
  EXPECT_EQ(control.TakeEvents().at(0), "{\"Data\":null,\"MainType\":3,\"SubType\":3}\n");

  // For the login event the caller's data is replaced by an object holding the encoded password
  // and a LoginRsp object, which is why x is absent.
  connection->Notify(101, 0, data);
  auto events = control.TakeEvents();
  ASSERT_EQ(events.size(), 1u);
  Json::Value login;
  ASSERT_TRUE(Json::Reader().parse(events[0], login));
  EXPECT_EQ(login["Data"]["EncodePWD"].asString(), connection->EncodedPassword());
  EXPECT_TRUE(login["Data"]["LoginRsp"].isObject());
  EXPECT_FALSE(login["Data"].isMember("x"));
}

// The connection reaches its subscribers only through their interface: any
// subscriber, not only a control, is told of the login and gets the events at
// its own event window.
class RecordingSubscriber : public ConnectionSubscriber {
 public:
  explicit RecordingSubscriber(HWND events = nullptr) : m_events(events) {}
  HWND EventWindow() const override { return m_events; }
  void OnConnectionLoggedIn(const std::weak_ptr<CDeviceConnection>& connection) override {
    loggedIn.push_back(connection);
  }
  // LinkSubscribers appends one entry to this list on each call.
  std::vector<std::weak_ptr<CDeviceConnection>> loggedIn;

 private:
  HWND m_events;
};

// LinkSubscribers hands every current subscriber a weak pointer to the connection, even a
// subscriber with no event window. Notify's event for the windowless one is freed rather than
// queued. After RemoveSubscriber, a second LinkSubscribers reaches only the one that is left.
TEST_F(ConnectionTable, SubscribersAreToldThroughTheirInterface) {
  TestControl control;
  RecordingSubscriber windowless;
  RecordingSubscriber forwarding(control->EventWindow());
  auto connection = MakeConnection();
  connection->AddSubscriber(&windowless);
  connection->AddSubscriber(&forwarding);
  connection->LinkSubscribers();
  for (const RecordingSubscriber* s : {&windowless, &forwarding}) {
    ASSERT_EQ(s->loggedIn.size(), 1u);
    EXPECT_EQ(s->loggedIn[0].lock(), connection);
  }
  connection->Notify(2, 0, Json::Value());
  EXPECT_EQ(control.TakeEvents(), std::vector<std::string>{"{\"MainType\":0,\"SubType\":2}\n"});
  EXPECT_EQ(PendingWebEventCount(), 0u) << "the windowless subscriber's event is freed";
  connection->RemoveSubscriber(&windowless);
  connection->LinkSubscribers();
  EXPECT_EQ(windowless.loggedIn.size(), 1u);
  EXPECT_EQ(forwarding.loggedIn.size(), 2u);
}

TEST_F(ConnectionTable, NotifyWithoutSubscribersPostsNothing) {
  auto connection = MakeConnection();
  connection->Notify(101, 0, Json::Value());
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

// b never subscribed, so releasing with it keeps the connection in the table, leaves a attached
// and makes no stop call to the library.
TEST_F(ConnectionTable, ReleaseByAControlThatIsNotAttachedChangesNothing) {
  TestControl a, b;
  auto connection = MakeConnection();
  StartSimulatedLogin(*connection);
  table.Add(connection);
  connection->AddSubscriber(a.control.get());
  table.Release(b.control.get(), connection->DeviceId());
  EXPECT_EQ(table.FindById(connection->DeviceId()), connection);
  EXPECT_TRUE(connection->HasSubscriber(a.control.get()));
  EXPECT_EQ(DaDedTestCallCount("DaDedConnectionStop"), 0);
  // B may use the connection by its id but receives none of its events.
  connection->Notify(2, 0, Json::Value());
  EXPECT_EQ(a.TakeEvents().size(), 1u);
  EXPECT_TRUE(b.TakeEvents().empty());
}

// Only a weak pointer is kept, so the table holds the last owner. Releasing one of the two
// subscribers stops nothing, and releasing the last one calls DaDedConnectionStop once, closes the
// handle and frees the connection.
TEST_F(ConnectionTable, LastControlToLeaveStopsTheLogin) {
  TestControl a, b;
  auto connection = MakeConnection();
  StartSimulatedLogin(*connection);
  ASSERT_NE(connection->LoginHandle(), 0u);
  table.Add(connection);
  connection->AddSubscriber(a.control.get());
  connection->AddSubscriber(b.control.get());
  std::weak_ptr<CDeviceConnection> watcher = connection;
  connection.reset();
  table.Release(a.control.get(), watcher.lock()->DeviceId());
  EXPECT_EQ(DaDedTestCallCount("DaDedConnectionStop"), 0);
  // The id is read here because the weak pointer expires during the next release.
  int id = watcher.lock()->DeviceId();
  table.Release(b.control.get(), id);
  EXPECT_EQ(DaDedTestCallCount("DaDedConnectionStop"), 1);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
  EXPECT_TRUE(watcher.expired()) << "a released connection is unreachable";
}

// The request names only the first id, yet both connections lose their only subscriber, leave the
// table and close their handles.
TEST_F(ConnectionTable, ControlReleaseLeavesEveryConnection) {
  auto a = std::make_unique<TestControl>();
  auto first = MakeConnection();
  auto second = MakeConnection();
  StartSimulatedLogin(*first);
  StartSimulatedLogin(*second);
  table.Add(first);
  table.Add(second);
  first->AddSubscriber(a->control.get());
  second->AddSubscriber(a->control.get());
  // MainType 4 names one connection; the control leaves both.
  EXPECT_EQ(a->Send("{\"MainType\":4,\"Data\":{\"ID\":" + std::to_string(first->DeviceId()) + "}}"),
            "0");
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(first->SubscriberCount() + second->SubscriberCount(), 0u);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

// Destroying the control detaches it from its connections even without MainType 4, so the later
// Notify finds no subscriber and queues nothing.
TEST_F(ConnectionTable, ControlDroppedWithoutMainType4LeavesItsConnections) {
  auto a = std::make_unique<TestControl>();
  auto connection = MakeConnection();
  table.Add(connection);
  connection->AddSubscriber(a->control.get());
  a.reset();  // a page reload
  EXPECT_EQ(connection->SubscriberCount(), 0u);
  connection->Notify(2, 0, Json::Value());  // must not reach the freed control
  EXPECT_EQ(PendingWebEventCount(), 0u);
}

// DestroyDeviceConnectionTable stops all three open logins and empties the table, even though the
// control is still subscribed to each one.
TEST_F(ConnectionTable, ClearStopsEveryLogin) {
  TestControl a;
  for (int i = 0; i < 3; ++i) {
    auto connection = MakeConnection();
    StartSimulatedLogin(*connection);
    connection->AddSubscriber(a.control.get());
    table.Add(connection);
  }
  EXPECT_EQ(DaDedTestOpenHandleCount(), 3);
  DestroyDeviceConnectionTable();
  EXPECT_EQ(table.Count(), 0u);
  EXPECT_EQ(DaDedTestOpenHandleCount(), 0);
}

}  // namespace
