/*
 * Exercises the registry that the layer keeps in a JSON file: values written through the
 * Win32-style calls and the kycom helpers, the file's shape on disk, reads that follow outside
 * changes to the file, deletion of keys and trees, and recovery from damaged files. Each test
 * starts with its own empty file from TempRegistryTest. ReadFileText and WriteFileText let a test
 * inspect or replace the file directly between calls.
 */
#include <gtest/gtest.h>
#include <json/json.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/com/registry.h"
#include "tests/platform/com/temp_registry.h"

namespace {

using RegistryTest = TempRegistryTest;

// A parse failure fails the current test with the reader's message, but the value is still
// returned, so the caller's lookups then find nothing.
Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << errors;
  return value;
}

TEST_F(RegistryTest, ValuesSurviveAReloadOfTheFile) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Both Test and Sub are created in one call, and the disposition reports the key as new.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Test\\Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const std::u16string text = u"常规 text";
  // The size counts the terminating NUL: seven characters plus one, times two bytes, is 16.
  ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>((text.size() + 1) * 2)),
            ERROR_SUCCESS);
  const DWORD number = 0xFFFFFFFFu;
  // An empty name is the key's default value; the largest DWORD checks that the full 32 bits are
  // kept.
  ASSERT_EQ(RegSetValueExW(key, u"", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
            ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // A closed handle is gone, so closing it again is refused rather than ignored.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

  // On disk, in the documented shape.
  const Json::Value root = ParseJson(ReadFileText());
  // Each key is an object with "keys" for its children and "values" by name, and each value holds
  // its "type" and "data". REG_SZ data is stored as UTF-8 text and REG_DWORD data as an unsigned
  // number.
  const Json::Value& sub = root["HKEY_CLASSES_ROOT"]["keys"]["Test"]["keys"]["Sub"]["values"];
  EXPECT_EQ(sub["Name"]["type"].asString(), "REG_SZ");
  EXPECT_EQ(sub["Name"]["data"].asString(), "常规 text");
  EXPECT_EQ(sub[""]["data"].asUInt(), 0xFFFFFFFFu);

  // Read back through a new handle, names in another case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"TEST\\sub", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no buffer, the call only reports the type and the size, here 16 bytes.
  ASSERT_EQ(RegQueryValueExW(key, u"name", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, (text.size() + 1) * 2);
  char16_t small[2];
  size = sizeof small;
  // A 4-byte buffer is too small, so the call fails with ERROR_MORE_DATA and sets size to the 16
  // bytes needed.
  EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
            ERROR_MORE_DATA);
  EXPECT_EQ(size, (text.size() + 1) * 2);
  std::u16string back(size / 2, u'x');
  ASSERT_EQ(
      RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(back.data()), &size),
      ERROR_SUCCESS);
  EXPECT_EQ(back, text + u'\0');
  RegCloseKey(key);

  DWORD read = 0;
  EXPECT_EQ(kycom::RegGetDword(HKEY_CLASSES_ROOT, u"Test\\Sub", u"", &read), ERROR_SUCCESS);
  EXPECT_EQ(read, number);
  std::u16string wrongType;
  // A DWORD value is not converted to text; the string reader refuses it by type.
  EXPECT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"Test\\Sub", u"", &wrongType),
            ERROR_UNSUPPORTED_TYPE);
}

TEST_F(RegistryTest, ReadsWhatAnotherWriterLeftInTheFile) {
  // The file is replaced by hand before any call, as another program would leave it.
  WriteFileText(R"({"HKEY_CLASSES_ROOT": {"keys": {"KYTEST.Other.1": {"keys": {"CLSID": {"values": {
      "": {"type": "REG_SZ", "data": "{00000000-0000-0000-0000-000000000001}"}}}}}}}})");
  std::u16string text;
  ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"kytest.other.1\\clsid", u"", &text),
            ERROR_SUCCESS);
  EXPECT_EQ(text, u"{00000000-0000-0000-0000-000000000001}");
  // A write keeps what was there.
  ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1", u"", u"Other"),
            ERROR_SUCCESS);
  EXPECT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1\\CLSID", u"", &text),
            ERROR_SUCCESS);
  // Each root is a tree of its own, and this key exists only under HKEY_CLASSES_ROOT.
  EXPECT_EQ(kycom::RegGetString(HKEY_CURRENT_USER, u"KYTEST.Other.1\\CLSID", u"", &text),
            ERROR_FILE_NOT_FOUND);
}

