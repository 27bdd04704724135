// Font file pages given back while idle: the process stops counting them, what is read
// through the mapping stays the file's, and a mapping that may hold written pages is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ResidentMemory.h"

namespace {

// Resident KiB of the mapping that starts at `at`, from /proc/self/smaps.
long ResidentKiB(const void* at) {
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(at));
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(start, 0) == 0) inside = true;
    else if (inside && line.rfind("Rss:", 0) == 0) return std::atol(line.c_str() + 4);
  }
  return -1;
}

struct Mapping {
  int fd = -1;
  unsigned char* data = nullptr;
  size_t size = 0;
  Mapping(const std::string& path, int prot, int flags) {
    fd = open(path.c_str(), prot & PROT_WRITE ? O_RDWR : O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) return;
    size = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, size, prot, flags, fd, 0);
    data = p == MAP_FAILED ? nullptr : static_cast<unsigned char*>(p);
  }
  ~Mapping() {
    if (data) munmap(data, size);
    if (fd >= 0) close(fd);
  }
  // Reads a byte from each of `count` places spread over the file, as glyph loads do.
  unsigned Touch(int count) const {
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) sum = sum * 31 + data[(size * static_cast<size_t>(i)) / count];
    return sum;
  }
};

TEST(ResidentMemory, AFontMappingIsNoLongerResidentAndStillReadsTheFile) {
  // The app's own font (a dependency of the package).
  const std::string font = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
  if (!std::filesystem::exists(font)) GTEST_SKIP() << font << " is not installed";
  Mapping map(font, PROT_READ, MAP_PRIVATE);
  ASSERT_NE(map.data, nullptr);
  const unsigned before = map.Touch(300);
  ASSERT_GT(ResidentKiB(map.data), 1024) << "300 reads over the file bring more than 1 MiB of it in";

  const platform::ReleasedMemory released = platform::ReleaseFontFilePages();
  EXPECT_GE(released.fontMappings, 1u);
  EXPECT_LT(ResidentKiB(map.data), 64);
  EXPECT_EQ(map.Touch(300), before) << "the pages come back from the file as they were";
}

TEST(ResidentMemory, MappingsThatMayHoldWrittenPagesAreLeft) {
  // A writable private mapping of a font file: its written page exists nowhere else.
  const auto dir = std::filesystem::temp_directory_path() / ("zarn-resident-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "Written.ttf").string();
  std::ofstream(path, std::ios::binary) << std::string(1 << 16, 'a');
  {
    Mapping map(path, PROT_READ | PROT_WRITE, MAP_PRIVATE);
    ASSERT_NE(map.data, nullptr);
    map.data[100] = 'z';
    platform::ReleaseFontFilePages();
    EXPECT_EQ(map.data[100], 'z');
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
