// Runs a fuzz target without libFuzzer: every file of its corpus once, then a number of
// inputs mutated from them with a fixed seed, so a run is the same every time and a
// crash found once stays found. A failing input is written to the working directory.
//   fuzz-replay-NAME [--mutations N] [--seed S] DIR_OR_FILE...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Input = std::vector<uint8_t>;

Input ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Input(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The input under way, kept on disk so that a crash leaves it behind.
void Keep(const Input& input) {
  std::ofstream out("fuzz-replay-last-input", std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
}

// One to four edits of the kinds a fuzzer makes: a flipped bit, a byte set, inserted or
// removed, an interesting byte, a copied slice, a splice with another input, a cut.
Input Mutate(const std::vector<Input>& corpus, std::mt19937_64& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  Input out = corpus[pick(corpus.size())];
  static const uint8_t kInteresting[] = {0, 1, 0x7f, 0x80, 0xff, '"', '\\', '{', '}', '[', ']', ':', ',', '%', '&', '=', '+', '*'};
  const int edits = 1 + static_cast<int>(pick(4));
  for (int e = 0; e < edits; ++e) {
    switch (pick(8)) {
      case 0:
        if (!out.empty()) out[pick(out.size())] ^= static_cast<uint8_t>(1u << pick(8));
        break;
      case 1:
        if (!out.empty()) out[pick(out.size())] = static_cast<uint8_t>(rng());
        break;
      case 2: out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)), static_cast<uint8_t>(rng())); break;
      case 3:
        if (!out.empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size())));
        break;
      case 4:
        if (!out.empty()) out[pick(out.size())] = kInteresting[pick(sizeof kInteresting)];
        break;
      case 5:
        if (!out.empty()) {
          const size_t from = pick(out.size()), length = 1 + pick(std::min<size_t>(64, out.size() - from));
          const Input slice(out.begin() + static_cast<std::ptrdiff_t>(from),
                            out.begin() + static_cast<std::ptrdiff_t>(from + length));
          out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)), slice.begin(), slice.end());
        }
        break;
      case 6: {
        const Input& other = corpus[pick(corpus.size())];
        const size_t cut = pick(out.size() + 1), from = pick(other.size() + 1);
        out.resize(cut);
        out.insert(out.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      case 7: out.resize(pick(out.size() + 1)); break;
    }
  }
  if (out.size() > 1 << 16) out.resize(1 << 16);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  long mutations = 0;
  uint64_t seed = 1;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--mutations" || arg == "--seed") && i + 1 < argc) {
      const std::string value = argv[++i];
      char* end = nullptr;
      const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
      if (*end != '\0') {
        std::fprintf(stderr, "%s wants a number, not %s\n", arg.c_str(), value.c_str());
        return 2;
      }
      if (arg == "--mutations") mutations = static_cast<long>(n);
      else seed = n;
      continue;
    }
    std::error_code ec;
    if (std::filesystem::is_directory(arg, ec)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else if (std::filesystem::is_regular_file(arg, ec)) {
      files.emplace_back(arg);
    } else {
      std::fprintf(stderr, "no such corpus: %s\n", arg.c_str());
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Input> corpus;
  for (const auto& f : files) corpus.push_back(ReadFile(f));
  if (corpus.empty()) {
    std::fprintf(stderr, "an empty corpus\n");
    return 2;
  }
  for (const auto& input : corpus) {
    Keep(input);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::mt19937_64 rng(seed);
  for (long i = 0; i < mutations; ++i) {
    const Input input = Mutate(corpus, rng);
    Keep(input);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::remove("fuzz-replay-last-input");
  std::printf("%zu corpus inputs and %ld mutated ones ran\n", corpus.size(), mutations);
  return 0;
}
