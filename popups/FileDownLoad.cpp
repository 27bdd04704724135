/*
 * Runs downloads keyed by address and measures the bytes on disk before reporting success.
 * DownAsyn puts a shared Request into downReqMap, and the progress and completion callbacks hold
 * the same Request, so Dispose can flag it and drop the map entry while a transfer is still out. A
 * finished file is left under its temporary name, which the callback gets in the result.
 */
#include "popups/FileDownLoad.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/net/HttpClient.h"

namespace ZarnGame {

bool FileDownLoad::DownAsyn(const std::string& url, const std::string& savePath, Done successCallback,
                            Progress progress, int64_t fileSize) {
  if (downReqMap.count(url)) return false;
  auto req = std::make_shared<Request>();
  req->savePath = savePath;
  downReqMap[url] = req;
  const std::string temp = TempPath(savePath);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(savePath).parent_path(), ec);
  platform::net::HttpRequest request = platform::net::Get(url);
  request.resume = true;
  platform::net::Http()->Download(
      std::move(request), temp,
      [this, url, req, temp, fileSize, done = std::move(successCallback)](platform::net::HttpResponse r) {
        // Tested before this is touched: the destructor cancels the requests still in the map, so
        // a late answer must not reach a downReqMap that is gone.
        if (req->cancelled) return;
        // Done with this address: a failed one may be tried again.
        downReqMap.erase(url);
        DownloadResult out;
        out.tempPath = temp;
        out.received = req->received;
        out.total = req->total;
        out.status = r.status;
        out.resumedFrom = r.resumedFrom;
        std::error_code sizeError;
        const auto onDisk = std::filesystem::file_size(temp, sizeError);
        if (!r.Ok()) {
          out.error = r.error.empty() ? "the download failed" : r.error;
        } else if (sizeError) {
          out.error = "the downloaded file is missing";
        } else if ((req->total >= 0 && static_cast<int64_t>(onDisk) != req->total) ||
                   (fileSize > 0 && static_cast<int64_t>(onDisk) != fileSize)) {
          // A total of -1 or a fileSize of 0 switches its check off. With 600 bytes on disk, total
          // 600 and fileSize 1000, the second check fails and the error says 600 of 1000 bytes.
          out.error = "the download is incomplete (" + std::to_string(onDisk) + " of " +
                      std::to_string(fileSize > 0 ? fileSize : req->total) + " bytes)";
        } else {
          out.ok = true;
          out.received = static_cast<int64_t>(onDisk);
        }
        if (!out.ok) {
          // Only the temporary file goes; the partial one stays for the next try, and its size
          // becomes kept.
          std::remove(temp.c_str());
          std::error_code partError;
          const auto part = std::filesystem::file_size(platform::net::PartialPath(temp), partError);
          out.kept = partError ? 0 : static_cast<int64_t>(part);
        }
        if (done) done(out);
      },
      [req, progress = std::move(progress)](int64_t received, int64_t total) {
        if (req->cancelled) return;
        req->received = received;
        req->total = total;
        if (progress) progress(received, total);
      });
  return true;
}

void FileDownLoad::Dispose(const std::string& url) {
  auto it = downReqMap.find(url);
  if (it == downReqMap.end()) return;
  // The callbacks learn of the cancellation only through this flag, as they never look into the
  // map for it.
  it->second->cancelled = true;
  std::remove(TempPath(it->second->savePath).c_str());
  std::remove(platform::net::PartialPath(TempPath(it->second->savePath)).c_str());
  downReqMap.erase(it);
}

void FileDownLoad::DisposeAll() {
  while (!downReqMap.empty()) Dispose(downReqMap.begin()->first);
}

}  // namespace ZarnGame
