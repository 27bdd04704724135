/*
 * Signs a request before it goes out, decides after a failed send whether to send again, and turns
 * an answer body into a record and a verdict. The hooks share the routine passed to them: its
 * request key travels scrambled in a header and later decrypts the answer, and its callback args
 * collect the results. The error hook returns true to go on and false to give up, while the after
 * hook returns true for a server error code. An unusable answer leaves the after hook as an
 * exception before Succeed or Fail is called.
 */
#include "net/CustomWebRequest.h"

#include <stdexcept>

#include "account/ClientStoredServerData.h"
#include "app/Global.h"
#include "app/Notices.h"
#include "net/DataBaseUtil.h"
#include "net/HttpManager.h"
#include "net/ReadConfigurationTable.h"
#include "net/UserData.h"
#include "crypto/Encrypt.h"
#include "crypto/Envelope.h"
#include "crypto/MD5Encrypt.h"
#include "crypto/StringExtend.h"
#include "support/ExtendUtil.h"
#include "support/JsonText.h"
#include "support/Log.h"
#include "support/Paths.h"
#include "support/RetryBackoff.h"
#include "support/StringExtends.h"
#include "support/Utf16.h"

using ZarnGame::Data::ClientStoredServerData;

namespace {

// An answer the engine cannot use: the routine logs it and ends the request as BadAnswer.
struct BadAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// White space removed at both ends, Unicode spaces included.
std::string TrimBoth(const std::string& text) {
  // Steps by the length of each decoded code point, so a cut never lands inside a multi-byte
  // character.
  size_t begin = 0;
  while (begin < text.size()) {
    auto cp = ZarnGame::Utf16::Decode(text, begin);
    if (!ZarnGame::StringExtends::IsWhiteSpace(cp.value)) break;
    begin += cp.length;
  }
  // `end` moves only past a character that is not a space, so inner spaces stay and trailing ones
  // drop: " a b " gives begin 1 and end 4, hence "a b". Text of spaces alone leaves both equal and
  // gives "".
  size_t end = begin, pos = begin;
  while (pos < text.size()) {
    auto cp = ZarnGame::Utf16::Decode(text, pos);
    pos += cp.length;
    if (!ZarnGame::StringExtends::IsWhiteSpace(cp.value)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

platform::Task<platform::net::HttpRequest> CustomWebRequest::SendWebRequestBeforeSetData(
    ZarnGame::HttpRoutine& httpRoutine, platform::net::HttpRequest data, bool needHead) {
  // Set whatever needHead says. It must be the key SendWebRequestAfter decrypts with, so both take
  // it from the routine.
  data.SetHeader("key", ZarnGame::Encryption::Envelope::ScrambleKey(httpRoutine.RequestKey()));
  const std::string userId = ClientStoredServerData::UserID();
  // A token shorter than 8 characters throws: the request cannot be signed and is not sent.
  if (!userId.empty())
    data.SetHeader("authorization", ZarnGame::Encryption::MD5Encrypt::Md5(userId, ClientStoredServerData::TokenID()));
  co_return data;
}

platform::Task<bool> CustomWebRequest::SendWebRequestError(ZarnGame::HttpRoutine& httpRoutine,
                                                           platform::net::HttpResponse data, bool needHead) {
  // Set before the branches below, from this routine's own count, so concurrent requests do not
  // change each other's waits.
  httpRoutine.m_RetryInterval = ZarnGame::RetryBackoffSeconds(httpRoutine.m_CurrRetry);
  if (data.untrustedCertificate) {
    // The same certificate comes again on every send: given up at once.
    ZarnGame::Log::W("CustomWebRequest: {0}", data.error);
    // A caller with a retry callback hears of the failure through that instead of a pop-up.
    if (!httpRoutine.m_Retry_CallBack) ShowUntrustedPopUp();
    co_return false;
  }
  // The count starts at 0, so 2 is the third send. A request with a retry callback passes this
  // point and is not stopped here.
  if (httpRoutine.m_CurrRetry == 2 && !httpRoutine.m_Retry_CallBack) {
    ShowNetworkPopUp();
    co_return false;
  }
  co_return true;
}

platform::Task<bool> CustomWebRequest::SendWebRequestAfter(ZarnGame::HttpRoutine& httpRoutine,
                                                           platform::net::HttpResponse data, bool needHead) {
  auto& args = httpRoutine.m_CallBackArgs;
  // Too short or not Base64 under the noise throws: the answer is unusable.
  const std::string hex = ZarnGame::Encryption::Encrypt::DecodeStr(data.body);
  // Two layers come off in order: DecodeStr yields hex text, then DES under the request key yields
  // the JSON.
  args.Value = ZarnGame::StringExtend::EncryptionData(hex, ZarnGame::EncryptionType::DES, httpRoutine.RequestKey());
  if (args.Value.empty()) throw BadAnswer("the answer does not decrypt under the request key");

  // Deeper than the shared bound is refused unread; real answers nest a handful of levels.
  auto envelope = ZarnGame::JsonText::ParseUnordered(args.Value);
  if (!envelope || !envelope->is_object()) throw BadAnswer("the answer is not a JSON object");
  ZarnGame::DataBaseAll<> all;
  ZarnGame::RecordReader reader(*envelope);
  all.code = reader.Raw("code");
  all.msg = reader.Raw("msg");
  all.status = reader.Raw("status");
  // Absent and null `data` both skip this block and leave the record empty, which is no bad
  // answer. A list or a text such as "" does throw.
  if (const nlohmann::json* d = reader.Member("data")) {
    if (!d->is_object()) throw BadAnswer("the answer's data is not an object");
    all.data = httpRoutine.ReadData(*d);
  }
  // Stored before the verdict, so an error answer still hands its record to the error callback.
  args.dataBase = all.data;

  args.HasDataError = S2CHaveError(all.code, all.msg, args.DataMsg, args.dataCode);
  // Runs for success and error codes alike, before either callback. The cast of an empty record
  // gives null and skips it.
  if (auto* record = dynamic_cast<ZarnGame::DataBase*>(args.dataBase.get()); record && record->HasPopUp())
    ZarnGame::DataBaseUtil::PopUpContent(record->popUpContent);
  // Moves the body away, so it has to stay after DecodeStr, which reads it.
  args.Data = std::move(data.body);

  if (args.HasDataError) {
    ZarnGame::Notices::ShowTip(args.DataMsg, 2.5f);
    httpRoutine.Fail(ZarnGame::HttpFailureType::ServerError);
  } else {
    httpRoutine.Succeed();
  }
  co_return args.HasDataError;
}

std::string CustomWebRequest::CheckUrl(const std::string& url) {
  ZarnGame::Log::E("CustomWebRequest: CheckUrl is not supported");
  return {};
}

bool CustomWebRequest::S2CHaveError(const nlohmann::json& code, const nlohmann::json& msg, std::string& DataMsg,
                                    std::string& dataCode) {
  // Clearing matters because the args are reused by the worker's next request. A message without a
  // code does not pass as success here.
  if (code.is_null() && msg.is_null()) {
    DataMsg.clear();
    dataCode.clear();
    return false;
  }
  // Compared as text, so the number 0 and the text "0" both succeed. Code 1102 with " expired "
  // gives "1102", "expired" and true.
  dataCode = ExtendUtil::ToSelfString(code);
  if (dataCode == "0") {
    DataMsg = "返回无误";
    return false;
  }
  DataMsg = TrimBoth(ExtendUtil::ToSelfString(msg));
  return true;
}

void CustomWebRequest::ShowUntrustedPopUp() {
  // Neither button has the type "exit", so opening this does not switch the views off.
  nlohmann::json popUp = {
      {"title", kUntrustedTitle},
      {"contentList", nlohmann::json::array({{{"type", "text"}, {"content", kUntrustedText}, {"show", true}}})},
      {"buttonList", nlohmann::json::array({{{"type", "url"}, {"content", ""}, {"show", false}},
                                            {{"type", "goto"}, {"content", "重试"}, {"show", true}}})},
      {"freezeTime", ""}};
  ZarnGame::DataBaseUtil::PopUpContent(popUp);
}

void CustomWebRequest::ShowNetworkPopUp() {
  auto table = ZarnGame::ReadConfigurationTable::ConfigurationTable2Json<ZarnGame::DataBase>(
      ZarnGame::Paths::Simulation_Pop, true);
  // Without a usable table nothing is shown, yet the request still gives up, as the error hook
  // does not look at the outcome.
  if (!table || !table->HasPopUp()) {
    ZarnGame::Log::E("CustomWebRequest: the table {0} has no pop-up", ZarnGame::Paths::Simulation_Pop);
    return;
  }
  nlohmann::json popUp = table->popUpContent;
  auto buttons = popUp.find("buttonList");
  // Indexing an empty list would add an entry, so a list that is missing, empty or starts with
  // something else is shown unchanged.
  if (buttons != popUp.end() && buttons->is_array() && !buttons->empty() && (*buttons)[0].is_object()) {
    // The button stays hidden until user data exists, the server has sent the member and its value
    // allows showing it.
    const auto& user = GlobalRecords::userData.sUserData;
    (*buttons)[0]["content"] = ClientStoredServerData::ShareUrl() + "###更多游戏";
    (*buttons)[0]["show"] = user && user->Has("cClientMoreGameUrlBtnShow") && user->ShowMoreGameBtn();
  }
  ZarnGame::DataBaseUtil::PopUpContent(popUp);
}
