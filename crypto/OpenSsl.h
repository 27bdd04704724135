#pragma once
// Internal to crypto: the OpenSSL objects fetched once per process, and one
// whole-buffer cipher run. Nothing outside this folder includes it.
#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ZarnGame::Encryption::detail {

enum class CipherId { DesCbc, Aes128Ecb, Aes192Ecb, Aes256Ecb, Aes256Cbc };

// The fetched cipher; throws CryptoError when this OpenSSL lacks it (single DES needs
// the legacy provider module).
const EVP_CIPHER* Cipher(CipherId id);
const EVP_MD* Md5();
const EVP_MD* Sha1();

// The AES-ECB cipher for a raw key of 16, 24 or 32 bytes; nothing for other lengths.
bool AesEcbFor(size_t keyBytes, CipherId* id);

// Encrypts or decrypts the whole input with PKCS7 padding and appends the result to
// out. Key and IV must have the cipher's lengths. Throws CryptoError on any failure
// (bad padding, wrong length); out is then left as it was.
void Run(CipherId id, std::span<const uint8_t> key, std::span<const uint8_t> iv, bool encrypt,
         std::span<const uint8_t> input, std::string& out);

inline std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

}  // namespace ZarnGame::Encryption::detail
