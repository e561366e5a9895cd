/*
 * Exercises the video control's COM surface. The IObjectSafety test works in-process on a directly
 * created object. The fixture gives each process its own registry file, so registration and
 * creation go through that file instead of shared state. The main test then follows the control's
 * whole life in order: it is absent before registration, then registered and created by ProgID,
 * called through DISPID 1 with JSON text, and activated so that a sink can receive an event. Last,
 * the control is released without a close request and its library is unregistered.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <span>
#include <string>
#include <vector>

#include "control/ky_video_ctrl_object.h"
#include "platform/com/activation.h"
#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "platform/win/win32.h"
#include "resources/kyvideo_ids.h"

namespace {

// IObjectSafety as the control answers it, in-process.
TEST(ControlSafety, InterfaceSafetyTable) {
  // The counter tracks live objects; the final CanUnloadNow check shows that the two Release calls
  // below leave none.
  kycom::ModuleCounter module;
  auto* object = new CKyVideoCtrlObject(module);
  IObjectSafety* safety = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)), S_OK);
  // An IID the control has no entry for; only its being unknown matters.
  constexpr IID kUnknownIid{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  struct GetCase {
    const IID* iid;
    HRESULT result;
    DWORD enabled;
  };
  const GetCase gets[] = {
      {&IID_IDispatch, S_OK, 1},          {&IID_IPersistPropertyBag, S_OK, 2},
      {&IID_IPersistStreamInit, S_OK, 2}, {&IID_IPersistStorage, S_OK, 2},
      {&IID_IPersistMemory, S_OK, 2},     {&IID_IConnectionPointContainer, E_NOINTERFACE, 0},
      {&kUnknownIid, E_NOINTERFACE, 0},
  };
  for (const GetCase& c : gets) {
    // The 99 sentinels show that both outputs are written even on E_NOINTERFACE: supported is set
    // to 3 and enabled to 0.
    DWORD supported = 99, enabled = 99;
    EXPECT_EQ(safety->GetInterfaceSafetyOptions(*c.iid, &supported, &enabled), c.result);
    EXPECT_EQ(supported, 3u);
    EXPECT_EQ(enabled, c.enabled);
  }
  DWORD value = 0;
  // A null pointer for either output is refused before anything is written.
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, nullptr, &value), E_POINTER);
  EXPECT_EQ(safety->GetInterfaceSafetyOptions(IID_IDispatch, &value, nullptr), E_POINTER);

  struct SetCase {
    const IID* iid;
    DWORD mask, enabled;
    HRESULT result;
  };
  // The table holds these rules: a zero mask succeeds for any IID, even an unknown one. IDispatch
  // accepts only bit 1 set. The persistence interfaces accept only bit 2. Unknown IIDs and the
  // connection point container refuse any nonzero mask.
  const SetCase sets[] = {
      {&IID_IDispatch, 1, 1, S_OK},
      {&IID_IDispatch, 1, 0, E_FAIL},
      {&IID_IDispatch, 2, 2, E_FAIL},
      {&IID_IDispatch, 0, 0, S_OK},
      {&IID_IPersistStreamInit, 2, 2, S_OK},
      {&IID_IPersistMemory, 1, 1, E_FAIL},
      {&kUnknownIid, 0, 0, S_OK},
      {&kUnknownIid, 1, 1, E_FAIL},
      {&IID_IConnectionPointContainer, 1, 1, E_FAIL},
  };
  for (const SetCase& c : sets) {
    EXPECT_EQ(safety->SetInterfaceSafetyOptions(*c.iid, c.mask, c.enabled), c.result)
        << c.mask << "/" << c.enabled;
  }
  safety->Release();
  object->Release();
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// The event side of the page.
class Sink final : public kycom::ComObject<Sink, kycom::DispatchImpl<Sink, _DKyVideoEvents>> {
 public:
  // Maps the event name to DISPID 1, the only member this sink answers.
  static std::span<const kycom::DispatchMember> DispatchMembers() {
    static constexpr kycom::DispatchMember kMembers[] = {{u"SendMsgToWeb", 1}};
    return kMembers;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    std::u16string text;
    // Only DISPID 1 with a string first argument is recorded; anything else is dropped but still
    // returns S_OK.
    if (id == 1 && SUCCEEDED(kycom::GetStringArg(params, 0, &text))) events.push_back(text);
    return S_OK;
  }
  std::vector<std::u16string> events;
};

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class ComControl : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test processes from sharing a file, and the unlink clears
    // any leftover before the file is used.
    registry = ::testing::TempDir() + "kyvideo_registry_" + std::to_string(getpid()) + ".json";
    unlink(registry.c_str());
    kycom::SetRegistryFile(registry);
    module = std::string(KY_BIN_DIR) + "/KyVideo.so";
  }
  void TearDown() override {
    // Lets the loaded library go before its registry file and lock are removed.
    CoFreeUnusedLibraries();
    unlink(registry.c_str());
    unlink((registry + ".lock").c_str());
  }
  static std::optional<std::u16string> Call(IDispatch* control, const std::u16string& request) {
    std::optional<std::u16string> reply;
    // Returns nullopt when the control gives no reply, as for the malformed request below.
    EXPECT_EQ(kycom::InvokeStringMethod(control, 1, request, &reply), S_OK);
    return reply;
  }
  std::string registry;
  std::string module;
};

TEST_F(ComControl, RegisterCreateUseUnregister) {
  IDispatch* control = nullptr;
  // Creation fails before registration, which shows the fresh registry file starts without the
  // class.
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(kKyVideoCtrlProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, reinterpret_cast<void**>(&control)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(kycom::RegisterServerLibrary(module), S_OK);

  const std::u16string clsid = u"CLSID\\" + kycom::GuidToString(CLSID_KyVideoCtrl);
  std::u16string text;
  ASSERT_EQ(
      kycom::RegGetString(HKEY_CLASSES_ROOT, clsid + u"\\InprocServer32", u"ThreadingModel", &text),
      ERROR_SUCCESS);
  EXPECT_EQ(text, u"Apartment");
  ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, clsid + u"\\ProgID", u"", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, kKyVideoCtrlProgId);
  ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, clsid + u"\\MiscStatus", u"", &text),
            ERROR_SUCCESS);
  EXPECT_EQ(text, u"131473");
  ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT,
                                u"TypeLib\\" + kycom::GuidToString(LIBID_KyVideoLib) + u"\\1.0",
                                u"", &text),
            ERROR_SUCCESS);
  EXPECT_EQ(text, u"KyVideoLib");
  EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, kKyVideoPropPageProgId));

  ASSERT_EQ(kycom::CoCreateInstanceByProgId(kKyVideoCtrlProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, reinterpret_cast<void**>(&control)),
            S_OK);
  // The lowercase spelling still resolves to DISPID 1, so name lookup ignores case.
  LPOLESTR name = const_cast<LPOLESTR>(u"sendmsgtoplugin");
  DISPID id = 0;
  EXPECT_EQ(control->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(Call(control, u"{\"MainType\":91}"), u"0");
  // The missing closing brace makes the request unparseable, and no reply comes back.
  EXPECT_EQ(Call(control, u"{\"MainType\":1"), std::nullopt);

  // Events reach an advised sink on the control's thread.
  kyplat::UseManualClock(true);
  WNDCLASSW wc;
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = u"ComControlFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, u"ComControlFrame", u"", WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
  IOleObject* ole = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
  RECT rect{0, 0, 640, 480};
  // The control is activated in place inside the frame before the sink is advised.
  EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame, &rect), S_OK);
  ole->Release();
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(
      control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
      S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID__DKyVideoEvents, &point), S_OK);
  container->Release();
  auto* sink = new Sink();
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->Identity(), &cookie), S_OK);
  // Pressing Escape yields exactly one event, a JSON line ending in a newline.
  kyplat::SimulateKey(VK_ESCAPE, true);
  kyplat::PumpUntilIdle();
  ASSERT_EQ(sink->events.size(), 1u);
  EXPECT_EQ(sink->events[0], u"{\"MainType\":15,\"SubType\":50003}\n");
  kyplat::SimulateKey(VK_ESCAPE, false);
  point->Unadvise(cookie);
  point->Release();
  sink->Release();

  // The host drops the control without MainType 4: no window or hook is left.
  size_t hooks = kyplat::HookCount();
  control->Release();
  EXPECT_EQ(kyplat::HookCount(), hooks - 1);
  // Only the test's frame window is left, so releasing the control alone destroyed its windows.
  EXPECT_EQ(kyplat::WindowCount(), 1u);  // the frame
  DestroyWindow(frame);

  IUnknown* page = nullptr;
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(kKyVideoPropPageProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IUnknown, reinterpret_cast<void**>(&page)),
            S_OK);
  // The property page is registered with the control and can be created on its own.
  if (page) page->Release();

  ASSERT_EQ(kycom::UnregisterServerLibrary(module), S_OK);
  // Unregistering removes the ProgID key, so creation fails again as it did at the start.
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, kKyVideoCtrlProgId));
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(kKyVideoCtrlProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, reinterpret_cast<void**>(&control)),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
