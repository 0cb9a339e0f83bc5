#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace platform {

enum class DigestKind { kSha1, kMd5 };

// A SHA-1 or MD5 over bytes given in pieces, from the platform's maintained implementation.
class Digest {
 public:
  explicit Digest(DigestKind kind);
  ~Digest();
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  void update(std::span<const std::byte> bytes);
  // Lowercase hex; the digest cannot be updated afterwards.
  std::string finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
