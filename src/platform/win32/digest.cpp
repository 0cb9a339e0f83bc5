/*
 * Computes SHA-1 or MD5 digests through the Windows BCrypt interface and gives them as lowercase
 * hex. Both algorithm providers are opened together on first use and kept for the process. Each
 * Digest owns one hash object, which the constructor creates, update feeds and finishHex ends.
 */
#include "platform/digest.h"

#include <windows.h>
// bcrypt.h needs windows.h first.
#include <bcrypt.h>

#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// Opened once for the process; Windows lets every thread make its hashes from it.
BCRYPT_ALG_HANDLE Algorithm(DigestKind kind) {
  static const auto open = [](const wchar_t* name) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0) < 0) {
      throw std::runtime_error("BCrypt cannot open a hash algorithm");
    }
    return algorithm;
  };
  // These function-local statics open both providers on the first call, once even when first calls
  // race. A failure throws from that call.
  static const BCRYPT_ALG_HANDLE sha1 = open(BCRYPT_SHA1_ALGORITHM);
  static const BCRYPT_ALG_HANDLE md5 = open(BCRYPT_MD5_ALGORITHM);
  return kind == DigestKind::kSha1 ? sha1 : md5;
}

}  // namespace

struct Digest::State {
  State() = default;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The digest's size in bytes, read from the algorithm, which sizes the buffer that finishHex
  // fills.
  ULONG length = 0;
};

Digest::Digest(DigestKind kind) : state_(std::make_unique<State>()) {
  const BCRYPT_ALG_HANDLE algorithm = Algorithm(kind);
  ULONG written = 0;
  if (BCryptGetProperty(algorithm, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&state_->length),
                        sizeof(state_->length), &written, 0) < 0 ||
      BCryptCreateHash(algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0) < 0) {
    throw std::runtime_error("BCrypt cannot start a hash");
  }
}

Digest::~Digest() = default;

void Digest::update(std::span<const std::byte> bytes) {
  // BCryptHashData takes at most 4 GB a call; the callers' pieces are far smaller.
  auto* data = reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data()));
  BCryptHashData(state_->hash, data, static_cast<ULONG>(bytes.size()), 0);
}

std::string Digest::finishHex() {
  std::vector<UCHAR> value(state_->length);
  BCryptFinishHash(state_->hash, value.data(), state_->length, 0);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const UCHAR byte : value) {
    // The high nibble comes first, so a byte 0x3A becomes "3a" and the result is twice the
    // digest's length.
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0xF];
  }
  return hex;
}

}  // namespace platform
