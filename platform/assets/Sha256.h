#pragma once
// Incremental SHA-256 over the platform crypto library's digest interface.
#include <memory>
#include <string>
#include <string_view>

class Sha256 {
 public:
  // std::runtime_error when the crypto library cannot set up a digest.
  Sha256();
  Sha256(Sha256&&) noexcept = default;
  Sha256& operator=(Sha256&&) noexcept = default;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view data) { Update(data.data(), data.size()); }
  // Lower-case hex of everything updated since construction or the last Reset; resets.
  std::string FinishHex();
  void Reset();

  // The lower-case hex digest of one buffer.
  static std::string Hex(std::string_view data);
  // The digest of a whole file; std::runtime_error naming the file when it cannot be read.
  static std::string HexOfFile(const std::string& path);

 private:
  struct ContextFree {
    void operator()(void* context) const;
  };
  std::unique_ptr<void, ContextFree> context_;
};
