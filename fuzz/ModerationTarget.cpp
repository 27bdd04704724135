// The moderation service's answer, as the app reads its verdict, and the app server's
// moderation ticket record.
#include <cstddef>
#include <cstdint>
#include <string>

#include "chat/XunFei.h"
#include "net/DataBase.h"
#include "net/ServerSheets.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string body(reinterpret_cast<const char*>(data), size);
  XunFei::VerdictOf(body);
  if (auto json = ZarnGame::JsonText::ParseUnordered(body)) {
    ZarnGame::ReadRecord<ModerationTicket>(*json);
    if (json->is_object() && json->contains("data")) ZarnGame::ReadRecord<ModerationTicket>((*json)["data"]);
  }
  return 0;
}
