#include "app/HandOver.h"

#include "support/Log.h"

namespace ZarnGame::HandOver {
namespace {
std::function<void(const std::string&, float)>& Presenter() {
  static std::function<void(const std::string&, float)> p;
  return p;
}
std::function<void()>& RefreshCall() {
  static std::function<void()> c;
  return c;
}
}  // namespace

void ShowTip(const std::string& text, float seconds) {
  if (Presenter()) {
    Presenter()(text, seconds);
    return;
  }
  Log::I("tip ({0} s): {1}", seconds, text);
}

void SetTipPresenter(std::function<void(const std::string&, float)> presenter) { Presenter() = std::move(presenter); }

void RequestRefreshTime() {
  if (RefreshCall()) {
    RefreshCall()();
    return;
  }
  Log::W("online-time refresh: no server call installed; not sent");
}

void SetRefreshTimeCall(std::function<void()> call) { RefreshCall() = std::move(call); }

}  // namespace ZarnGame::HandOver
