// The sealed resources: the ID record (DES under the local key over Base64 AES) read into
// the project identifiers, and a sealed table (hex DES under the table key). The first
// byte picks which; the rest is the file's text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "crypto/StringExtend.h"
#include "net/ProjectID.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  if (size == 0) return 0;
  const std::string_view sealed(reinterpret_cast<const char*>(data) + 1, size - 1);
  using ZarnGame::EncryptionType;
  using ZarnGame::StringExtend;
  const auto& settings = zarn_fuzz::DefaultSettings();
  std::string text;
  try {
    if (data[0] & 1) {
      text = StringExtend::EncryptionData(sealed, EncryptionType::DES, settings["table_des_key"].get<std::string>());
    } else {
      text = StringExtend::LoadEncryptionData(
          StringExtend::LoadEncryptionData(sealed, EncryptionType::DES, true, settings["local_des_key"].get<std::string>()),
          EncryptionType::AES, true);
    }
  } catch (const std::exception&) {
    return 0;  // a file that does not open is refused
  }
  const auto json = ZarnGame::JsonText::ParseUnordered(text);
  if (!json || !json->is_object()) return 0;
  ZarnGame::ProjectID id;
  id.Read(ZarnGame::RecordReader(*json));
  id.DebugUri();
  id.GetbannerInfo();
  return 0;
}
