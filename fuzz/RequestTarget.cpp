// The sandbox's request decoding: query and form text, percent-decoding, the scrambled
// "key" header and the --fault option values.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "crypto/Envelope.h"
#include "server/Faults.h"
#include "server/WebText.h"

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto items = sandbox::WebText::Parse(text)) {
    for (const auto& item : *items) sandbox::WebText::Find(*items, item.name);
  }
  if (auto decoded = sandbox::WebText::Decode(text)) {
    // What decodes must encode back to text that decodes to the same.
    if (sandbox::WebText::Decode(sandbox::WebText::Encode(*decoded)) != *decoded) __builtin_trap();
  }
  sandbox::WebText::EscapeHtml(text);
  try {
    ZarnGame::Encryption::Envelope::UnscrambleKey(text);
  } catch (const std::exception&) {
  }
  sandbox::FaultPlan plan;
  std::string error;
  if (!plan.Add(text, &error) && error.empty()) __builtin_trap();
  return 0;
}
