/*
 * Decides whether a server pop-up has a visible exit button, opens it, and announces the views off
 * when it has. Both PopUpContent forms end in IsExit, while ContainsExit runs the same button test
 * without opening anything.
 */
#include "net/DataBaseUtil.h"

#include "app/Notices.h"
#include "support/JsonText.h"
#include "support/Log.h"

namespace ZarnGame {

bool DataBaseUtil::IsShown(const nlohmann::json& entry) {
  auto show = entry.find("show");
  if (show == entry.end()) return true;
  if (show->is_boolean()) return show->get<bool>();
  // Fractional numbers do not match here and fall through to shown, even 0.0.
  if (show->is_number_integer()) return show->get<long long>() != 0;
  // The match is exact, so "False" and "" count as shown.
  if (show->is_string()) return show->get<std::string>() != "false" && show->get<std::string>() != "0";
  return true;
}

bool DataBaseUtil::HasExitButton(const nlohmann::json& popUpData) {
  if (!popUpData.is_object()) return false;
  auto list = popUpData.find("buttonList");
  if (list == popUpData.end() || !list->is_array()) return false;
  for (const auto& button : *list) {
    if (!button.is_object()) continue;
    // A hidden exit button blocks nothing: the pop-up would keep the app with no way out.
    if (!IsShown(button)) continue;
    auto type = button.find("type");
    if (type != button.end() && type->is_string() && type->get<std::string>() == "exit") return true;
  }
  return false;
}

bool DataBaseUtil::IsExit(const nlohmann::json& popUpData) {
  const bool hasExit = HasExitButton(popUpData);
  Notices::OpenPopUp(popUpData);
  if (hasExit) Notices::Announce(ViewsSwitched{false}, "switching the views off");
  return hasExit;
}

bool DataBaseUtil::PopUpContent(const nlohmann::json& popUpData) { return IsExit(popUpData); }

bool DataBaseUtil::PopUpContent(const std::string& text) {
  auto parsed = JsonText::ParseUnordered(text);
  if (!parsed) {
    Log::E("DataBaseUtil: the pop-up text is not JSON");
    return false;
  }
  // The pop-up must sit under the text's `popUpContent` member; a bare pop-up object opens
  // nothing.
  auto record = ReadRecord<DataBase>(*parsed);
  // False therefore means either that there was no pop-up or that one opened without a shown exit
  // button.
  return record->HasPopUp() && PopUpContent(record->popUpContent);
}

bool DataBaseUtil::ContainsExit(const DataBase& dataBase) {
  return dataBase.HasPopUp() && HasExitButton(dataBase.popUpContent);
}

}  // namespace ZarnGame
