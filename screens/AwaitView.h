#pragma once
// The full-screen cover while a creation question is answered; the template takes every
// touch. It has no close button: the creation result closes it.
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class AwaitView : public ViewBase {
 protected:
  void InitChild() override { SetCloseBtnListener(platform::ui::Button()); }
};

}  // namespace ZarnGame::UI
