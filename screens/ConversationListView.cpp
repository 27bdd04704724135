/*
 * Shows the stored conversations as rows, searches them, and opens, renames, exports or deletes
 * the one a row stands for. Reload and Search refill m_rows from the store, ShowRows gives the
 * list the new count, and OnGetItemByIndex fills reused row items from m_rows. A row's buttons
 * call back with its index, and the panels keep that index in m_panelRow between the question and
 * the confirmation. Open shows main chat conversations itself and passes other kinds to
 * OpenElsewhere. KeepBeside holds the list next to the main chat in a wide window; it compares
 * with what its last call saw, so it has to be called repeatedly.
 */
#include "screens/ConversationListView.h"

#include <ctime>

#include <cstdlib>

#include "app/DataManager.h"
#include "chat/ChatMsgDataMgr.h"
#include "chat/ConversationExport.h"
#include "chat/GridDataSourceMgr.h"
#include "chat/QuestionAllData.h"
#include "platform/core/Files.h"
#include "platform/ui/DocumentWriter.h"
#include "platform/core/ConversationStore.h"
#include "screens/BaseView.h"
#include "screens/ChatAIMainView.h"
#include "screens/ChatAISecondView.h"
#include "screens/ChatAIThirdView.h"
#include "support/Log.h"
#include "support/StringExtends.h"
#include "ui/ButtonAction.h"
#include "ui/UIManager.h"
#include "ui/ViewPaths.h"

namespace ZarnGame::UI {

namespace {

using Store = platform::ConversationStore;

// Local time as the list shows it: "2027-01-03 15:09".
std::string ShownTime(int64_t ms) {
  // Milliseconds become whole seconds by integer division: 61999 gives 61.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  // The format fills 16 characters and the terminator for a four-digit year, so 32 leaves room.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

std::string OneLine(std::string text) { return StringExtends::OneLine(std::move(text)); }

// The match between the store's marks, in the text elements' colour tags. A '<' of the
// text itself must not read as a tag.
std::string Marked(const std::string& text) {
  // Works byte by byte, which keeps multi-byte UTF-8 text whole because '<' is ASCII and other
  // bytes are copied as they are. Just the first byte of each mark is compared, so the marks must
  // stay one byte long. A marked "a<b" becomes <color=#4C7CF3>a‹b</color>.
  std::string out;
  for (char c : OneLine(text)) {
    if (c == Store::kMarkOpen[0]) out += "<color=#4C7CF3>";
    else if (c == Store::kMarkClose[0]) out += "</color>";
    else if (c == '<') out += "‹";
    else out += c;
  }
  return out;
}

ChatAIMainView* MainChat() {
  return UIManager::Inst()->GetViewInstance<ChatAIMainView>(ChatAIMainViewExtend::PATH);
}

// The expert whose chat keeps its history under `subject`.
const ProItemData* ExpertOf(const std::string& subject) {
  // The result points into the expert list and is null when no title gives this key; a caller that
  // goes on to change views should copy it, as OpenElsewhere does.
  for (const ProItemData& e : ChatMsgDataMgr::Pro_ChatMianMsgList())
    if (ChatMsgDataMgr::ProModelKey(e.title) == subject) return &e;
  return nullptr;
}

// The subject is the template's id written as decimal text, so id 12 matches "12". The grid is
// filled here if nothing has filled it yet, otherwise the search would find no template.
std::shared_ptr<GridDataSourceMgr::ItemData> TemplateOf(const std::string& subject) {
  auto* grid = GridDataSourceMgr::Inst();
  if (grid->mItemDataList.empty()) grid->Init();
  for (const auto& t : grid->mItemDataList)
    if (t && std::to_string(t->id) == subject) return t;
  return nullptr;
}

// What a row says of its conversation's kind: the expert's or the template's name.
std::string KindLabel(const std::string& kind, const std::string& subject) {
  // An expert no longer listed shows the raw subject, and a missing template a general word. Other
  // kinds, the main chat among them, get an empty label, which Reload takes as a sign to leave out
  // the separator.
  if (kind == "pro") {
    const ProItemData* e = ExpertOf(subject);
    return "专家 · " + (e ? e->title : subject);
  }
  if (kind == "content") {
    const auto t = TemplateOf(subject);
    return "创作 · " + (t ? t->title : std::string("模板"));
  }
  return {};
}

// The shell's tab of that screen switched on (the shell refuses while an answer is awaited).
bool SelectTab(BaseView::ToggleType type) {
  auto* shell = UIManager::Inst()->GetViewInstance<BaseView>(BaseViewExtend::PATH);
  if (!shell) return false;
  platform::ui::Toggle tab = type == BaseView::ToggleType::Left  ? shell->m_LeftBtn_Toggle
                             : type == BaseView::ToggleType::Mid ? shell->m_MidBtn_Toggle
                                                                 : shell->m_RightBtn_Toggle;
  if (!tab) return false;
  // The toggle is read again after being set, because the shell may refuse the switch; callers go
  // on only if the tab is really on.
  if (!tab.IsOn()) tab.SetIsOn(true);
  return tab.IsOn();
}

}  // namespace

void ConversationRow::Bind(const platform::ui::Node& root) {
  title = platform::ui::TextElement::Of(root.Find("TitleText"));
  detail = platform::ui::TextElement::Of(root.Find("DetailText"));
  time = platform::ui::TextElement::Of(root.Find("TimeText"));
  // Needed for the colour tags that Marked puts around a search match.
  detail.SetRichText(true);
  auto self = SelfHandle<ConversationRow>();
  // The index is read from the row at the moment of the click. Items are reused for other rows
  // while scrolling, so an index captured here would soon point to the wrong conversation.
  auto bind = [self](const platform::ui::Button& b, void (ConversationListView::*fn)(int)) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      ConversationRow* row = self.Get();
      if (ConversationListView* v = row ? row->view.Get() : nullptr) (v->*fn)(row->index);
    });
  };
  bind(platform::ui::Button::Of(root), &ConversationListView::Open);
  bind(platform::ui::Button::Of(root.Find("RenameBtn")), &ConversationListView::AskRename);
  bind(platform::ui::Button::Of(root.Find("DeleteBtn")), &ConversationListView::AskDelete);
  bind(platform::ui::Button::Of(root.Find("ExportBtn")), &ConversationListView::AskExport);
  // Keeps OnGetItemByIndex from binding a reused item again, which would run Bind's button setup a
  // second time.
  bound = true;
}

