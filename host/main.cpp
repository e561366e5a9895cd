// kyvideo-host: plays the web page's role. It creates the control by its
// ProgID through the COM layer, reads request lines and directives on
// standard input and prints replies and events, one JSON line each.
#include <csignal>
#include <iostream>

#include "host/com_control_client.h"
#include "host/host_options.h"
#include "host/page_host.h"
#include "platform/com/activation.h"
#include "platform/sys/diag_log.h"

int main(int argc, char** argv) {
  // A pipe whose reader left is a failed write, never the end of the process.
  std::signal(SIGPIPE, SIG_IGN);
  HostOptions options;
  if (!ParseHostOptions(argc, argv, &options)) return 2;
  const std::string module = ModuleBesideProgram("KyVideo.so");
  if (options.registerOnly) {
    if (FAILED(kycom::RegisterServerLibrary(module))) {
      std::cerr << "kyvideo-host: cannot register " << module << "\n";
      return 1;
    }
    return 0;
  }
  // What the control finds wrong (a login refused, a request it cannot
  // read, a folder it cannot write) is said here too, not only in its log.
  kyplat::TellStandardError("kyvideo-host");
  // The control beside the host, not one that another build registered.
  kycom::ServeControlsFrom(ProgramFolder(), "kyvideo-host");
  std::ios::sync_with_stdio(false);
  // Lines are read on a thread of their own: reading must not flush the
  // output that the main thread is writing.
  std::cin.tie(nullptr);
  int status = 0;
  {
    auto control = std::make_unique<ComControlClient>();
    std::string error;
    if (!control->Create(module, &error)) {
      std::cerr << "kyvideo-host: " << error << "\n";
      return 1;
    }
    PageHost host(std::move(control), std::cout, std::cerr, options.pretty);
    if (!host.Start(1280, 720)) return 1;
    status = host.Run(std::cin);
  }
  std::cout.flush();
  return status;
}
