// The pop-up content builders: an answer's JSON (or a bare pop-up record) read as the
// pop-up the view shows: its entries as hyperlink entries, the "###" link notation of
// links and "url" buttons, the expansion of multi-line link entries, the buttons and the
// freeze line's time. What the builders promise is checked on every input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/DataBase.h"
#include "net/DataBaseUtil.h"
#include "popups/PopUpData.h"
#include "support/JsonText.h"

#include "fuzz/FuzzSupport.h"

namespace {

using namespace ZarnGame::PopUp;

bool HasHttp(const std::string& text) { return text.find("http") != std::string::npos; }

void CheckSplit(const std::string& content) {
  const auto parts = HyperLinkMgr::SplitHyperLink(content);
  if (content.find(HyperLinkMgr::hyperSplitStr) == std::string::npos) {
    if (parts) __builtin_trap();  // one part is no link
    return;
  }
  if (!parts) __builtin_trap();
  if (!parts->url.empty() && !HasHttp(parts->url)) __builtin_trap();
  if (HasHttp(parts->label)) __builtin_trap();
  if (parts->url.find(HyperLinkMgr::hyperSplitStr) != std::string::npos ||
      parts->label.find(HyperLinkMgr::hyperSplitStr) != std::string::npos)
    __builtin_trap();
  if (parts->url.size() + parts->label.size() > content.size()) __builtin_trap();
}

void Build(const nlohmann::json& record) {
  PopUpData popUp = PopUpData::FromJson(record);
  const auto& entries = popUp.contentData->GetHyperLinkData(popUp.contentList);
  if (entries.size() != popUp.contentList.size()) __builtin_trap();
  // Built once and kept: a second call returns the same list.
  if (&popUp.contentData->GetHyperLinkData(popUp.contentList) != &entries) __builtin_trap();
  for (const auto& entry : HyperLinkMgr::Expand(entries)) {
    if (entry.linkType == LinkType::HyperLink) CheckSplit(entry.msgTex);
  }
  for (const auto& button : popUp.buttonList)
    if (button.type == PopUpConstDataType::UrlBtn) CheckSplit(button.content);
  const auto& buttons = popUp.contentData->GetButtonsData(popUp.buttonList);
  if (buttons.size() != popUp.buttonList.size()) __builtin_trap();
  // The data layer's exit check (which opens nothing) and the view's agree.
  if (popUp.contentData->HasExitButton(popUp.buttonList) != ZarnGame::DataBaseUtil::HasExitButton(record))
    __builtin_trap();
  if (const auto time = FreezeTimeText(popUp.freezeTime); time && time->empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zarn_fuzz::ApplyDefaultSettingsOnce();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = ZarnGame::JsonText::ParseUnordered(text);
  if (!parsed) return 0;
  Build(*parsed);
  const auto record = ZarnGame::ReadRecord<ZarnGame::DataBase>(*parsed);
  if (record && record->HasPopUp()) Build(record->popUpContent);
  return 0;
}
