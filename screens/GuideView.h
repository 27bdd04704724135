#pragma once
// The first-run guide over the tab shell: three steps with a text each and the icons of
// the first four preset questions; the last step fetches the membership plans, opens the
// plans view and marks the guide as done.
#include <array>
#include <string>

#include "platform/core/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class GuideView : public ViewBase {
 public:
  static inline const std::array<std::string, 3> msgs = {"我是您的AI助手", "你可以向我提出任何你想问的问题",
                                                         "我们将从多个场景来解决您的问题"};
  static inline const std::string GUIDE_KEY = "GUIDE_KEY_OVER";

  int num = 0;
  platform::ui::TextElement m_tipTex_Text;
  platform::ui::Node m_tipTex_RectTransform;
  platform::ui::Node m_Step1_RectTransform, m_Step2_RectTransform, m_Step3_RectTransform;
  platform::ui::Button m_step1Btn_Button, m_step2Btn_Button, m_continueBtn_Button;
  platform::ui::ImageElement m_Img1_Image, m_Img2_Image, m_Img3_Image, m_Img4_Image;

  void OnStep1();
  void OnStep2();
  void OnContinue();

 protected:
  void InitChild() override;
  // Every showing starts at the first step: the guide shows again after a fresh start.
  void Show(const std::any& data) override;

 private:
  void ShowStep(const platform::ui::Node& panel, int index);
  static platform::Task<> LoadIcons(platform::Handle<GuideView> self);
  static platform::Task<> Finish(platform::Handle<GuideView> self);
  bool _finishing = false;
};

}  // namespace ZarnGame::UI