// Reads are served from the tree last read while the file stays the same:
// a change written in place, of the same size, is still seen at once.
TEST_F(RegistryTest, AFileChangedInPlaceIsReadAgain) {
  // Each digit gives a file of the same length, for example "value 1" and "value 2", so only the
  // content tells the versions apart.
  const auto file = [](char digit) {
    return std::string(R"({"HKEY_CLASSES_ROOT": {"keys": {"KYTEST.Other.1": {"values": {
      "": {"type": "REG_SZ", "data": "value )") +
           digit + R"("}}}}}})";
  };
  std::u16string text;
  for (char digit : {'1', '2', '3'}) {
    WriteFileText(file(digit));
    ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1", u"", &text), ERROR_SUCCESS);
    EXPECT_EQ(text, u"value " + std::u16string(1, static_cast<char16_t>(digit)));
    // The second read is served from the tree already loaded and must give the same text.
    EXPECT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1", u"", &text), ERROR_SUCCESS);
  }
  ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1", u"", u"written"),
            ERROR_SUCCESS);
  ASSERT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"KYTEST.Other.1", u"", &text), ERROR_SUCCESS);
  EXPECT_EQ(text, u"written");
}

TEST_F(RegistryTest, MissingKeysValuesAndBadArgumentsAreReported) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  ASSERT_EQ(kycom::RegEnsureKey(HKEY_CLASSES_ROOT, u"Here"), ERROR_SUCCESS);
  std::u16string text;
  EXPECT_EQ(kycom::RegGetString(HKEY_CLASSES_ROOT, u"Here", u"Nope", &text), ERROR_FILE_NOT_FOUND);
  // An empty segment in the path, from a doubled or a leading backslash, is refused.
  EXPECT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"a\\\\b", u"", u"x"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"\\lead", u"", u"x"), ERROR_INVALID_PARAMETER);
  const BYTE blob[3] = {1, 2, 3};
  // A binary value is refused, and the refusal comes before the key is created.
  EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, u"Blob", u"", 3 /* REG_BINARY */, blob, 3),
            ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"Blob"));  // a refused value creates no key
  // A REG_DWORD needs four bytes of data, so three are refused.
  EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, u"Here", u"", REG_DWORD, blob, 3),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(std::uintptr_t{12345})), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, DeletingTreesKeysAndValues) {
  ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\InprocServer32", u"", u"/x.so"),
            ERROR_SUCCESS);
  ASSERT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"CLSID\\{B}", u"", u"B"), ERROR_SUCCESS);
  HKEY inner = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{A}\\InprocServer32", 0, KEY_ALL_ACCESS, &inner),
      ERROR_SUCCESS);

  // RegDeleteKeyW removes only a key without sub-keys. RegDeleteTreeW removes the key with
  // everything under it, matches its path in any case, and leaves the sibling {B} alone.
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{A}"), ERROR_ACCESS_DENIED);  // has a sub-key
  ASSERT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"clsid\\{a}"), ERROR_SUCCESS);
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{A}"));
  EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{B}"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"CLSID\\{A}"), ERROR_FILE_NOT_FOUND);

  // A handle to a deleted key stays valid to close but reaches nothing.
  const DWORD one = 1;
  EXPECT_EQ(RegSetValueExW(inner, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_KEY_DELETED);
  DWORD size = 4;
  EXPECT_EQ(RegQueryValueExW(inner, u"", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"CLSID\\{A}"));  // and recreates nothing
  EXPECT_EQ(RegCloseKey(inner), ERROR_SUCCESS);

  ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{B}", 0, KEY_ALL_ACCESS, &inner),
            ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(inner, u""), ERROR_SUCCESS);
  // Once deleted, the default value is absent, and a second delete reports that.
  EXPECT_EQ(RegDeleteValueW(inner, u""), ERROR_FILE_NOT_FOUND);
  RegCloseKey(inner);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{B}"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, nullptr), ERROR_SUCCESS);  // empties the root
  EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"CLSID"));
}

