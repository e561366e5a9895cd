// Runs the page host on a script, as a person or a page would, and reads
// what it printed.
#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

struct HostRun {
  std::string out;
  int status = -1;
};

// The script on the host's standard input, with a registry of the run's own.
HostRun RunHostScript(const std::string& script, const std::string& args = "");
// The control's reply texts, in order ("<null>" for a null reply).
std::vector<std::string> ReplyTexts(const std::string& out);
// The pixels of a PNG file (a :shot), empty when it cannot be read.
kyplat::Pixels ReadPngPixels(const std::string& path);
