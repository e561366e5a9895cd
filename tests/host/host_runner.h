// Runs the page host on a script, as a person or a page would, and reads
// what it printed.
#pragma once

#include <json/value.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/wingdi.h"

struct HostRun {
  std::string out;
  int status = -1;
};

// Logs in to the built-in simulated device and waits for its status.
inline const std::string kLogin =
    "{\"MainType\":3,\"Data\":{\"IP\":\"127.0.0.1\",\"Port\":9000,\"UserName\":\"admin\","
    "\"Password\":\"admin123\",\"Lan\":1}}\n:until 0 101\n";

// The script on the host's standard input, with a registry of the run's own.
HostRun RunHostScript(const std::string& script, const std::string& args = "");
// As RunHostScript, with these environment assignments ("NAME=value ..."):
// the host's input stays open until done() holds for what it printed so far,
// or maxMs passed; then ":quit" ends it.
HostRun RunHostScriptUntil(const std::string& script,
                           const std::function<bool(const std::string& out)>& done, unsigned maxMs,
                           const std::string& env = "");
// The control's reply texts, in order ("<null>" for a null reply).
std::vector<std::string> ReplyTexts(const std::string& out);
// The pixels of a PNG file (a :shot), empty when it cannot be read.
kyplat::Pixels ReadPngPixels(const std::string& path);
