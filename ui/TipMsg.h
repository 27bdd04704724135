/*
 * Holds display constants as static constexpr members, which need no separate definition and can
 * be used without an instance.
 */
#pragma once
// The tip texts of the app.
struct TipMsg {
  // Equals the initial fadeTime of TipMsgItem; the two are separate constants, so a change here
  // does not reach that one.
  static constexpr float ShowTime = 2.5f;
  static constexpr const char* LoginFalse = "登陆失败";
  static constexpr const char* Not_AD = "广告加载中，请稍后再试";
  static constexpr const char* Not_AD_Today = "今日激励视频观看次数已达上限";
  static constexpr const char* Today_AutoLogin = "登陆超时，已为您自动重新登陆";
  static constexpr const char* Not_Network = "请检查您的设备是否链接网络";
  static constexpr const char* shareNotReady = "分享还未准备好，请稍后再试";
  static constexpr const char* QuitMsg = "再点一次就能退出游戏";
  static constexpr const char* NetworkError = "网络异常,无法连接到服务器，请检查您的网络连接并稍后再试。";
  static constexpr const char* InputError = "输入错误，请重新输入";
  static constexpr const char* P_AMsg = "请同意隐私政策";
  static constexpr const char* User_SignIn = "今天可以签到了";
  static constexpr const char* ServerError = "Server_Error";
  static constexpr const char* BindWX_Success = "微信绑定成功";
  static constexpr const char* BindWX_TIP = "请您先认真阅读并勾选同意用户协议和隐私政策后继续";
  static constexpr const char* XunFei_Error = "您输入的内容包含敏感词汇，请检查后并重新输入";
  static constexpr const char* Guide1 = "我是您的AI助手。";
  static constexpr const char* Guide2 = "你可以向我提出任何你想问的问题。";
  static constexpr const char* Guide3 = "我们将从多个场景来解决您的问题。";
  static constexpr const char* PayCancel = "您已取消此次微信订单支付。";
  static constexpr const char* PayDef = "微信支付失败，请您排查问题后重试。";
  static constexpr const char* TimeEnd =
      "您的订阅已经到期，感谢您的使用，如想继续使用我们的产品请点击下方订阅按钮，前往订阅界面发起订阅。";
  static constexpr const char* NOT_VIP = "您暂时还不是会员";
  static constexpr const char* IsAnswer = "正在回答问题，稍后再试";
  static constexpr const char* COPY = "已成功复制到剪切板";
  static constexpr const char* ClickSlow = "请勿连续发起订阅";
  static constexpr const char* WaitAnswer = "请等待问题返回后再进行其他操作";
  // The limit of 200 is written into the sentence, so a check on question length has to be changed
  // together with it.
  static constexpr const char* Tip200 = "为了更快获取答案，请将问题字数控制在200以内";
  static constexpr const char* OutTimeErrorTip = "请勿点击过快";
  // A pattern with numbered places to fill before display: {0} is who, {1} when and {2} what was
  // activated, so the argument order matters.
  static constexpr const char* subsUserTip = "{0} 于{1}开通{2}";
};
