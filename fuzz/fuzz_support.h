// What the fuzz targets share: a sandbox folder that is the only place the
// code under test may write, the two simulated libraries started, a control
// with a window, and a connection to the built-in simulated device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/ky_video_ctrl.h"
#include "platform/win/win32.h"

class CDeviceConnection;

namespace kyfuzz {

// From LLVMFuzzerInitialize. Makes a new temporary folder the working folder,
// the module folder, the home, the temporary folder and the home of drives C:
// and D:; turns the relative paths in argv into absolute ones; then, where
// the kernel offers Landlock, confines every write of the process to that
// folder, /dev and the corpus and artifact folders named in argv. The folder
// goes once the process has ended, however it ends. Starts VaVedi and DaDed
// (manual pacing) under the manual clock.
void Init(int* argc, char*** argv);
// Whether writes are confined. Without it, targets leave out the requests
// that name folders of this machine.
bool Confined();

// Forgets what grows with every input: the libraries' call logs and the
// shell's recorded calls.
void ForgetLogs();

// Whether `text` is one JSON value (RFC 8259), white space around it
// allowed: what every answer to the page must be. Checked without building
// a tree of values, which costs more than many of the calls it checks.
// Nesting deeper than 1000 levels counts as broken, as for the reader.
bool IsJson(std::string_view text);
// The same, and the value is an object.
bool IsJsonObject(std::string_view text);

// Up to maxLines lines of the input (without their line feeds).
std::vector<std::string_view> Lines(const uint8_t* data, size_t size, size_t maxLines);

// A control in a frame window, as a page embeds it; dropped with its window.
class Control {
 public:
  Control(int width = 1280, int height = 720);
  ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // One request; the queued work of the control's threads, the simulated
  // libraries and the message queue is let run after it. Answers the reply
  // ("" for none).
  std::string Send(std::string_view request);
  CKyVideoCtrl& operator*() { return *m_control; }
  CKyVideoCtrl* operator->() { return m_control.get(); }

 private:
  void Settle();

  HWND m_frame = nullptr;
  std::unique_ptr<CKyVideoCtrl> m_control;
};

// The newest device id of the process (0 before the first login).
int32_t LastDeviceId();

// A connection logged in to the built-in device, made on first use and kept.
std::shared_ptr<CDeviceConnection> DeviceConnection();

}  // namespace kyfuzz
