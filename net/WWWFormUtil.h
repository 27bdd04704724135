#pragma once
// The form of an app-server call: one field "C" holding the encrypted JSON body.
#include <string>

#include "platform/net/HttpClient.h"

namespace ZarnGame {

class WWWFormUtil {
 public:
  // Encrypts postType under a fresh request key (which becomes Global::HttpDESKEY).
  // needHead is not used.
  static platform::net::Form CustomData(const std::string& postType, bool needHead = false);
};

}  // namespace ZarnGame
