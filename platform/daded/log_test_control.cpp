// The exported test-control functions of the device log.
#include <cstdint>
#include <vector>

#include "platform/daded/DaDedTestControl.h"
#include "platform/daded/simulated_log.h"

extern "C" {

// The block is copied, so the caller's buffer may go once the call returns. A null block passes an
// empty vector with sizeValue, and any exception stops at the C boundary.
void DaDedTestSetNextLogAnswer(const void* block, unsigned int size, unsigned int sizeValue) {
  try {
    const auto* bytes = static_cast<const std::uint8_t*>(block);
    std::vector<std::uint8_t> copy;
    if (bytes != nullptr) copy.assign(bytes, bytes + size);
    daded_standin::LogStore::Get().SetNextAnswer(std::move(copy), sizeValue);
  } catch (...) {
  }
}

}  // extern "C"
