// The application object: shows the main dialog modally and ends with it.
#pragma once

#include <string>
#include <utility>

#include "platform/browser/win_app.h"

class CCorvaneApp : public CWinAppEx {
 public:
  CCorvaneApp() = default;

  // Shows the dialog, then answers FALSE so the program ends when it closes.
  BOOL InitInstance() override;

  // Instead of the modal loop: draw the started dialog into this PNG file and
  // close it (the exit code is 1 when the picture could not be written).
  void SetScreenshotFile(std::string path) { m_shotFile = std::move(path); }
  // The page to open in place of the start page beside the program (a URL).
  void SetStartPage(std::u16string url) { m_startPage = std::move(url); }
  // The engine's inspector offered to the page's author (F12).
  void SetInspector(bool allowed) { m_inspector = allowed; }

 private:
  std::string m_shotFile;
  std::u16string m_startPage;
  bool m_inspector = false;
};
