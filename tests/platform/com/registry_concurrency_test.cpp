/*
 * Four threads write distinct DWORD values under one shared key of the temporary registry at once,
 * then every value is read back. Each write reloads and saves the whole file, so a lost update
 * would show up as a missing or wrong value.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/com/registry.h"
#include "tests/platform/com/temp_registry.h"

namespace {

using RegistryConcurrencyTest = TempRegistryTest;

// Every change reloads and saves the whole file; without the lock around the
// two, concurrent writers would lose each other's values.
TEST_F(RegistryConcurrencyTest, ConcurrentWritersLoseNoValue) {
  constexpr int kThreads = 4;
  constexpr int kValuesEach = 20;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < kValuesEach; ++i) {
        // The value is t*100+i; for example, thread 2's eighth write is named t2_7 and holds 207,
        // so every name has its own number.
        const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
        const std::u16string wide(name.begin(), name.end());
        EXPECT_EQ(
            kycom::RegSetDword(HKEY_CLASSES_ROOT, u"Shared", wide, static_cast<DWORD>(t * 100 + i)),
            ERROR_SUCCESS);
      }
    });
  }
  for (std::thread& writer : writers) writer.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kValuesEach; ++i) {
      const std::string name = "t" + std::to_string(t) + "_" + std::to_string(i);
      DWORD value = 0;
      EXPECT_EQ(kycom::RegGetDword(HKEY_CLASSES_ROOT, u"Shared",
                                   std::u16string(name.begin(), name.end()), &value),
                ERROR_SUCCESS)
          << name;
      EXPECT_EQ(value, static_cast<DWORD>(t * 100 + i));
    }
  }
}

}  // namespace
