#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <thread>

namespace {

bool sslStrings() {
  return ERR_reason_error_string(ERR_PACK(ERR_LIB_SSL, 0, SSL_R_NO_CIPHERS_AVAILABLE)) != nullptr;
}
bool cryptoStrings() {
  return ERR_reason_error_string(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_BAD_DECRYPT)) != nullptr;
}

// In a program just started (the death test runs it afresh): the set-up the HTTP library asked
// for as it was loaded is not made until a first TLS context, made here from two threads at once;
// then it is made whole, with the error strings that only the early call asked for.
TEST(TlsInitTest, SetUpWaitsForTheFirstContext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (sslStrings() || cryptoStrings()) std::_Exit(2);
        SSL_CTX* made[2] = {};
        std::thread a([&] { made[0] = SSL_CTX_new(TLS_client_method()); });
        std::thread b([&] { made[1] = SSL_CTX_new(TLS_client_method()); });
        a.join();
        b.join();
        if (!made[0] || !made[1]) std::_Exit(3);
        SSL_CTX_free(made[0]);
        SSL_CTX_free(made[1]);
        std::_Exit(sslStrings() && cryptoStrings() ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
