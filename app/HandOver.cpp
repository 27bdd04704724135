/*
 * Lets code call subsystems that sit above it without including them. Each seam keeps its function
 * in a static slot: a setter installs it, and the matching call runs it if present. While a slot
 * is empty, calls that ask for an action log the request and return; the view switch uses a flag
 * of its own, and MakeHttpManager returns nothing. Installing an empty function takes a seam back
 * to that state.
 */
#include "app/HandOver.h"

#include "support/Log.h"

namespace ZarnGame::HandOver {
namespace {
// One installed implementation per seam; empty until a subsystem sets it.
template <class Fn>
Fn& Slot() {
  // One static exists per slot type and is made on first use, so a subsystem may install itself
  // even during static initialisation.
  static Fn fn;
  return fn;
}
struct TipSlot {
  std::function<void(const std::string&, float)> fn;
};
// The struct wrappers tell seams apart: this slot, PlansSlot and both reward slots hold the same
// function type, and would share one static if Slot took that type directly.
struct RefreshSlot {
  std::function<void()> fn;
};
struct PopUpSlot {
  std::function<void(const nlohmann::json&)> fn;
};
struct SwitchSlot {
  std::function<bool()> get;
  std::function<void(bool)> set;
  bool on = true;  // the switch while the view manager has not taken it over
};
struct PlansSlot {
  std::function<void()> fn;
};
struct ViewSlot {
  std::function<void(const std::string&)> fn;
};
struct RewardShowSlot {
  std::function<void()> fn;
};
struct RewardLoadSlot {
  std::function<void()> fn;
};
struct MembershipSlot {
  std::function<void(int, int, const std::string&)> fn;
};
struct HttpMakerSlot {
  std::function<LifeObject()> fn;
};
}  // namespace

void ShowTip(const std::string& text, float seconds) {
  // The function runs in place, not from a copy, so a presenter must not install its own
  // replacement while it runs.
  if (auto& p = Slot<TipSlot>().fn) {
    p(text, seconds);
    return;
  }
  Log::I("tip ({0} s): {1}", seconds, text);
}

void SetTipPresenter(std::function<void(const std::string&, float)> presenter) {
  Slot<TipSlot>().fn = std::move(presenter);
}

void ShowTipDebug(const std::string& text, float seconds) {
  if (Log::IsLog()) ShowTip(text, seconds);
}

void RequestRefreshTime() {
  if (auto& c = Slot<RefreshSlot>().fn) {
    c();
    return;
  }
  Log::W("online-time refresh: no server call installed; not sent");
}

void SetRefreshTimeCall(std::function<void()> call) { Slot<RefreshSlot>().fn = std::move(call); }

void OpenPopUp(const nlohmann::json& popUpContent) {
  if (auto& o = Slot<PopUpSlot>().fn) {
    o(popUpContent);
    return;
  }
  // Stays empty when the record is no object or its title is missing or not text; the type check
  // matters because get<std::string> throws on other types.
  std::string title;
  if (popUpContent.is_object()) {
    auto it = popUpContent.find("title");
    if (it != popUpContent.end() && it->is_string()) title = it->get<std::string>();
  }
  Log::W("pop-up \"{0}\": no pop-up view installed; not shown", title);
}

void SetPopUpOpener(std::function<void(const nlohmann::json&)> opener) { Slot<PopUpSlot>().fn = std::move(opener); }

bool ViewManagerOn() {
  auto& s = Slot<SwitchSlot>();
  // An installed getter wins over the flag. Getter and setter belong together: with a getter
  // alone, SetViewManagerOn would change a flag that is no longer read.
  return s.get ? s.get() : s.on;
}

void SetViewManagerOn(bool on) {
  auto& s = Slot<SwitchSlot>();
  if (s.set) {
    s.set(on);
    return;
  }
  s.on = on;
}

void SetViewManagerSwitch(std::function<bool()> get, std::function<void(bool)> set) {
  auto& s = Slot<SwitchSlot>();
  s.get = std::move(get);
  s.set = std::move(set);
  // The flag is not handed to the new switch; back at true, it counts again only once the
  // functions are cleared.
  s.on = true;
}

void OpenPlansView() {
  if (auto& o = Slot<PlansSlot>().fn) {
    o();
    return;
  }
  Log::W("plans view: not built yet; not opened");
}

void SetPlansViewOpener(std::function<void()> opener) { Slot<PlansSlot>().fn = std::move(opener); }

void ShowView(const std::string& path) {
  if (auto& s = Slot<ViewSlot>().fn) {
    s(path);
    return;
  }
  Log::W("view {0}: no view manager installed; not shown", path);
}

void SetViewShower(std::function<void(const std::string&)> shower) { Slot<ViewSlot>().fn = std::move(shower); }

void ShowRewardVideo() {
  if (auto& s = Slot<RewardShowSlot>().fn) {
    s();
    return;
  }
  Log::W("rewarded video: no ad bridge installed; not shown");
}

void SetRewardVideoShower(std::function<void()> shower) { Slot<RewardShowSlot>().fn = std::move(shower); }

void LoadRewardVideo() {
  if (auto& l = Slot<RewardLoadSlot>().fn) {
    l();
    return;
  }
  Log::W("rewarded video: no ad bridge installed; not loaded");
}

void SetRewardVideoLoader(std::function<void()> loader) { Slot<RewardLoadSlot>().fn = std::move(loader); }

void ApplyMembership(int subscribeDailyNum, int userType, const std::string& subscribeEndDay) {
  if (auto& a = Slot<MembershipSlot>().fn) {
    a(subscribeDailyNum, userType, subscribeEndDay);
    return;
  }
  Log::W("membership state: no chat allowance installed; not applied");
}

void SetMembershipApplier(std::function<void(int, int, const std::string&)> applier) {
  Slot<MembershipSlot>().fn = std::move(applier);
}

std::optional<LifeObject> MakeHttpManager() {
  // An empty result means that no maker is installed, so the caller must check before using it.
  if (auto& m = Slot<HttpMakerSlot>().fn) return m();
  return std::nullopt;
}

void SetHttpManagerMaker(std::function<LifeObject()> maker) { Slot<HttpMakerSlot>().fn = std::move(maker); }

}  // namespace ZarnGame::HandOver
