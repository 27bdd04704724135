#pragma once
// The loading screen: a bar that adds up the loading amounts announced on the message bus,
// out of 100; when full it closes itself and raises GameInit::LoadingSuccess.
#include "app/Events.h"
#include "app/MessageManager.h"
#include "platform/ui/Image.h"
#include "ui/ViewBase.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

struct LoadingConfig {
  static constexpr float loadingGetConfig = 30;
  static constexpr float loadingDownConfigImage = 70;
};

class LoadingView : public ViewBase {
 public:
  float loadingNum = 0;
  platform::ui::ImageElement m_loading_Image;

  void OnUpdate(const LoadingProgressed& progress);
  // loadingNum / 100 rounded to two decimals, halves away from zero.
  static float FillOf(float loadingNum);

 protected:
  void InitChild() override;
  void OnDestroy() override;

 private:
  Message::Subscription m_progressSubscription;
};

}  // namespace ZarnGame::UI
