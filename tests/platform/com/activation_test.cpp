/*
 * Tests the whole activation path against a registry kept in a temporary file: registering the
 * test server library, creating its echo class by ProgID or CLSID, calling it through IDispatch,
 * receiving its events, and unregistering it. The fixture's TearDown frees unused libraries and
 * expects none still loaded, so each test must release every object it created before it ends. The
 * failure cases check that bad registrations, contexts and aggregation come back as HRESULTs with
 * the out pointer cleared, not as crashes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/class_registration.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "tests/platform/com/echo_ids.h"
#include "tests/platform/com/temp_registry.h"

namespace {

using kycom::ComPtr;

// Minimal sink for the echo events: it stores the string argument of each OnEcho call and answers
// DISP_E_MEMBERNOTFOUND for any other DISPID or for a first argument that is not a string.
class EventSink final
    : public kycom::ComObject<EventSink, kycom::DispatchImpl<EventSink, DComTestEchoEvents>> {
 public:
  static std::span<const kycom::DispatchMember> DispatchMembers() { return {}; }
  HRESULT Invoke(DISPID dispId, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                 UINT*) override {
    std::u16string text;
    if (dispId != kDispIdOnEcho || FAILED(kycom::GetStringArg(params, 0, &text)))
      return DISP_E_MEMBERNOTFOUND;
    received.push_back(text);
    return S_OK;
  }
  std::vector<std::u16string> received;
};

// Resolves KYCOM_TEST_SERVER to an absolute path with realpath, or returns the macro unchanged if
// that fails; the stored InprocServer32 value is compared against this form, and a relative server
// path is refused at creation.
std::string ServerPath() {
  char resolved[PATH_MAX];
  return realpath(KYCOM_TEST_SERVER, resolved) ? resolved : KYCOM_TEST_SERVER;
}

std::u16string Wide(const std::string& text) { return kyplat::Utf8ToUtf16(text); }

// HKEY_CLASSES_ROOT subkey of the echo class: "CLSID\" followed by the GUID string.
std::u16string ClassKey() { return u"CLSID\\" + kycom::GuidToString(CLSID_ComTestEcho); }

class ActivationTest : public TempRegistryTest {
 protected:
  // CoFreeUnusedLibraries runs first so servers whose objects are all released get unloaded; a
  // count above zero after it means the test leaked a reference.
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_EQ(kycom::LoadedServerCount(), 0u);
    TempRegistryTest::TearDown();
  }

  // An empty name reads the key's default value; a failed read is reported with key and name but
  // does not stop the test, and the empty string is returned.
  std::u16string Get(const std::u16string& key, const std::u16string& name = u"") {
    std::u16string value;
    EXPECT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, key, name, &value), ERROR_SUCCESS)
        << kyplat::Utf16ToUtf8(key) << " " << kyplat::Utf16ToUtf8(name);
    return value;
  }

  // The BStr keeps ownership of the argument string, so only the result VARIANT is cleared; *reply
  // is written only when the result holds a BSTR.
  HRESULT CallEcho(IDispatch* object, DISPID id, const std::u16string& text,
                   std::u16string* reply) {
    kycom::BStr arg(text);
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = arg.Get();
    DISPPARAMS params{&value, nullptr, 1, 0};
    VARIANT result;
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                      &result, nullptr, nullptr);
    if (result.vt == VT_BSTR) *reply = kycom::BstrToString(result.bstrVal);
    VariantClear(&result);
    return hr;
  }
};

TEST_F(ActivationTest, RegisterCreateInvokeAdviseUnregister) {
  ASSERT_EQ(kycom::RegisterServerLibrary(ServerPath()), S_OK);

  ComPtr<IDispatch> echo;
  ASSERT_EQ(kycom::CoCreateInstanceByProgId(kEchoProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, echo.PutVoid()),
            S_OK);

  // By name, then by the DISPID the name gave.
  std::u16string name = u"echo";
  // GetIDsOfNames takes a non-const LPOLESTR array, so the buffer of a mutable string is passed.
  LPOLESTR names[] = {name.data()};
  DISPID id = DISPID_UNKNOWN;
  ASSERT_EQ(echo->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, kDispIdEcho);
  std::u16string reply;
  ASSERT_EQ(CallEcho(echo.Get(), id, u"hello", &reply), S_OK);
  EXPECT_EQ(reply, u"echo:hello");
  ASSERT_EQ(CallEcho(echo.Get(), kDispIdEcho, u"again", &reply), S_OK);
  EXPECT_EQ(reply, u"echo:again");

  // The event reaches an advised sink, and stops after unadvise.
  ComPtr<IConnectionPointContainer> container;
  ASSERT_EQ(echo.As(&container), S_OK);
  ComPtr<IConnectionPoint> point;
  ASSERT_EQ(container->FindConnectionPoint(DIID_DComTestEchoEvents, point.Put()), S_OK);
  // Created with new and released by hand at the end; while advised the connection point holds its
  // own reference.
  auto* sink = new EventSink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(sink->Identity(), &cookie), S_OK);
  // "event" is fired to the sink; "quiet" comes after Unadvise, so received must hold exactly one
  // entry.
  ASSERT_EQ(CallEcho(echo.Get(), kDispIdEcho, u"event", &reply), S_OK);
  ASSERT_EQ(point->Unadvise(cookie), S_OK);
  ASSERT_EQ(CallEcho(echo.Get(), kDispIdEcho, u"quiet", &reply), S_OK);
  EXPECT_EQ(sink->received, std::vector<std::u16string>{u"event"});
  sink->Release();

  // Still in use: stays loaded.
  CoFreeUnusedLibraries();
  // The echo object, container and point still hold references, so the library stays loaded; only
  // after all three are reset does the next CoFreeUnusedLibraries unload it.
  EXPECT_EQ(kycom::LoadedServerCount(), 1u);
  point.Reset();
  container.Reset();
  echo.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(kycom::LoadedServerCount(), 0u);

  ASSERT_EQ(kycom::UnregisterServerLibrary(ServerPath()), S_OK);
  // A non-null sentinel shows that the failure path sets the out pointer to null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(kEchoProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(
      CoCreateInstance(CLSID_ComTestEcho, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, &object),
      REGDB_E_CLASSNOTREG);
  CLSID clsid;
  // With the ProgID key gone, the name no longer resolves and CO_E_CLASSSTRING is returned.
  EXPECT_EQ(CLSIDFromProgID(kEchoProgId, &clsid), CO_E_CLASSSTRING);
  // Each key registration wrote must be gone: the class, the ProgID, the type library and the
  // dispatch interface.
  for (const std::u16string& key : {ClassKey(), std::u16string(kEchoProgId),
                                    u"TypeLib\\" + kycom::GuidToString(LIBID_ComTestLib),
                                    u"Interface\\" + kycom::GuidToString(DIID_DComTestEcho)}) {
    EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, key)) << kyplat::Utf16ToUtf8(key);
  }
}

TEST_F(ActivationTest, RegistrationWritesTheControlSettings) {
  ASSERT_EQ(kycom::RegisterServerLibrary(ServerPath()), S_OK);
  const std::u16string path = Wide(ServerPath());
  const std::u16string key = ClassKey();
  const std::u16string lib = kycom::GuidToString(LIBID_ComTestLib);
  EXPECT_EQ(Get(key), kEchoTypeName);
  EXPECT_EQ(Get(key + u"\\ProgID"), kEchoProgId);
  EXPECT_EQ(Get(key + u"\\InprocServer32"), path);
  EXPECT_EQ(Get(key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(Get(key + u"\\MiscStatus"), u"131473");
  EXPECT_EQ(Get(key + u"\\MiscStatus\\1"), u"131473");
  EXPECT_EQ(Get(key + u"\\TypeLib"), lib);
  EXPECT_EQ(Get(key + u"\\Version"), u"1.0");
  EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, key + u"\\Control"));
  EXPECT_EQ(Get(key + u"\\ToolboxBitmap32"), path + u", 1");
  EXPECT_EQ(Get(kEchoProgId), kEchoTypeName);
  EXPECT_EQ(Get(std::u16string(kEchoProgId) + u"\\CLSID"), kycom::GuidToString(CLSID_ComTestEcho));
  EXPECT_EQ(Get(u"TypeLib\\" + lib + u"\\1.0"), u"ComTestLib");
  EXPECT_EQ(Get(u"TypeLib\\" + lib + u"\\1.0", u"HelpFile"), u"ComTest.hlp");
  // The type library entry points at the same absolute server path as InprocServer32.
  EXPECT_EQ(Get(u"TypeLib\\" + lib + u"\\1.0\\0\\linux"), path);
  EXPECT_EQ(Get(u"Interface\\" + kycom::GuidToString(DIID_DComTestEchoEvents)),
            u"DComTestEchoEvents");
  EXPECT_EQ(Get(u"Interface\\" + kycom::GuidToString(DIID_DComTestEcho) + u"\\TypeLib"), lib);

  // Unregistering leaves a ProgID that another class has taken over.
  const std::u16string other = u"{00000000-0000-0000-0000-0000000000AB}";
  ASSERT_EQ(
      kycom::RegSetString(HKEY_CLASSES_ROOT, std::u16string(kEchoProgId) + u"\\CLSID", u"", other),
      ERROR_SUCCESS);
  ASSERT_EQ(kycom::UnregisterServerLibrary(ServerPath()), S_OK);
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, key));
  EXPECT_EQ(Get(std::u16string(kEchoProgId) + u"\\CLSID"), other);
}

// Registration only writes keys, so the server path need not exist; a property page gets no
// Control subkey, and a second UnregisterClass with nothing left still answers S_OK.
TEST_F(ActivationTest, PropertyPageRegistration) {
  const CLSID page{0x5E0C7A35, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};
  const std::u16string key = u"CLSID\\" + kycom::GuidToString(page);
  ASSERT_EQ(kycom::RegisterPropertyPageClass(
                {page, u"KYTEST.Page.1", u"Test Property Page", u"/opt/x.so"}),
            S_OK);
  EXPECT_EQ(Get(key), u"Test Property Page");
  EXPECT_EQ(Get(key + u"\\InprocServer32", u"ThreadingModel"), u"Apartment");
  EXPECT_EQ(Get(u"KYTEST.Page.1\\CLSID"), kycom::GuidToString(page));
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, key + u"\\Control"));
  ASSERT_EQ(kycom::UnregisterClass(page, u"KYTEST.Page.1"), S_OK);
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, key));
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"KYTEST.Page.1"));
  EXPECT_EQ(kycom::UnregisterClass(page, u"KYTEST.Page.1"),
            S_OK);  // nothing left to remove is fine
}

TEST_F(ActivationTest, CreationFailuresAreReportedNotFatal) {
  ASSERT_EQ(kycom::RegisterServerLibrary(ServerPath()), S_OK);
  // The server is registered properly first, then the default value of InprocServer32 is rewritten
  // for each case.
  const std::u16string server = ClassKey() + u"\\InprocServer32";
  struct Case {
    const char* what;
    std::u16string serverPath;
    DWORD context;
    IUnknown* outer;
    HRESULT expected;
  };
  EventSink outer;  // never released to zero: lives on the stack
  const Case cases[] = {
      {"missing library", u"/nonexistent/libnothing.so", CLSCTX_INPROC_SERVER, nullptr,
       CO_E_DLLNOTFOUND},
      {"relative path", u"libkyplatform.so", CLSCTX_INPROC_SERVER, nullptr, CO_E_DLLNOTFOUND},
      {"no DllGetClassObject", Wide(KY_BIN_DIR "/libkyplatform.so"), CLSCTX_INPROC_SERVER, nullptr,
       CO_E_ERRORINDLL},
      {"local server only", Wide(ServerPath()), CLSCTX_LOCAL_SERVER, nullptr, REGDB_E_CLASSNOTREG},
      {"aggregation", Wide(ServerPath()), CLSCTX_ALL, outer.Identity(), CLASS_E_NOAGGREGATION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case sets its own path, so a case never depends on the one before it.
    ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, server, u"", c.serverPath), ERROR_SUCCESS);
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_ComTestEcho, c.outer, c.context, IID_IDispatch, &object),
              c.expected);
    EXPECT_EQ(object, nullptr);
  }

  // A class the server does not serve.
  const CLSID stranger{
      0x5E0C7A3F, 0x2B6D, 0x4F18, {0x9A, 0x41, 0x6C, 0x0E, 0x3D, 0x72, 0xB5, 0x11}};
  // The class is registered to the real echo server, which loads but does not serve this CLSID, so
  // CLASS_E_CLASSNOTAVAILABLE is expected.
  ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT,
                                u"CLSID\\" + kycom::GuidToString(stranger) + u"\\InprocServer32",
                                u"", Wide(ServerPath())),
            ERROR_SUCCESS);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(stranger, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  // No spreadsheet application here: creation by its ProgID just fails.
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(u"Excel.Application", nullptr, CLSCTX_LOCAL_SERVER,
                                            IID_IDispatch, &object),
            REGDB_E_CLASSNOTREG);
  // Registering a library file that does not exist fails with CO_E_DLLNOTFOUND before any key is
  // written.
  EXPECT_EQ(kycom::RegisterServerLibrary("/nonexistent/lib.so"), CO_E_DLLNOTFOUND);
}

// The registry file is overwritten with unparsable text; registration must still succeed, creation
// must work, and the old content must survive unchanged beside it as file_ plus ".damaged".
TEST_F(ActivationTest, DamagedRegistryIsReplacedAndRegistrationWorks) {
  WriteFileText("{broken");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kycom::RegisterServerLibrary(ServerPath()), S_OK);
  ::testing::internal::GetCapturedStderr();
  ComPtr<IDispatch> echo;
  EXPECT_EQ(kycom::CoCreateInstanceByProgId(kEchoProgId, nullptr, CLSCTX_INPROC_SERVER,
                                            IID_IDispatch, echo.PutVoid()),
            S_OK);
  // Reads the whole set-aside file as bytes and compares it with the text written before
  // registration.
  std::ifstream aside(file_ + ".damaged", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), "{broken");
}

}  // namespace
