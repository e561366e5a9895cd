// Command line of the page host.
#pragma once

#include <string>

struct HostOptions {
  bool pretty = false;
  bool registerOnly = false;
};

// Returns false (with a message on standard error) for an unknown option.
bool ParseHostOptions(int argc, char** argv, HostOptions* options);
