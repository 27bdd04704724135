#pragma once
// The app's request hooks: the "key" header (the request's own key) and "authorization"
// before the first send, the growing wait and the network pop-up after transport
// failures, and the decoding of the answer envelope under the request's key with the
// server's error convention and pop-ups.
#include <nlohmann/json.hpp>
#include <string>

#include "net/IWebRequest.h"

class CustomWebRequest : public ZarnGame::IWebRequest {
 public:
  platform::Task<platform::net::HttpRequest> SendWebRequestBeforeSetData(ZarnGame::HttpRoutine& httpRoutine,
                                                                         platform::net::HttpRequest data,
                                                                         bool needHead) override;
  platform::Task<bool> SendWebRequestError(ZarnGame::HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                           bool needHead) override;
  platform::Task<bool> SendWebRequestAfter(ZarnGame::HttpRoutine& httpRoutine, platform::net::HttpResponse data,
                                           bool needHead) override;
  // Not supported: logs an error and gives "".
  std::string CheckUrl(const std::string& url) override;

  // The server's verdict: no code and no message is success; code "0" is success with
  // "返回无误"; anything else is an error with the message trimmed at both ends.
  static bool S2CHaveError(const nlohmann::json& code, const nlohmann::json& msg, std::string& DataMsg,
                           std::string& dataCode);
  // The local pop-up of table "Simulation_Pop", its first button pointing at the share page.
  static void ShowNetworkPopUp();
  // The server's certificate is not trusted: told as that, never as the user's network.
  static constexpr const char* kUntrustedTitle = "服务器证书不受信任";
  static constexpr const char* kUntrustedText =
      "服务器的证书不受信任，为保护您的数据已停止连接。这不是您的网络问题，请联系服务提供方。";
  static void ShowUntrustedPopUp();
};
