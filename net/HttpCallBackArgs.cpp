#include "net/HttpCallBackArgs.h"

#include "app/Notices.h"

namespace ZarnGame {

void HttpCallBackArgs::Reset() {
  Value.clear();
  dataBase.reset();
  Data.clear();
  HasError = HasDataError = DataError = false;
  DataMsg.clear();
  dataCode.clear();
  Failure = HttpFailureType::None;
}

bool HttpCallBackArgs::IsIdentityRefused() const {
  // The app server's codes for a request without a session it takes.
  return Failure == HttpFailureType::ServerError &&
         (dataCode == "1101" || dataCode == "1102" || dataCode == "1103");
}

void HttpCallBackArgs::NoData() {
  DataError = true;
  Notices::ShowTipDebug("服务器返回 Data 为空", 2.5f);
}

}  // namespace ZarnGame
