// The settings reader: a settings file's text merged over the defaults and handed to the
// cipher set-up, which must refuse what it cannot use and change nothing then. After an
// accepted one the defaults are put back, so every input starts from the same state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "crypto/CryptoSettings.h"
#include "crypto/Encrypt.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto patch = ZarnGame::JsonText::ParseUnordered(text);
  if (!patch) return 0;
  nlohmann::json settings = zarn_fuzz::DefaultSettings();
  settings.merge_patch(*patch);
  std::string error;
  if (ZarnGame::Encryption::ApplyCryptoSettings(settings, &error)) {
    // Whatever was accepted must work: a round trip through the scrambler.
    const std::string sample = "a sample text long enough to scramble";
    if (ZarnGame::Encryption::Encrypt::DecodeStr(ZarnGame::Encryption::Encrypt::EncodeStr(sample, false)) != sample)
      __builtin_trap();
    zarn_fuzz::ApplyDefaultSettings();
  } else if (error.empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
