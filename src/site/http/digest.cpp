/*
 * Hashes in a single libcrypto call, then spells each digest byte as two hex digits, high half
 * first.
 */
#include "site/http/digest.hpp"

#include <openssl/evp.h>

#include <stdexcept>

namespace quembra::site {

std::string sha1_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr) != 1)
    throw std::runtime_error("SHA-1 is not available from libcrypto");
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // The call sets size to 20 for SHA-1, giving 40 digits; the rest of the buffer stays unread.
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0f];
  }
  return out;
}

}  // namespace quembra::site
