// The container's side of a control: created by ProgID or class id text,
// methods by name, events by the names its type library registered.
#include "platform/com/control_site.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <filesystem>

#include "platform/com/activation.h"
#include "platform/com/dispatch.h"
#include "platform/com/registry.h"
#include "platform/sys/utf16.h"
#include "tests/platform/com/echo_ids.h"
#include "tests/platform/com/temp_registry.h"

namespace control_site {
namespace {

std::string ServerPath() {
  char resolved[PATH_MAX];
  return realpath(KYCOM_TEST_SERVER, resolved) ? resolved : KYCOM_TEST_SERVER;
}

class ControlSiteTest : public TempRegistryTest {
 protected:
  void SetUp() override {
    TempRegistryTest::SetUp();
    ASSERT_EQ(kycom::RegisterServerLibrary(ServerPath()), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    EXPECT_EQ(kycom::LoadedServerCount(), 0u);
    TempRegistryTest::TearDown();
  }
};

TEST_F(ControlSiteTest, ClassIdTexts) {
  const std::u16string id = kycom::GuidToString(CLSID_ComTestEcho);  // braced
  const std::u16string bare = id.substr(1, id.size() - 2);
  struct Case {
    std::u16string text;
    bool ok;
  };
  const Case cases[] = {{u"clsid:" + bare, true},
                        {u"CLSID:" + id, true},
                        {id, true},
                        {u"clsid:", false},
                        {u"clsid:nonsense", false},
                        {bare, false},
                        {u"KYTEST.Echo.1", false},
                        {u"", false}};
  for (const Case& c : cases) {
    CLSID clsid{};
    EXPECT_EQ(kycom::ClassIdFromText(c.text, &clsid), c.ok);
    if (c.ok) {
      EXPECT_EQ(clsid, CLSID_ComTestEcho);
    }
  }
}

TEST_F(ControlSiteTest, CallsByNameAndHearsEventsByName) {
  for (const std::u16string& name :
       {std::u16string(kEchoProgId), u"clsid:" + kycom::GuidToString(CLSID_ComTestEcho)}) {
    kycom::ControlSite site;
    ASSERT_EQ(site.Create(name), S_OK);
    EXPECT_EQ(site.ClassId(), CLSID_ComTestEcho);
    std::vector<std::pair<std::u16string, std::u16string>> events;
    ASSERT_EQ(site.ListenToEvents([&](const std::u16string& event, DISPPARAMS* params) {
      std::u16string text;
      kycom::GetStringArg(params, 0, &text);
      events.emplace_back(event, text);
    }),
              S_OK);
    EXPECT_EQ(site.EventInterface(), DIID_DComTestEchoEvents);
    EXPECT_EQ(site.MethodNames(), std::vector<std::u16string>{u"Echo"});
    EXPECT_EQ(site.EventNames(), std::vector<std::u16string>{u"OnEcho"});
    std::optional<std::u16string> reply;
    ASSERT_EQ(site.CallStringMethod(u"echo", u"hi", &reply), S_OK);  // names ignore case
    EXPECT_EQ(reply, u"echo:hi");
    EXPECT_EQ(events, (decltype(events){{u"OnEcho", u"hi"}}));

    // Wrong names and arguments come back as the control's failures.
    EXPECT_EQ(site.CallStringMethod(u"Nope", u"x", &reply), DISP_E_UNKNOWNNAME);
    std::vector<VARIANT> none;
    EXPECT_EQ(site.Invoke(u"Echo", none, nullptr), DISP_E_BADPARAMCOUNT);
    std::vector<VARIANT> number(1);
    number[0].vt = VT_I4;
    number[0].lVal = 5;
    EXPECT_EQ(site.Invoke(u"Echo", number, nullptr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(events.size(), 1u);

    // The echo control is not marked safe for scripting: a browser refuses it.
    EXPECT_EQ(site.RequireSafeForScripting(), E_FAIL);
    site.Close();
    EXPECT_EQ(site.Object(), nullptr);
    site.Close();
  }
}

TEST_F(ControlSiteTest, UnknownClassesAndMissingEventInterfaces) {
  kycom::ControlSite site;
  EXPECT_EQ(site.Create(u"KYTEST.Missing.1"), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(site.Create(u"clsid:00000000-0000-0000-0000-0000000000AB"), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(site.ListenToEvents(nullptr), E_UNEXPECTED);
  // A class whose type library is gone has no event interface to bind.
  ASSERT_EQ(site.Create(kEchoProgId), S_OK);
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT,
                           (u"Interface\\" + kycom::GuidToString(DIID_DComTestEchoEvents)).c_str()),
            ERROR_SUCCESS);
  EXPECT_EQ(site.ListenToEvents(nullptr), CONNECT_E_NOCONNECTION);
}

// A program serves its controls from its own folder: a registration that
// another build left (a file of the same name elsewhere) gives way to the
// library of the folder, registered anew; a control that must come from
// elsewhere all the same is said once, with its file. (A release host once
// loaded another checkout's debug control without a word.)
TEST_F(ControlSiteTest, ControlsComeFromTheProgramsFolder) {
  namespace fs = std::filesystem;
  const fs::path built(ServerPath());
  const fs::path elsewhere = fs::path(dir_) / "elsewhere" / built.filename();
  const fs::path own = fs::path(dir_) / "own" / built.filename();
  for (const fs::path& copy : {elsewhere, own}) {
    fs::create_directories(copy.parent_path());
    fs::copy_file(built, copy);
  }
  char resolved[PATH_MAX];
  ASSERT_NE(realpath(dir_.c_str(), resolved), nullptr);
  const std::string real(resolved);
  const std::string elsewhereReal = real + "/elsewhere/" + built.filename().string();
  const std::string ownFolder = real + "/own/";
  auto registered = [] {
    std::u16string path;
    kycom::RegGetString(HKEY_CLASSES_ROOT,
                        u"CLSID\\" + kycom::GuidToString(CLSID_ComTestEcho) + u"\\InprocServer32",
                        u"", &path);
    return kyplat::Utf16ToUtf8(path);
  };
  ASSERT_EQ(kycom::RegisterServerLibrary(elsewhere.string()), S_OK);
  kycom::ServeControlsFrom(ownFolder, "program");
  ::testing::internal::CaptureStderr();
  {
    kycom::ControlSite site;
    ASSERT_EQ(site.Create(kEchoProgId), S_OK);
    EXPECT_EQ(registered(), ownFolder + built.filename().string());
    std::optional<std::u16string> reply;
    EXPECT_EQ(site.CallStringMethod(u"Echo", u"x", &reply), S_OK);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  CoFreeUnusedLibraries();

  // None in the folder: the registered one serves, said once.
  fs::remove(own);
  ASSERT_EQ(kycom::RegisterServerLibrary(elsewhere.string()), S_OK);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    kycom::ControlSite site;
    EXPECT_EQ(site.Create(kEchoProgId), S_OK);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "program: the control comes from " + elsewhereReal + ": there is no " +
                built.filename().string() + " in " + ownFolder + "\n");
  EXPECT_EQ(registered(), elsewhereReal);
  kycom::ServeControlsFrom("", "");
}

}  // namespace
}  // namespace control_site
