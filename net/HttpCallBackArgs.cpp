/*
 * Returns the reused result record to its blank state, so that no flag or text of one request
 * shows in the next.
 */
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

void HttpCallBackArgs::NoData() {
  DataError = true;
  Notices::ShowTipDebug("服务器返回 Data 为空", 2.5f);
}

}  // namespace ZarnGame
