#pragma once
// The conversation list: every conversation newest first (the main chat's, each expert's,
// each creation template's, the row naming the expert or template), or the hits of a search
// over them (the text around the match, marked). A row opens its conversation where it
// belongs (the main chat, the expert's chat, the template's screen; a hit at its message);
// 新对话 starts one in the main chat; each row renames its conversation or deletes it after
// a confirmation. A view of its own, so it can stand beside the main chat too.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ListView.h"
#include "platform/ui/Node.h"
#include "platform/ui/Text.h"
#include "ui/ViewBase.h"

namespace ZarnGame::UI {

class ConversationListView : public ViewBase {
 public:
  static constexpr const char* kRowTemplate = "ConvItem";
  static constexpr const char* kNoTitle = "新对话";
  static constexpr const char* kEmpty = "还没有对话";
  static constexpr const char* kNoHits = "没有找到相关内容";
  static constexpr const char* kEmptyName = "名称不能为空";
  static constexpr const char* kDeleted = "对话已删除";
  static constexpr const char* kExported = "已导出：";  // followed by the file's path
  static constexpr const char* kExportFailed = "导出失败：";
  // The stored folder of the last export.
  static constexpr const char* kExportFolderKey = "EXPORT_FOLDER";

  static constexpr const char* kGone = "这个对话的专家或模板已不可用";

  struct Row {
    int64_t conversation = 0;
    int64_t message = 0;  // a search hit's message; 0 for a conversation
    std::string title, detail, time;
    std::string kind, subject;  // the store's: "chat", "pro" (an expert), "content" (a template)
  };

  // Rows shown: the conversations, or the hits of the search field's words.
  const std::vector<Row>& Rows() const { return m_rows; }
  void Reload();
  void Search();
  // Puts the keyboard into the search field.
  void FocusSearch();
  void Open(int row);
  void NewConversation();
  void AskRename(int row);
  // The export panel: a folder (the last one used, remembered) and a format; the file is
  // named after the conversation's title.
  void AskExport(int row);
  void ExportAs(const std::string& format);
  void AskDelete(int row);
  void ConfirmRename();
  void ConfirmDelete();
  void CancelPanels();
  void OnBack();
  // Whether the list stands beside the main chat (a wide window) rather than over it.
  bool Beside() const;
  // Keeps the list beside the main chat in a wide window while the chat shows (opens it,
  // hides it with the chat, refreshes it when an answer ends); the shell calls it each frame.
  static void KeepBeside();

  platform::ui::ListItem OnGetItemByIndex(platform::ui::ListView& listView, int index);

 protected:
  void InitChild() override;
  void Show(const std::any& data) override;

 private:
  void ShowRows();
  // Opens an expert's or a creation conversation in its own screen; false when its expert
  // or template is no longer offered.
  bool OpenElsewhere(const Row& r);

  std::vector<Row> m_rows;
  platform::ui::ListView m_list;
  platform::ui::InputField m_searchInput, m_renameInput, m_folderInput;
  platform::ui::Node m_bg, m_deletePanel, m_renamePanel, m_exportPanel, m_emptyText;
  platform::ui::TextElement m_deleteText;
  int m_panelRow = -1;
  bool m_chatAwaited = false;
};

// One row of the list: binds its buttons once; the view tells it which row it shows.
class ConversationRow : public platform::Component {
 public:
  platform::Handle<ConversationListView> view;
  int index = -1;
  platform::ui::TextElement title, detail, time;
  bool bound = false;
  void Bind(const platform::ui::Node& root);
};

}  // namespace ZarnGame::UI