void ConversationListView::InitChild() {
  auto node = [this](const char* path) { return Util()->NodeAt(path); };
  auto button = [this](const char* path) { return Util()->ButtonAt(path); };
  m_bg = node("bg");
  m_searchInput = platform::ui::InputField::Of(node("bg/SearchBar/SearchInput"));
  m_renameInput = platform::ui::InputField::Of(node("bg/RenamePanel/Box/RenameInput"));
  m_deletePanel = node("bg/DeletePanel");
  m_renamePanel = node("bg/RenamePanel");
  m_exportPanel = node("bg/ExportPanel");
  m_folderInput = platform::ui::InputField::Of(node("bg/ExportPanel/Box/FolderInput"));
  m_emptyText = node("bg/EmptyText");
  m_deleteText = platform::ui::TextElement::Of(node("bg/DeletePanel/Box/DeleteText"));
  auto self = SelfHandle<ConversationListView>();
  auto bind = [self](const platform::ui::Button& b, void (ConversationListView::*fn)()) {
    ExtendUtil::ButtonAction(b, [self, fn] {
      if (ConversationListView* v = self.Get()) (v->*fn)();
    });
  };
  bind(button("bg/Top/backBtn"), &ConversationListView::OnBack);
  bind(button("bg/Top/NewBtn"), &ConversationListView::NewConversation);
  bind(button("bg/SearchBar/SearchBtn"), &ConversationListView::Search);
  bind(button("bg/DeletePanel/Box/DeleteOkBtn"), &ConversationListView::ConfirmDelete);
  bind(button("bg/DeletePanel/Box/DeleteCancelBtn"), &ConversationListView::CancelPanels);
  bind(button("bg/RenamePanel/Box/RenameOkBtn"), &ConversationListView::ConfirmRename);
  bind(button("bg/RenamePanel/Box/RenameCancelBtn"), &ConversationListView::CancelPanels);
  bind(button("bg/ExportPanel/Box/ExportCancelBtn"), &ConversationListView::CancelPanels);
  // The three buttons share ExportAs and differ in the format word, of which each handler keeps
  // its own copy. The word must be one that DocumentFormatOf accepts, or ExportAs does nothing.
  for (auto [path, format] : {std::pair{"bg/ExportPanel/Box/MdBtn", "md"}, std::pair{"bg/ExportPanel/Box/HtmlBtn", "html"},
                              std::pair{"bg/ExportPanel/Box/PdfBtn", "pdf"}})
    ExtendUtil::ButtonAction(button(path), [self, format = std::string(format)] {
      if (ConversationListView* v = self.Get()) v->ExportAs(format);
    });
  if (m_searchInput) m_searchInput.SetOnSubmit([self] {
    if (ConversationListView* v = self.Get()) v->Search();
  });
  m_list = platform::ui::ListView::Of(node("bg/ListRoot"));
  if (!m_list) {
    Log::E("ConversationListView: no list at bg/ListRoot");
    return;
  }
  // The list starts with no items; rows arrive when Show calls Reload and ShowRows sets the count.
  m_list.InitListView(0, [self](platform::ui::ListView& list, int index) -> platform::ui::ListItem {
    ConversationListView* v = self.Get();
    return v ? v->OnGetItemByIndex(list, index) : platform::ui::ListItem();
  });
  m_list.SetPadding(0, 36);
}

