#pragma once
// Shared set-up of the UI tests: a resource root made of the shipped resources plus the
// test templates, a fresh engine on a virtual clock per test, and a clean scene after it.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/Node.h"
#include "ui/ViewBase.h"

namespace uitest {

void PrepareResources();
void RemoveResources();
std::string ResourceDir();
// Writes a template into the test resource root ("UI/MIDDLE_UI/X" -> .../X.qml).
void WriteTemplate(const std::string& path, const std::string& qml);
// Makes an instance of QML text under parent (the window root when invalid).
platform::ui::Node MakeQml(const std::string& qml, const platform::ui::Node& parent = {});
// Lines of the current log file that contain `text`.
int LogCount(const std::string& text);

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  void Frames(int n = 1) { engine->RunFrames(n); }
  void Seconds(double s) { engine->RunFor(s); }
  // The view system as start-up sets it up (layers, template components, tips).
  void SetUpViews();
  // The start-up's creation steps for the layers the UI tests link: the bus and store, the
  // resource loader, the view managers. SetUp runs them unless makeManagers is false (a test
  // of the start-up itself, which makes them in its own order).
  static void MakeManagers();

  bool makeManagers = true;
  std::unique_ptr<platform::Engine> engine;
};

// A view that counts its life.
class RecordingView : public ZarnGame::UI::ViewBase {
 public:
  int inits = 0, shows = 0, hides = 0, refreshes = 0, baseHides = 0;
  std::any lastData;
  void BaseHide(const std::any& data) override {
    ++baseHides;
    ViewBase::BaseHide(data);
  }

 protected:
  void InitChild() override {
    ++inits;
    SetCloseBtnListener(platform::ui::Button::Of(GetTrans().Find("bg/CloseBtn")));
  }
  void Show(const std::any& data) override {
    ++shows;
    lastData = data;
  }
  void RefreshData(const std::any& data) override {
    ++refreshes;
    lastData = data;
  }
  void Hide(const std::any&) override { ++hides; }
};

}  // namespace uitest
