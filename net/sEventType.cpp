/*
 * Gives an event its member name through a switch with no default, so a number outside the enum
 * drops out of it and comes back as digits: 9 gives "9".
 */
#include "net/sEventType.h"

std::string sEventTypeName(sEventType type) {
  switch (type) {
    case sEventType::OnRewardAdClick:
      return "OnRewardAdClick";
    case sEventType::OnBannerAdClick:
      return "OnBannerAdClick";
    case sEventType::OnBannerAdShow:
      return "OnBannerAdShow";
    case sEventType::OnInterAdClick:
      return "OnInterAdClick";
    case sEventType::OnInterAdShow:
      return "OnInterAdShow";
    case sEventType::PopAd:
      return "PopAd";
    case sEventType::UIRewardVideo:
      return "UIRewardVideo";
  }
  return std::to_string(static_cast<int>(type));
}
