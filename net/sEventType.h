#pragma once
// Ad and UI events; the member names are sent to the app server as event names.
#include <string>

enum class sEventType {
  OnRewardAdClick = 0,
  OnBannerAdClick = 1,
  OnBannerAdShow = 2,
  OnInterAdClick = 3,
  OnInterAdShow = 4,
  PopAd = 5,
  UIRewardVideo = 6,
};

// The member's name ("OnBannerAdShow"); the number as text for a value outside the list.
std::string sEventTypeName(sEventType type);
