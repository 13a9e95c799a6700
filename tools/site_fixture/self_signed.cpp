/*
 * Makes a new key pair and certificate in memory on each call and hands both back in owning
 * pointers, so a throw part way frees whatever was already made.
 */
#include "self_signed.hpp"

#include <openssl/x509v3.h>

#include <stdexcept>

namespace quembra::site_fixture {

SelfSigned make_self_signed() {
  SelfSigned out;
  out.key.reset(EVP_EC_gen("P-256"));
  out.certificate.reset(X509_new());
  if (!out.key || !out.certificate) throw std::runtime_error("site fixture: cannot make a key");
  X509* cert = out.certificate.get();
  // The version field counts from zero, so 2 means X.509 v3.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, out.key.get());
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  // Signing comes last because the signature covers the fields set above.
  if (X509_sign(cert, out.key.get(), EVP_sha256()) == 0) throw std::runtime_error("site fixture: cannot sign");
  return out;
}

}  // namespace quembra::site_fixture
