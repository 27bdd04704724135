#pragma once
// The creation steps of the long-lived plain managers, one group per step of the start-up
// (startup/AppRoot.cpp runs them in its order). A test of a lower layer runs the groups of
// the layers it links, in the same order, instead of having managers spring up on first use.
// Header only: a group that is never called needs none of its layer's code.
#include "account/DeviceIDHelper.h"
#include "app/DataManager.h"
#include "app/MessageManager.h"
#include "chat/ChatMainRightViewMgr.h"
#include "chat/GridDataSourceMgr.h"
#include "chat/QuestionAllData.h"
#include "membership/PayManager.h"
#include "membership/WXLogin.h"
#include "net/PayConfirm.h"
#include "popups/WebViewHost.h"
#include "support/LoadManager.h"
#include "support/Singletons.h"
#include "ui/UILayer.h"
#include "ui/UIManager.h"

namespace ZarnGame::Managers {

// At launch: the message bus and the stored values.
inline void MakeApp() {
  Singletons::Make<Message::MessageManager>();
  Singletons::Make<DataManager>();
}
// Once the build configuration has set the load type.
inline void MakeLoader() { Singletons::Make<LoadManager>(); }
// The view system's two managers, before the views are set up.
inline void MakeViews() {
  Singletons::Make<UI::UILayerMgr>();
  Singletons::Make<UIManager>();
}
// The confirmation of a paid order (with the request engine).
inline void MakeNet() { Singletons::Make<PayConfirm>(); }
// The stored question pairs and the screens' data sources.
inline void MakeChat() {
  Singletons::Make<QuestionAllData>();
  Singletons::Make<GridDataSourceMgr>();
  Singletons::Make<ChatMainRightViewMgr>();
}
// Payment and WeChat sign-in (reads the project identifiers: after MakeLoader).
inline void MakeMembership() {
  Singletons::Make<PayManager>();
  Singletons::Make<WXLogin>();
}
// The in-app web page's host (the page itself is made when the first page opens).
inline void MakePages() { Singletons::Make<WebViewHost>(); }
// The device identifier query: once the native message receiver object exists.
inline void MakeDeviceId() { Singletons::Make<DeviceIDHelper>(); }

}  // namespace ZarnGame::Managers