void ConversationListView::Show(const std::any& /*data*/) {
  CancelPanels();
  // Emptied before the reload, so that a later Search, which the rename and delete steps use as a
  // refresh, does not bring back the words of an earlier visit.
  if (m_searchInput) m_searchInput.SetText("");
  Reload();
}

void ConversationListView::Reload() {
  m_rows.clear();
  for (const auto& c : QuestionAllData::Store().List()) {
    if (c.pairs == 0) continue;  // made and never asked in
    const std::string label = KindLabel(c.kind, c.subject);
    // The 0 stands for no particular message, which Open later turns into -1. With 3 pairs the
    // detail reads "3 个问题" for the main chat and "专家 · X · 3 个问题" for an expert X.
    m_rows.push_back({c.id, 0, c.title.empty() ? kNoTitle : OneLine(c.title),
                      (label.empty() ? "" : label + " · ") + std::to_string(c.pairs) + " 个问题", ShownTime(c.updated),
                      c.kind, c.subject});
  }
  if (m_emptyText) platform::ui::TextElement::Of(m_emptyText).SetText(kEmpty);
  ShowRows();
}

// Also serves as the refresh after a rename, a deletion or a finished answer, because it keeps the
// filter the user typed. Blank words lead to the full list.
void ConversationListView::Search() {
  const std::string words = m_searchInput ? m_searchInput.Text() : std::string();
  if (words.find_first_not_of(" \t\n") == std::string::npos) {
    Reload();
    return;
  }
  auto& store = QuestionAllData::Store();
  m_rows.clear();
  // Rows follow the hits and are not merged, so a conversation found in several messages can take
  // several rows, each with the message id that Open jumps to.
  for (const auto& hit : store.Search(words)) {
    // The hit lacks the title, kind and subject a row needs; a hit whose conversation is not found
    // is skipped.
    const auto c = store.Find(hit.conversation);
    if (!c) continue;
    m_rows.push_back({hit.conversation, hit.message, c->title.empty() ? kNoTitle : OneLine(c->title), Marked(hit.text),
                      ShownTime(hit.time), c->kind, c->subject});
  }
  if (m_emptyText) platform::ui::TextElement::Of(m_emptyText).SetText(kNoHits);
  ShowRows();
}

// Call this after each change of m_rows. The count alone is not enough: a new search can give as
// many rows as the last one with other contents, so the items on screen are refreshed too.
void ConversationListView::ShowRows() {
  if (m_emptyText) m_emptyText.SetActive(m_rows.empty());
  if (!m_list) return;
  m_list.SetListItemCount(static_cast<int>(m_rows.size()));
  m_list.RefreshAllShownItem();
}

void ConversationListView::FocusSearch() {
  if (m_searchInput) m_searchInput.Focus();
}

