#include "net/ChanelsData.h"

#include <optional>

#include "net/ProjectID.h"
#include "support/Singletons.h"

namespace ZarnGame::Data {
namespace {
std::optional<std::string>& Current() {
  static std::optional<std::string> current;
  return current;
}
}  // namespace

std::string& ChanelsData::channel() {
  auto& c = Current();
  if (!c) {
    const ProjectID* id = ProjectIDUtil::GetProjectID();
    c = id ? id->channel : std::string();
  }
  return *c;
}

void ChanelsData::Reset() {
  Current().reset();
  channelFatherid = "-1";
}

}  // namespace ZarnGame::Data

// Each test starts from the state of a fresh process (ZarnGame::ResetProcessState).
namespace {
[[maybe_unused]] const bool kResetsWithProcess = ZarnGame::Singletons::OnEveryReset([] { ZarnGame::Data::ChanelsData::Reset(); });
}  // namespace
