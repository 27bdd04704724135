// The answer path of the app: the scrambled, DES-sealed body of an answer, its envelope
// (read with the depth bound, as the request engine does) and the lenient record readers
// over its "data". The first byte picks where the input enters: the sealed body, or the
// JSON text itself (so the readers are reached without valid ciphertext).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "net/DataBase.h"
#include "net/ServerSheets.h"
#include "crypto/Envelope.h"
#include "crypto/CryptoSettings.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

namespace {

constexpr std::string_view kKey = "d41d8cd9";

void ReadAll(const nlohmann::json& data) {
  using namespace ZarnGame;
  ReadRecord<GameConfigSheet>(data);
  ReadRecord<UserInfoSheet>(data);
  ReadRecord<ChatPreAnswerData>(data);
  ReadRecord<AnswerData>(data);
  ReadRecord<RewardVideoFirst>(data);
  ReadRecord<RewardVideoCheckBack>(data);
  ReadRecord<SubscribeConfig>(data);
  ReadRecord<SubsDataSer>(data);
  ReadRecord<QuerySubscribe>(data);
  ReadRecord<SubsUserInfo>(data);
  ReadRecord<SMRZData>(data);
  ReadRecord<SaveData>(data);
}

void Envelope(std::string_view text) {
  const auto envelope = ZarnGame::JsonText::ParseUnordered(text);
  if (!envelope) return;
  ReadAll(*envelope);
  if (envelope->is_object() && envelope->contains("data")) ReadAll((*envelope)["data"]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    Envelope(input);
    return 0;
  }
  std::string opened;
  try {
    opened = ZarnGame::Encryption::Envelope::OpenBody(input, kKey);
  } catch (const std::exception&) {
    return 0;  // a body that does not open is refused, as it should be
  }
  Envelope(opened);
  return 0;
}