platform::ui::ListItem ConversationListView::OnGetItemByIndex(platform::ui::ListView& listView, int index) {
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return {};
  const std::vector<std::string> names = listView.TemplateNames();
  platform::ui::ListItem item = listView.NewListViewItem(names.empty() ? kRowTemplate : names[0]);
  platform::GameObject* object = item ? item.node().Object() : nullptr;
  if (!object) return {};
  // The component stays on the item's object, so a reused item already has one and is bound just
  // once.
  auto* row = object->GetComponent<ConversationRow>();
  if (!row) row = object->AddComponent<ConversationRow>();
  if (!row->bound) {
    row->view = SelfHandle<ConversationListView>();
    row->Bind(item.node());
  }
  // Set on every call, since the same item may have stood for another row before.
  row->index = index;
  const Row& r = m_rows[static_cast<size_t>(index)];
  row->title.SetText(r.title);
  row->detail.SetText(r.detail);
  row->time.SetText(r.time);
  return item;
}

void ConversationListView::Open(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  // A copy, so that r stays valid even if m_rows is refilled while the views change.
  const Row r = m_rows[static_cast<size_t>(row)];
  if (r.kind != "chat") {
    if (!OpenElsewhere(r)) UIManager::Inst()->ShowTip(kGone, 2.5f);
    return;
  }
  ChatAIMainView* chat = MainChat();
  // All the reasons to refuse are checked before OpenChat, so a refused tap leaves the current
  // conversation as it was.
  if (!chat || chat->AwaitsAnswer() || !SelectTab(BaseView::ToggleType::Left)) return;
  const int pair = QuestionAllData::Inst()->OpenChat(r.conversation, r.message);
  // A row from Reload has message 0 and passes -1, no particular pair; a search hit passes the
  // pair OpenChat found for its message.
  chat->ShowConversation(r.message == 0 ? -1 : pair);
  OnBack();
}

// False means the conversation has nowhere to open: an unknown kind, or an expert or template that
// is gone, and Open then shows a tip. True also covers the cases where an awaited answer or a
// refused tab keeps everything in place.
bool ConversationListView::OpenElsewhere(const Row& r) {
  UIManager* ui = UIManager::Inst();
  if (r.kind == "pro") {
    const ProItemData* found = ExpertOf(r.subject);
    if (!found) return false;
    // Copied because found points into the shared expert list, while the value is needed again at
    // the end for ShowView.
    const ProItemData expert = *found;
    auto* view = ui->HasView(ChatAIThirdViewExtend::PATH) ? ui->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH) : nullptr;
    if (view && ui->IsShow(ChatAIThirdViewExtend::PATH)) {
      if (view->AwaitsAnswer()) return true;  // the shell's tip would say why; nothing moves
      // An open expert chat is hidden first, so that the ShowView below shows it afresh with the
      // chosen expert.
      ui->HideView(ChatAIThirdViewExtend::PATH);
    }
    if (!SelectTab(BaseView::ToggleType::Right)) return true;
    const int pair = QuestionAllData::Inst()->OpenPro(r.subject, r.conversation, r.message);
    // A stored conversation: its chat shows the history, not the expert's opening pair.
    DataManager::Inst()->SaveIntValue(ChatAIThirdView::ShowKey(r.subject), 1);
    if (!view) {
      // OpenAtPair has to reach the view before ShowView does, so a view not made yet is prepared
      // here without being shown.
      ui->PrepareView(ChatAIThirdViewExtend::PATH);
      view = ui->GetViewInstance<ChatAIThirdView>(ChatAIThirdViewExtend::PATH);
    }
    if (view) view->OpenAtPair(r.message == 0 ? -1 : pair);
    ui->ShowView(ChatAIThirdViewExtend::PATH, expert);
  } else if (r.kind == "content") {
    const auto templ = TemplateOf(r.subject);
    if (!templ) return false;
    auto* view = ui->HasView(ChatAISecondViewExtend::PATH) ? ui->GetViewInstance<ChatAISecondView>(ChatAISecondViewExtend::PATH) : nullptr;
    if (view && ui->IsShow(ChatAISecondViewExtend::PATH)) {
      if (view->Busy()) return true;
      ui->HideView(ChatAISecondViewExtend::PATH);
    }
    if (!SelectTab(BaseView::ToggleType::Mid)) return true;
    // The reverse order of the expert branch: the view is shown with its template first and then
    // told which stored conversation to show.
    ui->ShowView(ChatAISecondViewExtend::PATH, templ);
    view = ui->GetViewInstance<ChatAISecondView>(ChatAISecondViewExtend::PATH);
    if (view) view->ShowStored(r.conversation, r.message);
  } else {
    return false;
  }
  // The list goes: over the chat it would cover the screen just opened; beside it, it
  // follows the main chat away.
  ui->HideView(ConversationListViewExtend::PATH);
  return true;
}

