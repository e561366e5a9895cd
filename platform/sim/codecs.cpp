/*
 * Loads the codecs module once, through ModuleOnFirstUse and its KySimCodecs export. AcceptCodecs
 * checks the table the export returns, and SayNoCodecs reports a failure on standard error and in
 * the diagnostic log.
 */
#include "platform/sim/codecs.h"

#include <cstdio>

#include "platform/sys/diag_log.h"
#include "platform/sys/module_on_first_use.h"

namespace kysim {
namespace {

// Calls the export and refuses a null table or one whose version differs from this build's,
// because the table's classes must match the code that uses them.
const void* AcceptCodecs(void* entry, const std::string& path, std::string* error) {
  const Codecs* codecs = reinterpret_cast<const Codecs* (*)()>(entry)();
  if (!codecs) {
    *error = path + ": no codecs table";
    return nullptr;
  }
  if (codecs->version != kCodecsVersion) {
    *error = path + ": from another build (version " + std::to_string(codecs->version) + ", not " +
             std::to_string(kCodecsVersion) + ")";
    return nullptr;
  }
  return codecs;
}

void SayNoCodecs(const std::string& error) {
  std::fprintf(stderr, "kyvideo: no video can be written: %s\n", error.c_str());
  KY_LOG(kError, "video", "no video can be written: %s", error.c_str());
}

kyplat::ModuleOnFirstUse& Module() {
  // Library threads may outlive exit: never destroyed.
  static auto* module =
      new kyplat::ModuleOnFirstUse(reinterpret_cast<const void*>(&LoadCodecs), kCodecsModule,
                                   "KySimCodecs", AcceptCodecs, SayNoCodecs);
  return *module;
}

}  // namespace

const Codecs* LoadCodecs() { return static_cast<const Codecs*>(Module().Get()); }

std::string CodecsError() { return Module().Error(); }

void SetCodecsPath(const std::string& path) { Module().SetPath(path); }

}  // namespace kysim
