#pragma once
// Downloads by address, one at a time per address, each into a file. The bytes arrive
// under a temporary name; the file at the save path appears only once the download is
// whole (and, when the caller checks it, accepted). A download cut off keeps its bytes,
// and the next one into the same file goes on from there where the server allows it.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ZarnGame {

struct DownloadResult {
  bool ok = false;
  std::string error;       // why it failed, for the log and the user
  std::string tempPath;    // where the whole download lies until it is accepted
  int64_t received = 0;
  int64_t total = -1;      // -1: the server did not say
  int status = 0;          // the server's HTTP status; 0 when none came
  int64_t kept = 0;        // bytes of a cut download kept for the next try
  int64_t resumedFrom = 0; // bytes of an earlier try this one went on from
};

class FileDownLoad {
 public:
  using Done = std::function<void(const DownloadResult&)>;
  using Progress = std::function<void(int64_t received, int64_t total)>;

  // The temporary name of a download into savePath.
  static std::string TempPath(const std::string& savePath) { return savePath + ".download"; }

  // Starts a download unless one for the same address is under way (then false).
  // fileSize > 0: the size the file must have, beside the server's own length.
  bool DownAsyn(const std::string& url, const std::string& savePath, Done successCallback, Progress progress = {},
                int64_t fileSize = 0);
  // Stops one download (its callback never runs) and removes its temporary file.
  void Dispose(const std::string& url);
  void DisposeAll();
  bool Running(const std::string& url) const { return downReqMap.count(url) != 0; }

  ~FileDownLoad() { DisposeAll(); }

 private:
  struct Request {
    std::string savePath;
    int64_t received = 0;
    int64_t total = -1;
    bool cancelled = false;
  };
  std::map<std::string, std::shared_ptr<Request>> downReqMap;
};

}  // namespace ZarnGame
