// The catalogues of the server's configuration: the preset questions (cards and experts)
// and the creation templates, read from the configuration record and put in their order.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "chat/SortExtension.h"
#include "net/DataBase.h"
#include "net/ServerSheets.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const auto json = ZarnGame::JsonText::ParseUnordered(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!json) return 0;
  auto config = ZarnGame::ReadRecord<GameConfigSheet>(*json);
  if (!config) return 0;
  SortExtension::SortList(config->cPreQuestionConfig);
  SortExtension::SortList(config->cCreaterConfig);
  return 0;
}