void ConversationListView::NewConversation() {
  if (ChatAIMainView* chat = MainChat()) chat->NewConversation();
  OnBack();
}

// The layout states this through its "beside" property; without the node or the property the list
// counts as not beside.
bool ConversationListView::Beside() const { return m_bg && m_bg.BoolProperty("beside").value_or(false); }

// Finds both views through the manager and uses no member of its own object, so it also works
// before the list has been made.
void ConversationListView::KeepBeside() {
  UIManager* ui = UIManager::Inst();
  if (!ui->HasView(ChatAIMainViewExtend::PATH)) return;
  ChatAIMainView* chat = MainChat();
  if (!chat) return;
  auto* list = ui->HasView(ConversationListViewExtend::PATH)
                   ? ui->GetViewInstance<ConversationListView>(ConversationListViewExtend::PATH)
                   : nullptr;
  const bool chatShown = ui->IsShow(ChatAIMainViewExtend::PATH);
  const bool listShown = ui->IsShow(ConversationListViewExtend::PATH);
  // The list is built on first use; its own layout says whether the window is wide.
  if (!list) {
    // With no list to ask yet, the chat's own Beside decides whether making one is worthwhile, so
    // a narrow window does not build it here.
    if (!chatShown || !chat->Beside()) return;
    ui->PrepareView(ConversationListViewExtend::PATH);
    list = ui->GetViewInstance<ConversationListView>(ConversationListViewExtend::PATH);
    if (!list) return;
  }
  const bool wanted = chatShown && list->Beside();
  // Another view of its layer (settings, the guide) goes over it; it comes back after.
  if (wanted && !listShown && ui->OpenPathOf(UILayer::TOP_UI).empty()) ui->ShowView(ConversationListViewExtend::PATH);
  else if (!chatShown && listShown && list->Beside()) ui->HideView(ConversationListViewExtend::PATH);
  // A question asked in the chat: the list shows its conversation and title.
  const bool awaits = chat->AwaitsAnswer();
  // Catches the moment an awaited answer ends: the last call saw true and this one sees false.
  // listShown was read before the list could be shown above, so a list that appears in this same
  // call is not searched here.
  if (wanted && listShown && list->m_chatAwaited && !awaits) list->Search();
  // Stored on each call that gets this far, even with the list hidden, so an answer that ended
  // meanwhile does not cause a late refresh.
  list->m_chatAwaited = awaits;
}

void ConversationListView::AskRename(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  m_panelRow = row;
  // The title is read from the store and not from the row, which may show the kNoTitle placeholder
  // or a title squeezed into one line.
  const auto c = QuestionAllData::Store().Find(m_rows[static_cast<size_t>(row)].conversation);
  if (m_renameInput) m_renameInput.SetText(c ? c->title : std::string());
  m_renamePanel.SetActive(true);
}

void ConversationListView::AskExport(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  m_panelRow = row;
  // The folder of the last successful export is offered first, then HOME, then the application's
  // data path.
  std::string folder = DataManager::Inst()->GetStringValue(kExportFolderKey, "");
  if (folder.empty()) {
    const char* home = std::getenv("HOME");
    folder = home ? std::string(home) : platform::PersistentDataPath();
  }
  if (m_folderInput) m_folderInput.SetText(folder);
  m_exportPanel.SetActive(true);
}

