#pragma once
// The small types of the ad layer: reward kinds, custom rule shapes, one rewarded play's
// parameters, banner kinds and positions, reward kinds of the reward view.
#include <any>
#include <functional>
#include <string>
#include <vector>

#include "net/ServerSheets.h"
#include "net/sEventType.h"

// After a granted reward of kind Common the common reward display runs; others skip it.
enum class VideoRewardCallBackType { Common = 0 };

// The number of arguments a custom play or clear rule takes.
enum class CustomParamsType { None = 0, T1 = 1, T2 = 2, T3 = 3 };

using RewardCallBack = std::function<void(const RewardVideoCheckBack*)>;
using TipCallBack = std::function<void(const std::string&)>;

// One rewarded play: the event it is reported and claimed under, the reward kind and the
// callback that receives the server's reward record (may be empty).
struct ADParams {
  sEventType eventType = sEventType::UIRewardVideo;
  VideoRewardCallBackType videoRewardCallBackType = VideoRewardCallBackType::Common;
  RewardCallBack callBack;
};

enum class BannerType { Long = 0, Mid = 1, LongOrMid = 2 };
enum class BannerPos { None = 0, Top = 1, Bottom = 2 };

enum class RewardType { None = 0, Red = 1, Diamond = 2, VideoRewardData = 3, FreeR_D = 4, SignRed = 5, First2000 = 6 };

// The objects a non-rewarded ad request hands to the custom play rule.
using ADObjects = std::vector<std::any>;
