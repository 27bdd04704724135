#pragma once
// Server pop-ups carried by answer records: opening one, and whether it blocks the app
// (it has an "exit" button, which switches the view manager off).
#include <nlohmann/json.hpp>
#include <string>

#include "net/DataBase.h"

namespace ZarnGame {

class DataBaseUtil {
 public:
  // Opens the pop-up; true when it has an exit button.
  static bool PopUpContent(const nlohmann::json& popUpData);
  // The same for a JSON text read as a DataBase; false when it carries no pop-up.
  static bool PopUpContent(const std::string& text);
  static bool PopUpContent(const char* text) { return PopUpContent(std::string(text ? text : "")); }
  // Whether the record's pop-up has an exit button; opens nothing.
  static bool ContainsExit(const DataBase& dataBase);
  // Opens the pop-up view with the record; an exit button switches the view manager off.
  static bool IsExit(const nlohmann::json& popUpData);
  // An entry's "show" (a boolean, a number, or "false" / "0"); missing or unreadable: shown.
  static bool IsShown(const nlohmann::json& entry);
  // Whether any shown entry of the record's "buttonList" has the type "exit".
  static bool HasExitButton(const nlohmann::json& popUpData);
};

}  // namespace ZarnGame