// A damaged file goes aside, kept as it was, and a fresh registry takes its
// place, whether the first call reads or writes.
TEST_F(RegistryTest, DamagedFileIsMovedAsideForAFreshOne) {
  // A tree of the right shape nested past the JSON reader's limit (which
  // once threw out of every call, so that no host could start).
  std::string deep = R"({"HKEY_CLASSES_ROOT": )";
  // Each level opens two objects, one for "keys" and one for "A". So 501 levels need 1002 closing
  // braces after the innermost {}, plus one for the object around the root.
  for (int i = 0; i < 501; ++i) deep += R"({"keys": {"A": )";
  deep += "{}" + std::string(2 * 501 + 1, '}');
  // Besides text that is not JSON, the cases include a top level that is not an object, members of
  // the wrong type, data that does not fit its value's type, a type the registry does not hold,
  // and a duplicated root.
  const std::string damaged[] = {
      deep,
      std::string(1001, '[') + std::string(1001, ']'),
      "{not json",
      "{\"HKEY_CLASSES_ROOT\": {\"keys\": {\"A\"",  // truncated
      "[]",
      "{} trailing",
      "\xFF\xFE\x00\x01",
      R"({"HKEY_CLASSES_ROOT": {"keys": []}})",
      R"({"HKEY_CLASSES_ROOT": {"keys": {"A": 5}}})",
      R"({"HKEY_CLASSES_ROOT": {"values": {"x": {"type": "REG_DWORD", "data": "text"}}}})",
      R"({"HKEY_CLASSES_ROOT": {"values": {"x": {"type": "REG_DWORD", "data": -1}}}})",
      R"({"HKEY_CLASSES_ROOT": {"values": {"x": {"type": "REG_BINARY", "data": "00"}}}})",
      R"({"HKEY_CLASSES_ROOT": {"values": {"x": "plain"}}})",
      R"({"HKEY_CLASSES_ROOT": {"keys": {"A": {}}}, "HKEY_CLASSES_ROOT": {}})",
  };
  for (const std::string& text : damaged) {
    // Recovery is checked both when a read comes first and when the first call is a write.
    for (bool readFirst : {true, false}) {
      SCOPED_TRACE(text.substr(0, 60) + (readFirst ? " read" : " written"));
      // The copy's name is freed each round, so this round's file goes aside under the same name
      // and the check below reads it.
      std::filesystem::remove(file_ + ".damaged");
      WriteFileText(text);
      ::testing::internal::CaptureStderr();
      if (readFirst) {
        EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"A"));
        // The root key itself, named by an empty path, exists even in the fresh registry.
        EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u""));
      }
      EXPECT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"B", u"", u"b"), ERROR_SUCCESS);
      const std::string said = ::testing::internal::GetCapturedStderr();
      // However many calls meet the damaged file, it is reported in exactly one line, and that
      // line names where the copy went.
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
      EXPECT_NE(said.find(file_ + ".damaged"), std::string::npos) << said;
      std::ifstream aside(file_ + ".damaged", std::ios::binary);
      // The copy keeps the damaged bytes exactly as they were written.
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
      EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"B"));
      // Nothing from the damaged file, such as key A, is carried into the fresh registry.
      EXPECT_FALSE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"A"));
    }
  }
  // An empty file is an empty registry, not a damaged one.
  std::filesystem::remove(file_ + ".damaged");
  WriteFileText("");
  EXPECT_EQ(kycom::RegSetString(HKEY_CLASSES_ROOT, u"B", u"", u"b"), ERROR_SUCCESS);
  EXPECT_FALSE(std::filesystem::exists(file_ + ".damaged"));
}

TEST_F(RegistryTest, AFolderInTheFilesPlaceIsMovedAsideUnderAFreeName) {
  // This first damaged file takes the name file_.damaged, so the folder below must go aside under
  // another name.
  WriteFileText("{first");
  EXPECT_EQ(kycom::RegEnsureKey(HKEY_CLASSES_ROOT, u"A"), ERROR_SUCCESS);
  std::filesystem::remove(file_);
  std::filesystem::create_directories(file_ + "/inside");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(kycom::RegEnsureKey(HKEY_CLASSES_ROOT, u"B"), ERROR_SUCCESS);
  ::testing::internal::GetCapturedStderr();
  // With .damaged taken, the folder moves to .damaged.1, the earlier copy is untouched, and a new
  // regular file takes the registry's place.
  EXPECT_TRUE(std::filesystem::is_directory(file_ + ".damaged.1/inside"));
  std::ifstream first(file_ + ".damaged", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "{first");
  EXPECT_TRUE(std::filesystem::is_regular_file(file_));
  EXPECT_TRUE(kycom::RegKeyExists(HKEY_CLASSES_ROOT, u"B"));
}

TEST_F(RegistryTest, FileComesFromTheSettingsInOrder) {
  const std::string xdg = dir_ + "/xdg";
  const std::string home = dir_ + "/home";
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  // KYVIDEO_REGISTRY, set by the fixture, is consulted ahead of XDG_CONFIG_HOME and HOME.
  EXPECT_EQ(kycom::RegistryFile(), file_);  // KYVIDEO_REGISTRY first
  unsetenv("KYVIDEO_REGISTRY");
  EXPECT_EQ(kycom::RegistryFile(), xdg + "/kyvideo/registry.json");
  setenv("XDG_CONFIG_HOME", "relative/path", 1);  // not absolute: ignored
  EXPECT_EQ(kycom::RegistryFile(), home + "/.config/kyvideo/registry.json");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(kycom::RegistryFile(), home + "/.config/kyvideo/registry.json");
  kycom::SetRegistryFile(dir_ + "/explicit.json");
  // A file set by SetRegistryFile wins over the HOME setting that is still in place.
  EXPECT_EQ(kycom::RegistryFile(), dir_ + "/explicit.json");
  // An empty name drops the explicit file, so the write below goes to the HOME path.
  kycom::SetRegistryFile("");

  // Folders are made on the first write.
  ASSERT_EQ(kycom::RegSetString(HKEY_CURRENT_USER, u"Software\\KyVideo", u"v", u"1"),
            ERROR_SUCCESS);
  EXPECT_TRUE(std::filesystem::exists(home + "/.config/kyvideo/registry.json"));
}

}  // namespace
