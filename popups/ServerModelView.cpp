/*
 * Loads the stored connection choice into a form, validates what was typed and writes it back.
 * Saving reads the fields through FromFields, sends a changed server address through an
 * asynchronous check and ends in Keep, which does the writing. m_checking holds off a second save
 * while a check is running, and each refusal ends as text in the status line.
 */
#include "popups/ServerModelView.h"

#include "net/RequestWeb.h"
#include "support/Log.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

namespace {
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  // Empty or blank text ends here; substr would throw with npos as its start.
  if (first == std::string::npos) return {};
  // For " a b\n" the first kept index is 1 and the last is 3, so 3 - 1 + 1 = 3 characters remain:
  // "a b".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}
}  // namespace

void ServerModelView::InitChild() {
  auto input = [this](const char* path) { return platform::ui::InputField::Of(Util()->NodeAt(path)); };
  m_localToggle = platform::ui::Toggle::Of(Util()->NodeAt("bg/Mid/LocalToggle"));
  m_address = input("bg/Mid/Address/input");
  m_url = input("bg/Mid/Url/input");
  m_model = input("bg/Mid/Model/input");
  m_key = input("bg/Mid/Key/input");
  m_saveBtn = Util()->ButtonAt("bg/Mid/SaveBtn");
  m_status = platform::ui::TextElement::Of(Util()->NodeAt("bg/Mid/StatusTex"));
  auto self = SelfHandle<ServerModelView>();
  ExtendUtil::ButtonAction(Util()->ButtonAt("bg/Top/backBtn"), [self] {
    if (ServerModelView* v = self.Get()) v->OnBack();
  });
  ExtendUtil::ButtonAction(m_saveBtn, [self] {
    if (ServerModelView* v = self.Get()) v->OnSave();
  });
}

void ServerModelView::Show(const std::any& /*data*/) {
  const ConnectionChoice choice = ConnectionChoice::Load();
  // An empty server stands for the local one, matching FromFields, which leaves it empty while the
  // toggle is on.
  if (m_localToggle) m_localToggle.SetIsOn(choice.server.empty(), false);
  if (m_address) m_address.SetTextWithoutNotify(choice.server);
  if (m_url) m_url.SetTextWithoutNotify(choice.upstreamUrl);
  if (m_model) m_model.SetTextWithoutNotify(choice.model);
  if (m_key) m_key.SetTextWithoutNotify(choice.apiKey);
  SetStatus("");
}

void ServerModelView::OnBack() { UIManager::Inst()->HideView(ServerModelViewExtend::PATH); }

ConnectionChoice ServerModelView::FromFields(std::string* error) const {
  ConnectionChoice c;
  error->clear();
  // Without a toggle the choice counts as local, and the address field is not read.
  const bool local = !m_localToggle || m_localToggle.IsOn();
  if (!local) {
    c.server = Trimmed(m_address ? m_address.Text() : std::string());
    if (!ConnectionChoice::IsHttpAddress(c.server)) *error = kBadAddress;
  }
  c.upstreamUrl = Trimmed(m_url ? m_url.Text() : std::string());
  c.model = Trimmed(m_model ? m_model.Text() : std::string());
  c.apiKey = Trimmed(m_key ? m_key.Text() : std::string());
  // A bad server address is reported first. The model name is required only beside a model URL;
  // with the URL empty, the name may be empty or not.
  if (error->empty() && !c.upstreamUrl.empty()) {
    if (!ConnectionChoice::IsHttpAddress(c.upstreamUrl)) *error = kBadModelUrl;
    else if (c.model.empty()) *error = kNoModelName;
  }
  return c;
}

void ServerModelView::OnSave() {
  if (m_checking) return;
  std::string error;
  const ConnectionChoice choice = FromFields(&error);
  if (!error.empty()) {
    SetStatus(std::string(kNotKept) + error);
    return;
  }
  // A local or unchanged server needs no check, even when the model fields differ.
  if (choice.server.empty() || choice.server == ConnectionChoice::Load().server) {
    Keep(choice);
    return;
  }
  // A new address: kept only when our server answers the configuration call there.
  m_checking = true;
  if (m_saveBtn) m_saveBtn.SetInteractable(false);
  SetStatus(kChecking);
  auto self = SelfHandle<ServerModelView>();
  // The choice is captured by value, so what is kept is what was checked, even if the fields are
  // edited meanwhile.
  RequestWeb::CheckServer(choice.server, [self, choice](const std::string& failure) {
    ServerModelView* v = self.Get();
    if (!v) return;
    v->m_checking = false;
    if (v->m_saveBtn) v->m_saveBtn.SetInteractable(true);
    if (!failure.empty()) {
      v->SetStatus(std::string(kNotKept) + failure);
      return;
    }
    v->Keep(choice);
  });
}

void ServerModelView::Keep(const ConnectionChoice& choice) {
  std::string error;
  if (!choice.Save(&error)) {
    // The cause goes to the log; the user gets a fixed text.
    Log::W("settings: the connection choice was not written: " + error);
    SetStatus(std::string(kNotKept) + "无法写入数据目录");
    return;
  }
  SetStatus(kSaved);
}

void ServerModelView::SetStatus(const std::string& text) {
  if (m_status) m_status.SetText(text);
}

}  // namespace ZarnGame::UI
