#pragma once
// The description of one server pop-up as it travels in an answer's "popUpContent": a
// title, content entries (text, links, images), buttons with a fixed behaviour per type,
// and the end of a block. Read from the JSON record leniently: a missing or mistyped
// member reads as empty, an entry that is not an object is skipped.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ZarnGame::PopUp {

// The entry and button types the server may send.
struct PopUpConstDataType {
  static inline const std::string Text = "text";
  static inline const std::string HyperLinkUrl = "url";
  static inline const std::string Image = "image";
  static inline const std::string GameBtn = "goto";
  static inline const std::string ExitBtn = "exit";
  static inline const std::string UrlBtn = "url";
  static inline const std::string SubscribeBtn = "subscribe";
  static inline const std::string RewardBtn = "reward";
  static inline const std::string FreezeTime = "freezeTime";
};

// One content entry or button.
struct ServerData {
  std::string type;
  std::string content;
  bool show = true;
  // "show" as true/false, 0/1 or their texts; anything else keeps the default (true).
  static ServerData FromJson(const nlohmann::json& entry);
};

enum class LinkType { Text = 0, HyperLink = 1, Image = 2, FreezeTime = 3 };

// One entry of the hyperlink list.
struct HyperLinkData {
  LinkType linkType = LinkType::Text;
  std::string msgTex;
  std::string url;  // the address of a link, once split
  friend bool operator==(const HyperLinkData&, const HyperLinkData&) = default;
};

// The link notation shared by content links and "url" buttons: label and address joined
// by "###", in either order.
class HyperLinkMgr {
 public:
  static inline const std::string hyperSplitStr = "###";
  struct Parts {
    std::string url;
    std::string label;
  };
  // The part containing "http" is the address, any other the label (a later part
  // overwrites an earlier one of the same kind). Nothing with fewer than two parts.
  static std::optional<Parts> SplitHyperLink(const std::string& content);
  // Every "url" entry holding addresses split at its line breaks: lines with "http"
  // become links, the others text; all other entries are kept as they are.
  static std::vector<HyperLinkData> Expand(const std::vector<HyperLinkData>& entries);
};

class ButtonsData;

// What the view works from, built from the server lists on first use and then kept.
class ContentData {
 public:
  ContentData();
  ~ContentData();
  // The content entries as hyperlink entries; an unknown type is logged and shown as text.
  const std::vector<HyperLinkData>& GetHyperLinkData(const std::vector<ServerData>& contentList);
  std::vector<std::shared_ptr<ButtonsData>>& GetButtonsData(const std::vector<ServerData>& buttonList);
  bool HasExitButton(const std::vector<ServerData>& buttonList);

  std::optional<std::vector<HyperLinkData>> content;
  std::optional<std::vector<std::shared_ptr<ButtonsData>>> buttonsDatas;
};

struct PopUpData {
  std::string title;
  std::vector<ServerData> contentList;
  std::vector<ServerData> buttonList;
  std::string freezeTime;
  std::shared_ptr<ContentData> contentData = std::make_shared<ContentData>();

  static PopUpData FromJson(const nlohmann::json& record);
};

// The freeze line's time: the Unix stamp (whole seconds, as text) in local time,
// "2024/3/5 9:07:02"; nothing for a text that is not a whole number.
std::optional<std::string> FreezeTimeText(const std::string& freezeTime);

}  // namespace ZarnGame::PopUp
