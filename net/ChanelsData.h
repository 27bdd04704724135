#pragma once
// The distribution channel: first the project identifiers' channel, replaced by the
// native channel at start-up.
#include <string>

namespace ZarnGame::Data {

class ChanelsData {
 public:
  // The current channel, read from the project identifiers on first use.
  static std::string& channel();
  static inline std::string channelFatherid = "-1";
  // Tests: read the project identifiers' channel again on next use.
  static void Reset();
};

}  // namespace ZarnGame::Data
