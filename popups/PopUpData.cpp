/*
 * Parses a pop-up's JSON record and prepares it for display. PopUpData::FromJson reads the title,
 * the freeze time and the two lists, whose object entries ListOf turns into ServerData.
 * ContentData builds hyperlink and button entries from those lists when first asked and keeps
 * them, so later calls get the same objects. HyperLinkMgr cuts link text into address and label,
 * or into lines.
 */
#include "popups/PopUpData.h"

#include "net/DataBaseUtil.h"
#include "popups/ButtonsData.h"
#include "support/ExtendUtil.h"
#include "support/Log.h"
#include "support/TimeUtil.h"

namespace ZarnGame::PopUp {

namespace {

std::vector<ServerData> ListOf(const nlohmann::json& record, const char* name) {
  std::vector<ServerData> out;
  auto it = record.find(name);
  if (it == record.end() || !it->is_array()) return out;
  for (const auto& entry : *it)
    if (entry.is_object()) out.push_back(ServerData::FromJson(entry));
  return out;
}

// Empty parts are kept, so an empty text gives one empty part. "A###B" is cut at 1, goes on from 4
// and gives "A" and "B". The separator must not be empty, or begin would never move on.
std::vector<std::string> SplitAll(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  size_t begin = 0;
  for (size_t at; (at = text.find(separator, begin)) != std::string::npos; begin = at + separator.size())
    parts.push_back(text.substr(begin, at - begin));
  parts.push_back(text.substr(begin));
  return parts;
}

bool HasHttp(const std::string& text) { return text.find("http") != std::string::npos; }

}  // namespace

ServerData ServerData::FromJson(const nlohmann::json& entry) {
  ServerData d;
  d.type = ExtendUtil::ToSelfString(entry, "type");
  d.content = ExtendUtil::ToSelfString(entry, "content");
  d.show = ZarnGame::DataBaseUtil::IsShown(entry);
  return d;
}

std::optional<HyperLinkMgr::Parts> HyperLinkMgr::SplitHyperLink(const std::string& content) {
  auto parts = SplitAll(content, hyperSplitStr);
  if (parts.size() < 2) return std::nullopt;
  Parts out;
  // "A###httpB" gives the label "A" and the url "httpB", as does the reverse order. An empty part
  // counts as a label, so a trailing separator empties a label set before it.
  for (const std::string& part : parts) (HasHttp(part) ? out.url : out.label) = part;
  return out;
}

std::vector<HyperLinkData> HyperLinkMgr::Expand(const std::vector<HyperLinkData>& entries) {
  std::vector<HyperLinkData> out;
  for (const HyperLinkData& entry : entries) {
    if (entry.linkType != LinkType::HyperLink || !HasHttp(entry.msgTex)) {
      out.push_back(entry);
      continue;
    }
    for (std::string line : SplitAll(entry.msgTex, "\n")) {
      // Drops the carriage return of a "\r\n" line end: "Hi\r\nhttpA" gives the text "Hi" and the
      // link "httpA". A blank line stays as an empty text entry.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back({HasHttp(line) ? LinkType::HyperLink : LinkType::Text, line, {}});
    }
  }
  return out;
}

ContentData::ContentData() = default;
ContentData::~ContentData() = default;

const std::vector<HyperLinkData>& ContentData::GetHyperLinkData(const std::vector<ServerData>& contentList) {
  if (content) return *content;
  // Set before the loop, so an empty list is remembered too. Later calls return this result
  // whatever contentList they pass.
  content.emplace();
  for (const ServerData& entry : contentList) {
    HyperLinkData d;
    d.msgTex = entry.content;
    if (entry.type == PopUpConstDataType::HyperLinkUrl) d.linkType = LinkType::HyperLink;
    else if (entry.type == PopUpConstDataType::Image) d.linkType = LinkType::Image;
    else if (entry.type != PopUpConstDataType::Text)
      Log::E("pop-up: the content type \"{0}\" is unknown; shown as text", entry.type);
    content->push_back(std::move(d));
  }
  return *content;
}

std::vector<std::shared_ptr<ButtonsData>>& ContentData::GetButtonsData(const std::vector<ServerData>& buttonList) {
  if (buttonsDatas) return *buttonsDatas;
  buttonsDatas.emplace();
  for (const ServerData& entry : buttonList) buttonsDatas->push_back(std::make_shared<ButtonsData>(entry));
  return *buttonsDatas;
}

// May be the call that builds the kept buttons; once they exist, buttonList is ignored.
bool ContentData::HasExitButton(const std::vector<ServerData>& buttonList) {
  // A hidden exit button is no way out, as the request engine's own check has it.
  for (const auto& button : GetButtonsData(buttonList))
    if (button->show && button->type == PopUpConstDataType::ExitBtn) return true;
  return false;
}

PopUpData PopUpData::FromJson(const nlohmann::json& record) {
  PopUpData d;
  // Such a record gives an empty pop-up, with contentData still created by its initializer.
  if (!record.is_object()) return d;
  d.title = ExtendUtil::ToSelfString(record, "title");
  d.contentList = ListOf(record, "contentList");
  d.buttonList = ListOf(record, "buttonList");
  d.freezeTime = ExtendUtil::ToSelfString(record, PopUpConstDataType::FreezeTime);
  return d;
}

std::optional<std::string> FreezeTimeText(const std::string& freezeTime) {
  // Digits only, so "-5", "12.5" and " 12" give nothing before a conversion is tried.
  if (freezeTime.empty() || freezeTime.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  auto local = TimeUtil::TryStampToDateTime(freezeTime);
  if (!local) return std::nullopt;
  return local->ToString();
}

}  // namespace ZarnGame::PopUp
