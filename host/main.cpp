// kyvideo-host: reads request lines and directives on standard input and
// prints replies and events, one JSON line each (see README.md).
#include <iostream>

#include "host/direct_control_client.h"
#include "host/host_options.h"
#include "host/page_host.h"

int main(int argc, char** argv) {
  HostOptions options;
  if (!ParseHostOptions(argc, argv, &options)) return 2;
  std::ios::sync_with_stdio(false);
  int status = 0;
  {
    PageHost host(std::make_unique<DirectControlClient>(), std::cout, std::cerr, options.pretty);
    if (!host.Start(1280, 720)) return 1;
    status = host.Run(std::cin);
  }
  std::cout.flush();
  return status;
}
