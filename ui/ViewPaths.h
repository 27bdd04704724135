#pragma once
// The companion constant holders of the app's views: each PATH is the view's path.
#include <string>

namespace ZarnGame::UI {

struct BaseViewExtend { static inline const std::string PATH = "UI/BASE_UI/BaseView"; };
struct LoadingViewExtend { static inline const std::string PATH = "UI/BASE_UI/LoadingView"; };
struct ChatAIMainViewExtend { static inline const std::string PATH = "UI/MIDDLE_UI/ChatAIMainView"; };
struct ChatAIMainMidViewExtend { static inline const std::string PATH = "UI/MIDDLE_UI/ChatAIMainMidView"; };
struct ChatAISecondViewExtend { static inline const std::string PATH = "UI/MIDDLE_UI/ChatAISecondView"; };
struct ChatAIMainRightViewExtend { static inline const std::string PATH = "UI/MIDDLE_UI/ChatAIMainRightView"; };
struct ChatAIThirdViewExtend { static inline const std::string PATH = "UI/MIDDLE_UI/ChatAIThirdView"; };
struct GuideViewExtend { static inline const std::string PATH = "UI/TOP_UI/GuideView"; };
struct ConversationListViewExtend { static inline const std::string PATH = "UI/TOP_UI/ConversationListView"; };
struct SettingViewExtend { static inline const std::string PATH = "UI/TOP_UI/SettingView"; };
struct UserSubsViewExtend { static inline const std::string PATH = "UI/TOP_UI_UP/UserSubsView"; };
struct VerUpdateViewExtend { static inline const std::string PATH = "UI/TOP_UI_UP/VerUpdateView"; };
struct WXLoginViewExtend { static inline const std::string PATH = "UI/TIP_UI/WXLoginView"; };
struct QuitViewExtend { static inline const std::string PATH = "UI/TIP_UI/QuitView"; };
struct AwaitViewExtend { static inline const std::string PATH = "UI/TIP_UI_UP/AwaitView"; };
struct PopUpViewExtend { static inline const std::string PATH = "UI/TIP_UI_UP/PopUpView"; };
struct PrivacyAgreementViewExtend { static inline const std::string PATH = "UI/TIP_UI_UP/PrivacyAgreementView"; };
struct RetryViewExtend { static inline const std::string PATH = "UI/TIP_UI_UP/RetryView"; };
struct ServerModelViewExtend { static inline const std::string PATH = "UI/TOP_UI_UP/ServerModelView"; };

}  // namespace ZarnGame::UI
