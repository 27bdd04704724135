#pragma once
// The body recipes of the app-server calls, each returning the finished JSON text, and
// the encryption of a body into the form value. Recipes throw JsonFormatError only when
// a ready JSON value they were given (the question) is not JSON.
#include <string>

class SerParaAppend {
 public:
  // The parameters of the pre-answer call.
  struct PreAnswerData {
    std::string role_id;
    std::string question_model_id;
    std::string chat_id;
    std::string question_postion;
    int token_limit = 0;
  };

  // The request key: the first 8 hex digits of MD5 of the stored user id ("" before
  // registration). Made anew for every body.
  static std::string CreateRKey();
  // The form value of a body: DES under a fresh request key, scrambled. The key becomes
  // Global::HttpDESKEY, which the request's header and answer use.
  static std::string SerParaEncrypt(const std::string& message);

  static std::string GetConfig();
  static std::string GetVisitorLogin();
  static std::string GetVisitorLoginWithData();
  static std::string GetWXLogin();
  static std::string GetUserWXInfo();
  static std::string CustomDefaulVeryInfo();
  static std::string GetSubsHistroy();
  static std::string Subscribe();
  static std::string QuerySubscribe();
  static std::string SubscribeClose();
  // question: the JSON array text of the conversation context.
  static std::string AskQuestion(const std::string& question, const std::string& chat_user, const std::string& chat_id,
                                 const std::string& sKey);
  static std::string GetPreAnswerData(const PreAnswerData& preAnswerData, bool isOnTokenLimit);
  // adSource is not used; VideoID is left out when add_ADSource is true.
  static std::string UserEvent(const std::string& eventType, const std::string& adSource, bool add_ADSource);
  static std::string GetADFirst();
  // skey: the play's key, or the stored reward key when empty.
  static std::string GetADClick_OnReward(const std::string& skey);
  static std::string ShowAD(const std::string& eventType);
  static std::string CloseAD();
  static std::string GetADFail();
};
