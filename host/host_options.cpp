/*
 * Sets the two host flags from argv; repeating a flag is harmless, and any other argument stops
 * parsing, prints usage and fails.
 */
#include "host/host_options.h"

#include <cstring>
#include <iostream>

bool ParseHostOptions(int argc, char** argv, HostOptions* options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--pretty") == 0) {
      options->pretty = true;
    } else if (std::strcmp(argv[i], "--register") == 0) {
      options->registerOnly = true;
    } else {
      std::cerr << "kyvideo-host: unknown option " << argv[i]
                << "\nusage: kyvideo-host [--pretty] [--register]\n";
      return false;
    }
  }
  return true;
}
