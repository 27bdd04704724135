#include "net/WWWFormUtil.h"

#include "net/SerParaAppend.h"

namespace ZarnGame {

platform::net::Form WWWFormUtil::CustomData(const std::string& postType, bool needHead) {
  return {{"C", SerParaAppend::SerParaEncrypt(postType)}};
}

}  // namespace ZarnGame
