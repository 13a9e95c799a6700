// A throw-away certificate for the fixture's HTTPS mode, which clients must refuse.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace quembra::site_fixture {

struct SelfSigned {
  std::unique_ptr<X509, void (*)(X509*)> certificate{nullptr, X509_free};
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};
};

// An EC P-256 key and a one-day certificate for CN 127.0.0.1, signed by itself.
SelfSigned make_self_signed();

}  // namespace quembra::site_fixture
