#pragma once
// One app per data folder. A start on a folder whose app already runs raises that app's
// window and ends; the running app answers on a local socket named from a hash of the
// folder's canonical path. The folder's lock (platform/core/InstanceLock.h) holds even
// for a start that cannot reach the running app: it does not open the folder's store.
// Another data folder is another app.
//
//   std::string message;
//   switch (platform::ui::SingleInstance::ClaimFolder(platform::PersistentDataPath(), &message)) {
//     case Claim::First: break;                              // go on starting
//     case Claim::RaisedOther: puts(message); return 0;      // the running one is in front
//     case Claim::Busy: fputs(message, stderr); return 3;    // locked, and no answer
//   }
#include <string>

namespace platform::ui {

class SingleInstance {
 public:
  enum class Claim { First, RaisedOther, Busy };

  // Needs the Application. On First this process holds the folder until it ends and
  // raises its main window when another start asks.
  static Claim ClaimFolder(const std::string& dataDir, std::string* message);
  // The socket's name for a folder: "zarn-assistant-<uid>-<16 hex digits of SHA-256>".
  static std::string ChannelName(const std::string& canonicalDir);
};

}  // namespace platform::ui
