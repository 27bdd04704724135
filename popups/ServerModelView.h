#pragma once
// 服务器与模型, opened from the settings screen: 本机 (the server the app starts itself) or
// an app-server address, and the OpenAI-compatible model the local server answers with.
// A new address is kept only after the configuration call to it succeeded; the choice
// takes effect at the next start.
#include <any>
#include <string>

#include "app/ConnectionChoice.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ServerModelView : public ViewBase {
 public:
  static constexpr const char* kSaved = "已保存，重启应用后生效";
  static constexpr const char* kChecking = "正在检查服务器…";
  static constexpr const char* kNotKept = "未保存：";  // followed by why
  static constexpr const char* kBadAddress = "地址无效：请填写以 http:// 或 https:// 开头的地址";
  static constexpr const char* kBadModelUrl = "模型地址无效：请填写以 http:// 或 https:// 开头的地址";
  static constexpr const char* kNoModelName = "请填写模型名称";

  void OnBack();
  void OnSave();
  // What the fields say; empty *error when they can be kept.
  ConnectionChoice FromFields(std::string* error) const;

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;

 private:
  void Keep(const ConnectionChoice& choice);
  void SetStatus(const std::string& text);

  platform::ui::Toggle m_localToggle;
  platform::ui::InputField m_address, m_url, m_model, m_key;
  platform::ui::Button m_saveBtn;
  platform::ui::TextElement m_status;
  bool m_checking = false;
};

}  // namespace ZarnGame::UI
