// The exported test-control functions of the parameter store.
#include "platform/daded/DaDedTestControl.h"

#include "platform/daded/param_store.h"

using daded_standin::ParamSource;
using daded_standin::ParamStore;

extern "C" {

// No exception may leave these C entry points: each one is caught here, so a failing store call
// does nothing and the caller sees no error.
void DaDedTestFailParam(int type, int count) {
  try {
    ParamStore::Get().FailType(type, count);
  } catch (...) {
  }
}

void DaDedTestSetParamAnswer(const void* bytes, unsigned int length, int itemCount) {
  try {
    ParamStore::Get().SetAnswer(bytes, length, itemCount);
  } catch (...) {
  }
}

// LastSet's bool becomes 1 or 0; a thrown exception also answers 0, the same as a refusal.
int DaDedTestLastParamSet(int type, DaDedTestParamRecords* info, void* block,
                          unsigned int blockCapacity, void* items, unsigned int itemsCapacity) {
  try {
    return ParamStore::Get().LastSet(type, info, block, blockCapacity, items, itemsCapacity) ? 1
                                                                                             : 0;
  } catch (...) {
    return 0;
  }
}

int DaDedTestGetParamRecords(const char* profile, int type, int defaults,
                             DaDedTestParamRecords* info, void* block, unsigned int blockCapacity,
                             void* items, unsigned int itemsCapacity) {
  // A null profile answers 0 before the store is reached.
  if (profile == nullptr) return 0;
  try {
    // Any nonzero defaults selects the defaults, so 2 reads them like 1; 0 reads the current
    // values.
    const ParamSource source = defaults ? ParamSource::kDefaults : ParamSource::kCurrent;
    return ParamStore::Get().Read(profile, type, source, info, block, blockCapacity, items,
                                  itemsCapacity)
               ? 1
               : 0;
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
