/*
 * Keeps the order number and the plan id in DataManager's string store and passes a prepared order
 * to the native bridge. UserSubsView saves the plan id before it asks for an order, and the trade
 * number before it calls WXPay.
 */
#include "membership/PayManager.h"

#include "app/DataManager.h"
#include "platform/native/NativeClassNames.h"
#include "platform/native/NativeLayer.h"
#include "support/Log.h"

std::string PayManager::WX_out_trade_no() const {
  return ZarnGame::DataManager::Inst()->GetStringValue(kOutTradeNoKey, "");
}
void PayManager::SetWX_out_trade_no(const std::string& value) {
  ZarnGame::DataManager::Inst()->SaveStringValue(kOutTradeNoKey, value);
}
std::string PayManager::Current_subscribe_id() const {
  return ZarnGame::DataManager::Inst()->GetStringValue(kSubscribeIdKey, "");
}
void PayManager::SetCurrent_subscribe_id(const std::string& value) {
  ZarnGame::DataManager::Inst()->SaveStringValue(kSubscribeIdKey, value);
}

// True means only that the bridge call raised no NativeError. Whether the user paid arrives later,
// through NativeMessageReceiver::ReceiveAuthorizeMsgPay.
bool PayManager::WXPay(const std::string& prepay_id, const std::string& sign, const std::string& timestamp,
                       const std::string& nonceStr) {
  try {
    platform::NativeLayer::Inst().CallStatic(platform::NativeClass::WXBridge, "WXPay",
                                             {prepay_id, sign, timestamp, nonceStr});
    return true;
  } catch (const platform::NativeError& e) {
    ZarnGame::Log::E("PayManager: WXPay failed: {0}", e.what());
    return false;
  }
}
