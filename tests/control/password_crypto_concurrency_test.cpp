#include "base/password_crypto.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The module key is built on first use; hosts may first use it from several
// threads at once. Nothing else in this program touches it before.
TEST(PasswordCryptoConcurrency, FirstUseFromManyThreadsGivesOneKey) {
  constexpr int kThreads = 8;
  std::vector<std::string> forms(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&forms, i] { forms[i] = EncodeStoredPassword("admin123"); });
  for (auto& t : threads) t.join();
  for (const auto& form : forms) EXPECT_EQ(form, forms[0]);
  std::string plain;
  ASSERT_TRUE(DecodeStoredPassword(forms[0], &plain));
  EXPECT_EQ(plain, "admin123");
}
