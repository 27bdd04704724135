#pragma once
// The one error the cipher functions throw. Messages say what went wrong with the
// input; they never carry key material or plain text.
#include <stdexcept>
#include <string>

namespace ZarnGame::Encryption {

class CryptoError : public std::runtime_error {
 public:
  explicit CryptoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ZarnGame::Encryption
