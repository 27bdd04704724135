#pragma once
// Helpers shared by the sandbox tests: app-like request bodies and answer texts.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

#include "support/Settings.h"
#include "tests/server/SandboxHarness.h"

namespace sandbox_test {

// The answer as the app shows it: backslash + n pairs become line breaks.
inline std::string Shown(const std::string& answer) {
  std::string out;
  for (size_t i = 0; i < answer.size(); ++i) {
    if (answer[i] == '\\' && i + 1 < answer.size() && answer[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += answer[i];
    }
  }
  return out;
}

inline std::chrono::system_clock::time_point LocalTime(int year, int month, int day, int hour, int minute, int second) {
  tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&t));
}

struct Slot {
  std::string chatId, skey, chatUser;
  nlohmann::json data;
};

inline Slot PreAnswer(Harness& h, const Account& a, const std::string& chatId, const std::string& position = "chat",
                      const std::string& modelId = "", int tokenLimit = 0) {
  nlohmann::json body = {{"verifyinfo", Harness::VerifyInfo(a)}, {"role_id", ""}, {"chatId", chatId},
                         {"qa_postion", position}, {"id", modelId}};
  if (tokenLimit > 0) body["token_limit"] = std::to_string(tokenLimit);
  const ApiReply r = h.Call("REQ", body, a);
  EXPECT_EQ(r.Code(), 0) << r.Msg();
  return Slot{r.Data().value("chatId", ""), r.Data().value("skey", ""), r.Data().value("chat_user", ""), r.Data()};
}

inline ApiReply Ask(Harness& h, const Account& a, const Slot& slot, const nlohmann::json& context) {
  return h.Call("VEQ",
                {{"verifyinfo", Harness::VerifyInfo(a)}, {"question", context}, {"chat_user", slot.chatUser},
                 {"chatId", slot.chatId}, {"skey", slot.skey}},
                a);
}

inline nlohmann::json Context(std::initializer_list<std::pair<const char*, std::string>> entries) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [role, text] : entries) list.push_back({{role, text}});
  return list;
}

}  // namespace sandbox_test
