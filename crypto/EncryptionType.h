#pragma once

namespace ZarnGame {

// Which cipher a stored or shipped text is under (StringExtend).
enum class EncryptionType { AES = 0, DES = 1 };

}  // namespace ZarnGame
