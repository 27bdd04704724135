#pragma once
// The hand-off of a WeChat Pay order to the native WeChat bridge, and the two stored values
// of the order under way (read back from the store on every access, so the query and the
// close after a restart still name the right order).
#include <string>

#include "support/Singletons.h"

class PayManager : public ZarnGame::NormalSingleton<PayManager> {
 public:
  static constexpr const char* kOutTradeNoKey = "WX_out_trade_no";
  static constexpr const char* kSubscribeIdKey = "Current_subscribe_id";

  std::string WX_out_trade_no() const;
  void SetWX_out_trade_no(const std::string& value);
  std::string Current_subscribe_id() const;
  void SetCurrent_subscribe_id(const std::string& value);

  // "WXPay" on the bridge with the four texts in this order; false (logged) when the native
  // side refused the call.
  bool WXPay(const std::string& prepay_id, const std::string& sign, const std::string& timestamp,
             const std::string& nonceStr);

 private:
  friend class ZarnGame::NormalSingleton<PayManager>;
  PayManager() = default;
};
