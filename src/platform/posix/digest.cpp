/*
 * Computes SHA-1 or MD5 digests through OpenSSL's EVP interface: the constructor starts the
 * context, update feeds bytes, and finishHex ends it and spells the value as lowercase hex. State
 * owns the context and frees it when the Digest goes.
 */
#include "platform/digest.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace platform {

struct Digest::State {
  State() : context(EVP_MD_CTX_new()) {}
  ~State() { EVP_MD_CTX_free(context); }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  EVP_MD_CTX* context;
};

Digest::Digest(DigestKind kind) : state_(std::make_unique<State>()) {
  // Any kind other than kSha1 gets MD5.
  const EVP_MD* algorithm = kind == DigestKind::kSha1 ? EVP_sha1() : EVP_md5();
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, algorithm, nullptr) != 1) {
    throw std::runtime_error("libcrypto cannot start a digest");
  }
}

Digest::~Digest() = default;

void Digest::update(std::span<const std::byte> bytes) {
  EVP_DigestUpdate(state_->context, bytes.data(), bytes.size());
}

std::string Digest::finishHex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, value.data(), &length);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, so the byte 0x3A gives "3a".
    hex += kHex[value[i] >> 4];
    hex += kHex[value[i] & 0xF];
  }
  return hex;
}

}  // namespace platform