void ConversationListView::ExportAs(const std::string& format) {
  if (m_panelRow < 0 || m_panelRow >= static_cast<int>(m_rows.size())) return CancelPanels();
  const auto documentFormat = platform::ui::DocumentFormatOf(format);
  // Spaces around the path are trimmed, and the loop below drops trailing slashes: "/tmp//"
  // becomes "/tmp", while "/" alone stays.
  std::string folder = m_folderInput ? StringExtends::TrimExtend(m_folderInput.Text()) : std::string();
  // Returns with the panel still open, so the user can enter a folder.
  if (!documentFormat || folder.empty()) return;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const Row& r = m_rows[static_cast<size_t>(m_panelRow)];
  // The title as a file name: no folder separators in it.
  std::string name = r.title;
  // The row's title is already one line and never empty, as an untitled conversation carries
  // kNoTitle. Both separators are ASCII, so replacing single bytes leaves UTF-8 characters whole.
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  // With folder "/tmp" and title "a/b" this is "/tmp/a_b." and the format's suffix.
  const std::string path = folder + "/" + name + "." + platform::ui::DocumentSuffix(*documentFormat);
  std::string error;
  platform::Files::CreateDirectories(folder);
  // On failure the panel and m_panelRow stay as they are, so another folder can be tried at once.
  if (!ConversationExport::Write(QuestionAllData::Store(), r.conversation, *documentFormat, path, &error)) {
    UIManager::Inst()->ShowTip(kExportFailed + error, 3.0f);
    return;
  }
  // Saved only after the file was written, so a folder that failed is not offered next time.
  DataManager::Inst()->SaveStringValue(kExportFolderKey, folder);
  CancelPanels();
  UIManager::Inst()->ShowTip(kExported + path, 3.0f);
}

void ConversationListView::AskDelete(int row) {
  if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
  m_panelRow = row;
  if (m_deleteText) m_deleteText.SetText("删除“" + m_rows[static_cast<size_t>(row)].title + "”？删除后不能恢复。");
  m_deletePanel.SetActive(true);
}

void ConversationListView::ConfirmRename() {
  if (m_panelRow < 0 || m_panelRow >= static_cast<int>(m_rows.size())) return CancelPanels();
  const std::string title = m_renameInput ? m_renameInput.Text() : std::string();
  // An empty or blank name is refused with the panel left open; any other is stored as typed,
  // without trimming.
  if (title.find_first_not_of(" \t\n") == std::string::npos) {
    UIManager::Inst()->ShowTip(kEmptyName, 2.5f);
    return;
  }
  // Has to come before CancelPanels, which sets m_panelRow to -1.
  QuestionAllData::Store().Rename(m_rows[static_cast<size_t>(m_panelRow)].conversation, title);
  CancelPanels();
  Search();  // the same rows, the new name
}

void ConversationListView::ConfirmDelete() {
  if (m_panelRow < 0 || m_panelRow >= static_cast<int>(m_rows.size())) return CancelPanels();
  // The id is taken now because CancelPanels resets the index and Search refills the rows.
  const int64_t id = m_rows[static_cast<size_t>(m_panelRow)].conversation;
  ChatAIMainView* chat = MainChat();
  // Asked before the deletion, while the main chat's conversation can still be compared with this
  // id.
  const bool shown = QuestionAllData::Inst()->ConversationOf(QuestionPostionEnum::chat, "") == id;
  // An answer still awaited would belong to the conversation being removed, so the deletion is
  // dropped and the panels close.
  if (shown && chat && chat->AwaitsAnswer()) return CancelPanels();
  QuestionAllData::Store().Delete(id);
  // The conversation the main chat shows is gone: it starts a new one.
  if (shown && chat) chat->NewConversation();
  CancelPanels();
  UIManager::Inst()->ShowTip(kDeleted, 2.0f);
  Search();
}

void ConversationListView::CancelPanels() {
  // With -1 the range checks in ExportAs, ConfirmRename and ConfirmDelete fail, so a late tap
  // cannot act on a row chosen earlier.
  m_panelRow = -1;
  if (m_deletePanel) m_deletePanel.SetActive(false);
  if (m_renamePanel) m_renamePanel.SetActive(false);
  if (m_exportPanel) m_exportPanel.SetActive(false);
}

void ConversationListView::OnBack() {
  // Beside the chat the list stays; a row opened shows beside it.
  if (Beside()) return;
  UIManager::Inst()->HideView(ConversationListViewExtend::PATH);
}

}  // namespace ZarnGame::UI
