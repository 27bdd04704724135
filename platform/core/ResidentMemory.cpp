/*
 * Reads the process's memory map one line at a time, keeps the mappings that are read-only, not
 * executable and backed by a font file, and asks the kernel to drop their pages. The idle entry
 * point does this first and then has the allocator hand back free heap.
 */
#include "platform/core/ResidentMemory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace platform {

namespace {
// Only the text after the last dot counts, lowered as ASCII: "/a/Song.TTC" gives "ttc" and
// matches, while "/a/x.ttf (deleted)" gives "ttf (deleted)" and does not.
bool IsFontFile(std::string_view path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string ext(path.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == "ttf" || ext == "ttc" || ext == "otf" || ext == "otc";
}
}  // namespace

ReleasedMemory ReleaseFontFilePages(const std::string& mapsPath) {
  ReleasedMemory released;
  std::ifstream maps(mapsPath);
  std::string line;
  while (std::getline(maps, line)) {
    // "start-end perms offset dev inode path"
    uintptr_t start = 0, end = 0;
    char perms[5] = {};
    int pathAt = 0;
    // The starred fields and %n do not count towards the result, so 3 means start, end and
    // permissions were read. %n stores where the path begins.
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) < 3)
      continue;
    // Only mappings that can never have been written: their pages are the file's.
    if (perms[0] != 'r' || perms[1] != '-' || perms[2] != '-') continue;
    // A mapping without a path leaves the offset at the line's end; names such as [heap] lack the
    // leading slash.
    if (pathAt <= 0 || static_cast<size_t>(pathAt) >= line.size() || line[static_cast<size_t>(pathAt)] != '/') continue;
    if (!IsFontFile(std::string_view(line).substr(static_cast<size_t>(pathAt)))) continue;
    if (end <= start) continue;
    if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) != 0) continue;
    ++released.fontMappings;
    released.fontBytes += end - start;
  }
  return released;
}

ReleasedMemory ReleaseIdleMemory() {
  ReleasedMemory released = ReleaseFontFilePages();
  malloc_trim(0);
  return released;
}

}  // namespace platform
