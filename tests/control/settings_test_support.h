// The process-wide client settings, a temporary module folder and drive
// table around each test, and JSON parsing for requests.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <string>

#include "base/globals.h"
#include "base/json_text.h"
#include "platform/sys/drives.h"
#include "platform/win/shell_dialogs.h"
#include "tests/support/temp_folder.h"

struct SettingsSnapshot {
  std::u16string client, record, capture, download;
  int32_t recFileType, switchTime, playbackRatio, capFileType;

  static SettingsSnapshot Take() {
    return {g_clientName,  g_recordPath, g_capturePath,   g_downloadPath,
            g_recFileType, g_switchTime, g_playbackRatio, g_capFileType};
  }
  void Restore() const {
    g_clientName = client;
    g_recordPath = record;
    g_capturePath = capture;
    g_downloadPath = download;
    g_recFileType = recFileType;
    g_switchTime = switchTime;
    g_playbackRatio = playbackRatio;
    g_capFileType = capFileType;
  }
  bool operator==(const SettingsSnapshot&) const = default;
};

inline Json::Value ParseJson(const std::string& text) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  Json::Value value;
  std::string errors;
  EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, &errors)) << text;
  return value;
}

// Drives C: (Windows), D: fixed, E: CD, F: fixed, each on its own folder; the
// module folder is empty; the settings start at their load-time values.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = SettingsSnapshot::Take();
    SettingsSnapshot{u"", u"", u"", u"", 1, 10, 0, 0}.Restore();
    savedModuleDir_ = g_moduleDir;
    g_moduleDir = Utf8ToWString(module_.Path().string() + "/");
    UseDrives({{u'C', DRIVE_FIXED, drives_ / "c"},
               {u'D', DRIVE_FIXED, drives_ / "d"},
               {u'E', DRIVE_CDROM, drives_ / "e"},
               {u'F', DRIVE_FIXED, drives_ / "f"}});
    kyplat::ClearDialogAnswers();
  }
  void TearDown() override {
    saved_.Restore();
    g_moduleDir = savedModuleDir_;
    kyplat::ResetDriveTable();
    kyplat::ClearDialogAnswers();
  }

  void UseDrives(std::vector<kyplat::DriveEntry> drives) {
    kyplat::SetDriveTable(std::move(drives));
  }
  std::string SettingsFile() const { return module_ / "KyUserCfg.ini"; }

  TempFolder module_;
  TempFolder drives_;

 private:
  SettingsSnapshot saved_{};
  std::u16string savedModuleDir_;
};
