/*
 * Tests the in-process object machinery directly, without the registry: the fixture creates an
 * EchoObject through CreateObject with a ModuleCounter, so the counter shows how many objects and
 * factories are alive. The tests cover QueryInterface identity, class factories and server locks,
 * case-insensitive name lookup, Invoke argument checks, and connection points, including sinks
 * that unadvise or drop the last reference to the object while an event is firing. Sinks are
 * created with new and released by hand, so each test balances its own AddRef and Release calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch.h"
#include "tests/platform/com/echo_object.h"

namespace {

using kycom::ComPtr;

// Records the OnEcho events it receives; onEvent runs inside the event.
class RecordingSink final
    : public kycom::ComObject<RecordingSink,
                              kycom::DispatchImpl<RecordingSink, DComTestEchoEvents>> {
 public:
  RecordingSink() = default;
  // Lists OnEcho under its DISPID; the table is static constexpr so the returned span stays valid.
  static std::span<const kycom::DispatchMember> DispatchMembers() {
    static constexpr kycom::DispatchMember kMembers[] = {{u"OnEcho", kDispIdOnEcho}};
    return kMembers;
  }
  HRESULT Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    std::u16string text;
    if (dispId != kDispIdOnEcho || FAILED(kycom::GetStringArg(params, 0, &text)))
      return DISP_E_MEMBERNOTFOUND;
    received.push_back(text);
    // The text is recorded before onEvent runs, so a callback that unadvises the sink or destroys
    // the object still leaves the text in received.
    if (onEvent) onEvent();
    return S_OK;
  }
  std::vector<std::u16string> received;
  std::function<void()> onEvent;
};

// A sink that offers plain IDispatch only, not the event interface.
class PlainDispatch final
    : public kycom::ComObject<PlainDispatch, kycom::DispatchImpl<PlainDispatch, IDispatch>> {
 public:
  // Serves plain IDispatch with no names and accepts every call; it exists only to show that
  // Advise refuses a sink lacking the event interface.
  static std::span<const kycom::DispatchMember> DispatchMembers() { return {}; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return S_OK;
  }
};

class ComObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating through module_ makes module_ count the echo object, which every test below starts
    // with.
    ASSERT_EQ(kycom::CreateObject<EchoObject>(module_, IID_IDispatch, echo_.PutVoid()), S_OK);
  }

  // Uses EXPECT rather than ASSERT because a helper that returns a value cannot use ASSERT; on
  // failure the returned pointer is empty.
  ComPtr<IConnectionPoint> EventPoint() {
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(echo_.As(&container), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(container->FindConnectionPoint(DIID_DComTestEchoEvents, point.Put()), S_OK);
    return point;
  }

  // Calls Echo(text) by DISPID and answers the HRESULT; the result text goes to *reply.
  HRESULT Echo(const std::u16string& text, std::u16string* reply = nullptr) {
    kycom::BStr arg(text);
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = arg.Get();
    DISPPARAMS params{&value, nullptr, 1, 0};
    VARIANT result;
    const HRESULT hr = echo_->Invoke(kDispIdEcho, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                     &params, &result, nullptr, nullptr);
    // reply is optional; callers that only need the HRESULT pass nothing.
    if (reply && result.vt == VT_BSTR) *reply = kycom::BstrToString(result.bstrVal);
    VariantClear(&result);
    return hr;
  }

  kycom::ModuleCounter module_;
  ComPtr<IDispatch> echo_;
};

TEST_F(ComObjectTest, QueryInterfaceFollowsTheInterfaceTable) {
  ComPtr<IUnknown> fromDispatch, fromContainer;
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(echo_.As(&fromDispatch), S_OK);
  ASSERT_EQ(echo_.As(&container), S_OK);
  ASSERT_EQ(container.As(&fromContainer), S_OK);
  EXPECT_EQ(fromDispatch.Get(), fromContainer.Get());  // one identity

  void* object = nullptr;
  EXPECT_EQ(echo_->QueryInterface(DIID_DComTestEcho, &object), S_OK);  // the listed interface
  EXPECT_EQ(object, static_cast<void*>(echo_.Get()));                  // and its base IDispatch
  static_cast<IUnknown*>(object)->Release();

  // Sentinel value: a refused interface must leave the out pointer null.
  object = reinterpret_cast<void*>(1);
  EXPECT_EQ(echo_->QueryInterface(IID_IObjectSafety, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  // The events interface is outgoing only, so the object itself does not implement it.
  EXPECT_EQ(echo_->QueryInterface(DIID_DComTestEchoEvents, &object), E_NOINTERFACE);
  EXPECT_EQ(echo_->QueryInterface(IID_IDispatch, nullptr), E_POINTER);
}

TEST_F(ComObjectTest, ObjectsAndFactoriesKeepTheModuleBusy) {
  // While echo_ is held the module cannot unload; resetting it brings the count back to zero.
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);
  echo_.Reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);

  ComPtr<IClassFactory> factory;
  ASSERT_EQ(kycom::GetClassObject<EchoObject>(module_, IID_IClassFactory, factory.PutVoid()), S_OK);
  // A factory counts by itself, with no object created yet.
  EXPECT_EQ(module_.Count(), 1);
  ComPtr<IUnknown> outer;
  ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, outer.PutVoid()), S_OK);
  void* aggregated = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(outer.Get(), IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(aggregated, nullptr);
  void* wrong = reinterpret_cast<void*>(1);
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IObjectSafety, &wrong), E_NOINTERFACE);
  EXPECT_EQ(wrong, nullptr);
  EXPECT_EQ(module_.Count(), 2);  // the factory and one object: the refused one is gone

  // The lock keeps the module busy after the factory and every object are released; module_.Unlock
  // balances it directly because the factory is already gone.
  factory->LockServer(TRUE);
  factory.Reset();
  outer.Reset();
  EXPECT_EQ(module_.CanUnloadNow(), S_FALSE);  // locked
  module_.Unlock();
  EXPECT_EQ(module_.CanUnloadNow(), S_OK);
}

TEST_F(ComObjectTest, NamesMapToDispIdsWithoutRegardToCase) {
  struct Case {
    const char16_t* name;
    HRESULT hr;
    DISPID id;
  };
  const Case cases[] = {
      {u"Echo", S_OK, kDispIdEcho},
      {u"ECHO", S_OK, kDispIdEcho},
      {u"echo", S_OK, kDispIdEcho},
      {u"Ech", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
      {u"Echo2", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
  };
  for (const Case& c : cases) {
    std::u16string name(c.name);
    LPOLESTR names[] = {name.data()};
    // Preset to a value no case expects, so the unknown-name cases must overwrite it with
    // DISPID_UNKNOWN.
    DISPID id = 42;
    EXPECT_EQ(echo_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), c.hr);
    EXPECT_EQ(id, c.id);
  }
  std::u16string method(u"Echo"), param(u"text");
  LPOLESTR both[] = {method.data(), param.data()};
  DISPID ids[2] = {};
  // The second name asks for a named parameter; the method still resolves into ids[0] while the
  // call as a whole fails.
  EXPECT_EQ(echo_->GetIDsOfNames(IID_NULL, both, 2, 0, ids),
            DISP_E_UNKNOWNNAME);  // no named parameters
  EXPECT_EQ(ids[0], kDispIdEcho);
  EXPECT_EQ(ids[1], DISPID_UNKNOWN);
  // Any riid other than IID_NULL is refused with DISP_E_UNKNOWNINTERFACE.
  EXPECT_EQ(echo_->GetIDsOfNames(IID_IDispatch, both, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(ComObjectTest, InvokeChecksItsArguments) {
  std::u16string reply;
  ASSERT_EQ(Echo(u"hi", &reply), S_OK);
  EXPECT_EQ(reply, u"echo:hi");

  // The arguments are never initialized; Invoke must reject them on the count alone, before it
  // reads any of them.
  VARIANT args[2];
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  DISPPARAMS two{args, nullptr, 2, 0};
  EXPECT_EQ(
      echo_->Invoke(kDispIdEcho, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
      DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(
      echo_->Invoke(kDispIdEcho, IID_NULL, 0, DISPATCH_METHOD, &two, nullptr, nullptr, nullptr),
      DISP_E_BADPARAMCOUNT);
  // DISPID 7 is no member, and with zero arguments the answer is DISP_E_MEMBERNOTFOUND, so the
  // member is checked before the argument count.
  EXPECT_EQ(echo_->Invoke(7, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);

  VARIANT number;
  number.vt = VT_I4;
  number.lVal = 5;
  DISPPARAMS wrongType{&number, nullptr, 1, 0};
  // argErr starts at 99 and must come back as 0, the index of the argument with the wrong type.
  UINT argErr = 99;
  EXPECT_EQ(echo_->Invoke(kDispIdEcho, IID_NULL, 0, DISPATCH_METHOD, &wrongType, nullptr, nullptr,
                          &argErr),
            DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);

  kycom::BStr text(u"ref");
  BSTR held = text.Get();
  VARIANT byRef;
  // A BSTR passed by reference is accepted, and so is DISPATCH_METHOD combined with
  // DISPATCH_PROPERTYGET.
  byRef.vt = VT_BSTR | VT_BYREF;
  byRef.pbstrVal = &held;
  DISPPARAMS refArgs{&byRef, nullptr, 1, 0};
  VARIANT result;
  ASSERT_EQ(echo_->Invoke(kDispIdEcho, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                          &refArgs, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(kycom::BstrToString(result.bstrVal), u"echo:ref");
  VariantClear(&result);
}

TEST_F(ComObjectTest, AdvisedSinksReceiveEventsUntilUnadvised) {
  ComPtr<IConnectionPoint> point = EventPoint();
  auto* first = new RecordingSink;
  auto* second = new RecordingSink;
  DWORD firstCookie = 0, secondCookie = 0;
  ASSERT_EQ(point->Advise(first->Identity(), &firstCookie), S_OK);
  ASSERT_EQ(point->Advise(second->Identity(), &secondCookie), S_OK);
  // Cookies are never zero and differ between two sinks on one point.
  EXPECT_NE(firstCookie, 0u);
  EXPECT_NE(firstCookie, secondCookie);

  ASSERT_EQ(Echo(u"one"), S_OK);
  ASSERT_EQ(point->Unadvise(firstCookie), S_OK);
  // A cookie works once; unadvising it again finds no connection.
  EXPECT_EQ(point->Unadvise(firstCookie), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(Echo(u"two"), S_OK);
  EXPECT_EQ(first->received, std::vector<std::u16string>{u"one"});
  EXPECT_EQ(second->received, (std::vector<std::u16string>{u"one", u"two"}));

  ASSERT_EQ(point->Unadvise(secondCookie), S_OK);
  // Both sinks are unadvised, so these Releases drop the last references the test holds.
  first->Release();
  second->Release();

  ComPtr<IConnectionPointContainer> container;
  // The point reports the echo object itself as its container.
  EXPECT_EQ(EventPoint()->GetConnectionPointContainer(container.Put()), S_OK);
  ComPtr<IConnectionPointContainer> expected;
  echo_.As(&expected);
  EXPECT_EQ(container.Get(), expected.Get());
  IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(1);
  // Only the events interface has a connection point; none is returned for IID_IDispatch.
  EXPECT_EQ(expected->FindConnectionPoint(IID_IDispatch, &none), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(none, nullptr);
}

TEST_F(ComObjectTest, SinkWithoutTheEventInterfaceIsRefused) {
  auto* plain = new PlainDispatch;
  // Preset so the test can see that a refused Advise zeroes the cookie.
  DWORD cookie = 7;
  EXPECT_EQ(EventPoint()->Advise(plain->Identity(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(plain->Release(), 0u);  // the point kept no reference
}

TEST_F(ComObjectTest, UnadviseDuringFiringIsSafe) {
  ComPtr<IConnectionPoint> point = EventPoint();
  auto* selfRemoving = new RecordingSink;
  auto* removedByOther = new RecordingSink;
  auto* remover = new RecordingSink;
  DWORD selfCookie = 0, removedCookie = 0, removerCookie = 0;
  ASSERT_EQ(point->Advise(selfRemoving->Identity(), &selfCookie), S_OK);
  ASSERT_EQ(point->Advise(remover->Identity(), &removerCookie), S_OK);
  ASSERT_EQ(point->Advise(removedByOther->Identity(), &removedCookie), S_OK);
  // Drop our own references: the point holds the only ones, so an unadvise
  // inside the event ends the sink while it is being called.
  selfRemoving->onEvent = [&] { EXPECT_EQ(point->Unadvise(selfCookie), S_OK); };
  bool removed = false;
  remover->onEvent = [&] {
    // std::exchange makes remover unadvise only on the first event; a second Unadvise of that
    // cookie would fail.
    if (!std::exchange(removed, true)) {
      EXPECT_EQ(point->Unadvise(removedCookie), S_OK);
    }
  };
  // selfRemoving and removedByOther now hold two references of ours each, matched by the two
  // Releases at the end; remover is left with only the point's reference.
  selfRemoving->AddRef();  // keep this one to read what it got
  removedByOther->AddRef();
  remover->Release();

  // Sinks fire in advise order: remover runs before removedByOther and unadvises it, so it never
  // sees "once".
  ASSERT_EQ(Echo(u"once"), S_OK);
  EXPECT_EQ(selfRemoving->received, std::vector<std::u16string>{u"once"});
  EXPECT_TRUE(removedByOther->received.empty());  // unadvised before its turn
  // selfRemoving unadvised itself during the first event, so the second event must not reach it.
  ASSERT_EQ(Echo(u"again"), S_OK);
  EXPECT_EQ(selfRemoving->received.size(), 1u);

  point.Reset();
  selfRemoving->Release();
  selfRemoving->Release();
  removedByOther->Release();
  removedByOther->Release();
}

TEST_F(ComObjectTest, HeldConnectionPointKeepsItsOwnerAlive) {
  ComPtr<IConnectionPoint> point = EventPoint();
  // The held point keeps the echo object alive, so the count stays at 1 until the point is reset
  // too.
  echo_.Reset();
  EXPECT_EQ(module_.Count(), 1);
  point.Reset();
  EXPECT_EQ(module_.Count(), 0);
}

TEST_F(ComObjectTest, FiringSurvivesASinkThatDropsTheLastReference) {
  auto* sink = new RecordingSink;
  DWORD cookie = 0;
  ASSERT_EQ(EventPoint()->Advise(sink->Identity(), &cookie), S_OK);
  // The page lets go of the object inside the event; firing must not touch a
  // dead object (the sanitizer build catches that).
  sink->onEvent = [&] { echo_.Reset(); };
  // echo_ is reset inside the event, so the call goes through a raw pointer taken beforehand.
  IDispatch* raw = echo_.Get();
  kycom::BStr arg(u"bye");
  VARIANT value;
  value.vt = VT_BSTR;
  value.bstrVal = arg.Get();
  DISPPARAMS params{&value, nullptr, 1, 0};
  EXPECT_EQ(
      raw->Invoke(kDispIdEcho, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
      S_OK);
  // The object was destroyed once Invoke returned, and the sink still recorded the text.
  EXPECT_EQ(module_.Count(), 0);
  EXPECT_EQ(sink->received, std::vector<std::u16string>{u"bye"});
  EXPECT_EQ(sink->Release(), 0u);  // the object's teardown let go of it
}

}  // namespace
