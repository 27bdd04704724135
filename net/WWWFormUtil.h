#pragma once
// The form of an app-server call: one field "C" holding the encrypted JSON body.
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace ZarnGame {

class WWWFormUtil {
 public:
  // Encrypts postType under a fresh request key (which becomes Global::HttpDESKEY) and
  // notes which key sealed this form. needHead is not used.
  static platform::net::Form CustomData(const std::string& postType, bool needHead = false);
  // The request key a form of CustomData was sealed under; nothing for a form it did not
  // make. Kept for the most recent forms, so that a request uses the key of its own body
  // even when other bodies were sealed between the making of its form and its start.
  static std::optional<std::string> KeyOf(const platform::net::Form& form);
};

}  // namespace ZarnGame
