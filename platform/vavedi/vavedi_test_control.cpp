// The exported test-control functions of the simulated VaVedi.
#include "platform/vavedi/VaVediTestControl.h"

#include <algorithm>
#include <cstring>

#include "platform/vavedi/play_library.h"

using vavedi_standin::PlayLibrary;

extern "C" {

void VaVediTestReset(void) { PlayLibrary::Get().Reset(); }

int VaVediTestIsInitialized(void) { return PlayLibrary::Get().initialized() ? 1 : 0; }

int VaVediTestGetInitFolder(char* buffer, unsigned int size) {
  try {
    const auto folder = PlayLibrary::Get().initFolder();
    if (!folder) return -1;
    if (buffer != nullptr && size > 0) {
      const std::size_t n = std::min<std::size_t>(folder->size(), size - 1);
      std::memcpy(buffer, folder->data(), n);
      buffer[n] = '\0';
    }
    return static_cast<int>(folder->size());
  } catch (...) {
    return -1;
  }
}

void VaVediTestFailNext(const char* function, int count) {
  try {
    if (function != nullptr && count > 0) PlayLibrary::Get().PlanFailure(function, count);
  } catch (...) {
  }
}

int VaVediTestCallCount(const char* function) { return PlayLibrary::Get().CallCount(function); }

int VaVediTestGetCall(const char* function, int index, VaVediTestCall* out) {
  try {
    return PlayLibrary::Get().FindCall(function, index, out) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

void VaVediTestClearCalls(void) { PlayLibrary::Get().ClearCalls(); }

int VaVediTestInstanceCount(void) { return PlayLibrary::Get().InstanceCount(); }

int VaVediTestInstanceKind(VaVediHandle instance) {
  const auto found = PlayLibrary::Get().Instance(instance);
  return found ? found->kind : 0;
}

int VaVediTestInstanceVolume(VaVediHandle instance, int* volume) {
  const auto found = PlayLibrary::Get().Instance(instance);
  if (!found) return 0;
  if (volume) *volume = found->volume;
  return 1;
}

}  // extern "C"
