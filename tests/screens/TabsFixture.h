#pragma once
// The tab screens against the reference sandbox in this process: the chat engine's
// fixture (engine on a virtual clock, the real HTTP client behind a recorder, the
// sandbox on loopback) with the view system set up as start-up sets it up, on the shipped
// templates.
#include <nlohmann/json.hpp>
#include <string>

#include "tests/chat/ChatFixture.h"

namespace tabs_test {

class TabsFixture : public chat_test::ChatFixture {
 protected:
  static constexpr const char* kModeration = "audit/v2/syncText";
  static constexpr const char* kPreAnswer = "v1/REQ";
  static constexpr const char* kAnswer = "v1/VEQ";

  void SetUp() override;
  void TearDown() override;

  // The sandbox with this configuration patch; signed in past the guide, the catalogues
  // loaded, the tab shell open over the main chat.
  void Start(const nlohmann::json& patch = {});
  // Runs until the view at path is open (its show animation done).
  bool RunUntilShown(const std::string& path, double maxSeconds = 5);
  bool TipShowing(const std::string& text) const;
  // The answer records the sandbox sent, as they came.
  void RecordAnswers();
  nlohmann::ordered_json BodySent(const std::string& path, size_t index) const;
  static nlohmann::ordered_json Context(std::initializer_list<std::pair<const char*, std::string>> entries);

  std::vector<nlohmann::ordered_json> answers;
};

}  // namespace tabs_test
