#pragma once
// One expert of the expert chat catalogue, made from a preset question of the server
// configuration.
#include <nlohmann/json.hpp>
#include <string>

class ProItemData {
 public:
  int id = 0;
  std::string title;
  std::string icon;
  std::string description;
  std::string answer;  // escaped line breaks already turned into real ones
  std::string qa_postion;
  std::string question;
  nlohmann::json sort;  // boxed number
  int token_limit = 0;
  int chat_role_id = 0;
};
