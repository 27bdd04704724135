// zarn-cipher: seals and opens the app's encrypted texts with the same code the app
// uses: the shipped configuration tables, the project identifier record and the
// app-server envelope. Every command loads the cipher settings first.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "crypto/AESEncrypt.h"
#include "crypto/CryptoError.h"
#include "crypto/CryptoSettings.h"
#include "crypto/DESEncryption.h"
#include "crypto/Envelope.h"
#include "platform/core/Files.h"
#include "support/Log.h"
#include "support/Settings.h"

namespace {

using namespace ZarnGame;
using namespace ZarnGame::Encryption;

constexpr const char* kUsage = R"(usage: zarn-cipher [--settings FILE] COMMAND ...

Commands:
  seal-table --key KEY IN OUT   IN (JSON) -> OUT: upper-case hex of DES under KEY (8 ASCII letters)
  open-table --key KEY IN       prints the JSON of a sealed table
  seal-id IN OUT                IN (JSON) -> OUT: DES (local_des_key) over Base64 AES (local_aes_key)
  open-id IN                    prints the JSON of a sealed project identifier record
  envelope-encode [--user-id ID]
                                JSON body on standard input -> "key: <header>" and "C: <form value>"
                                (the request key is derived from ID, or from no user id)
  envelope-decode --key KEY     scrambled body on standard input -> its JSON; KEY is the 8-letter
                                request key or the 15-letter "key" header value

Options:
  --settings FILE   settings merged over the defaults (resources/settings/defaults.json
                    beside the program, else in the source tree)
  --help            this text

Exit status: 0 done, 1 bad input, 2 bad usage.
)";

// Thrown when the command line itself is wrong; main turns it into exit status 2 and a pointer to
// --help.
struct UsageError {
  std::string message;
};
// Thrown when the command line is fine but a file, a setting or the data is not; main turns it
// into exit status 1.
struct InputError {
  std::string message;
};

// The command line after parsing. Option names keep their leading dashes as map keys, so lookups
// use "--key" and not "key".
struct Args {
  std::string command;
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
  bool help = false;
};

// Sorts words by form, so options may stand before or after the command. "seal-table --key K a b"
// gives the command seal-table, the option --key with K, and the positionals a and b. A lone "--"
// or a word with a single dash other than -h counts as an ordinary word.
Args Parse(int argc, char** argv) {
  static const std::map<std::string, bool> kKnown = {{"--settings", true}, {"--key", true}, {"--user-id", true}};
  Args args;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so an unknown option later on the line is still an error.
      args.help = true;
    } else if (a.size() > 2 && a.rfind("--", 0) == 0) {
      if (!kKnown.contains(a)) throw UsageError{"unknown option " + a};
      if (i + 1 >= argc) throw UsageError{a + " needs a value"};
      // The next word is taken as the value whatever it looks like, even if it starts with dashes.
      // A repeated option keeps its last value.
      args.options[a] = argv[++i];
    } else if (args.command.empty()) {
      args.command = a;
    } else {
      args.positional.push_back(a);
    }
  }
  return args;
}

// Returns a reference into args, so it is valid only as long as args is.
const std::string& Option(const Args& args, const std::string& name) {
  auto it = args.options.find(name);
  if (it == args.options.end()) throw UsageError{args.command + " needs " + name};
  return it->second;
}

void Expect(const Args& args, size_t count, const char* shape) {
  if (args.positional.size() != count) throw UsageError{args.command + " takes " + shape};
}

// Rejects options that are known to the parser but mean nothing to this command, such as --user-id
// with seal-table. --settings passes with all commands because main loads the settings for each of
// them.
void Allow(const Args& args, std::initializer_list<const char*> names) {
  for (const auto& [name, value] : args.options) {
    if (name == "--settings") continue;
    bool ok = false;
    for (const char* n : names) ok = ok || name == n;
    if (!ok) throw UsageError{args.command + " does not take " + name};
  }
}

void LoadSettings(const Args& args) {
  // The file beside the program wins; the source tree path, fixed at build time, is tried only
  // when that one does not exist.
  std::string defaults = platform::Files::ExecutableDirectory() + "/resources/settings/defaults.json";
  if (!platform::Files::Exists(defaults)) defaults = ZARN_SOURCE_DIR "/resources/settings/defaults.json";
  auto it = args.options.find("--settings");
  const std::string overrides = it == args.options.end() ? std::string() : it->second;
  std::string error;
  // Three cases: with a defaults file, the overrides are merged over it; with no defaults but a
  // --settings file, that file is loaded alone; with neither, the comma expression stores the
  // message and yields false.
  const bool loaded = platform::Files::Exists(defaults) ? Settings::Load(defaults, overrides, &error)
                      : overrides.empty()                ? (error = "no settings file: " + defaults, false)
                                                         : Settings::Load(overrides, {}, &error);
  if (!loaded) throw InputError{error};
  // Hands the loaded settings to the ciphers, so this has to happen before Run seals or opens
  // anything.
  if (!ApplyCryptoSettings(Settings::All(), &error)) throw InputError{error};
}

// Strips blanks and line ends from both ends, as sealed texts in files often end in a newline.
// Text made only of blanks is emptied by the first loop and comes back as an empty string.
std::string Trimmed(std::string text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && space(text[start])) ++start;
  return text.substr(start);
}

std::string ReadFile(const std::string& path) {
  auto text = platform::Files::ReadText(path);
  if (!text) throw InputError{"cannot read " + path};
  return *text;
}

std::string ReadStdin() {
  // Stream buffer iterators read up to the end of input and keep white space, which formatted
  // reading would skip.
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
  std::string error;
  if (!platform::Files::WriteText(path, text, &error)) throw InputError{"cannot write " + path + ": " + error};
}

void RequireJson(const std::string& text, const std::string& what) {
  // With exceptions turned off, parse reports bad text as a discarded value. Only the syntax is
  // checked, so a bare number or string passes too.
  if (nlohmann::json::parse(text, nullptr, false).is_discarded()) throw InputError{what + " is not valid JSON"};
}

// Table keys are typed on a command line; a non-ASCII letter would silently become '?'.
std::string DesKey(const std::string& key) {
  bool ascii = key.size() == 8;
  // The range starts at 0x21 and so leaves out the space. The bytes are read as unsigned, so those
  // of a non-ASCII letter come out above 0x7E and are refused.
  for (unsigned char c : key) ascii = ascii && c >= 0x21 && c <= 0x7E;
  if (!ascii) throw UsageError{"--key must be 8 printable ASCII characters"};
  return key;
}

std::string Setting(const char* name) {
  // The name becomes a path from the root of the settings: local_aes_key is looked up as
  // "/local_aes_key". A missing setting and an empty one are treated alike.
  const std::string value = Settings::Text(std::string("/") + name);
  if (value.empty()) throw InputError{std::string("settings: \"") + name + "\" is missing"};
  return value;
}

void PrintText(const std::string& text) {
  // Written by length, so a zero byte in the text does not cut it short. A newline is added only
  // if the text lacks one at its end.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stdout);
}

// Each branch checks its options and argument count before it reads any input, so a usage mistake
// is reported before any file is touched.
int Run(const Args& args) {
  const std::string& c = args.command;
  if (c == "seal-table") {
    Allow(args, {"--key"});
    Expect(args, 2, "IN OUT");
    const std::string key = DesKey(Option(args, "--key"));
    const std::string json = ReadFile(args.positional[0]);
    RequireJson(json, args.positional[0]);
    // Comes last, after the JSON check and the encryption, so input that is refused leaves OUT as
    // it was.
    WriteFile(args.positional[1], DESEncryption::DESEncrypt(json, key, true));
  } else if (c == "open-table") {
    Allow(args, {"--key"});
    Expect(args, 1, "IN");
    const std::string key = DesKey(Option(args, "--key"));
    PrintText(DESEncryption::DESDnScript(Trimmed(ReadFile(args.positional[0])), key));
  } else if (c == "seal-id") {
    Allow(args, {});
    Expect(args, 2, "IN OUT");
    const std::string json = ReadFile(args.positional[0]);
    RequireJson(json, args.positional[0]);
    // The inner layer: AES turns the JSON into Base64 text, and DES then seals that text. open-id
    // has to undo them in the opposite order.
    auto aes = AESEncrypt::AesEncryptor_Base64(json, Setting("local_aes_key"));
    if (!aes) throw InputError{"AES encryption failed (is local_aes_key Base64 of a 16, 24 or 32 byte key?)"};
    WriteFile(args.positional[1], DESEncryption::DESEncrypt(*aes, Setting("local_des_key"), true));
  } else if (c == "open-id") {
    Allow(args, {});
    Expect(args, 1, "IN");
    // Removing the outer DES layer gives the Base64 text that the AES step below expects.
    const std::string base64 =
        DESEncryption::DESDnScript(Trimmed(ReadFile(args.positional[0])), Setting("local_des_key"));
    auto json = AESEncrypt::AesDecryptor_Base64(base64, Setting("local_aes_key"));
    if (!json) throw InputError{"AES decryption failed (wrong local_aes_key or damaged record)"};
    PrintText(*json);
  } else if (c == "envelope-encode") {
    Allow(args, {"--user-id"});
    Expect(args, 0, "no arguments (the body comes on standard input)");
    auto it = args.options.find("--user-id");
    // Without --user-id the key is derived from an empty id, so leaving the option out and passing
    // an empty value give the same key.
    const std::string key = Envelope::RequestKey(it == args.options.end() ? std::string() : it->second);
    // Trimmed before sealing, so the newline a shell adds to piped text does not become part of
    // the body.
    const std::string body = Trimmed(ReadStdin());
    RequireJson(body, "the body");
    const std::string header = Envelope::ScrambleKey(key);
    const std::string form = Envelope::SealBody(body, key);
    std::printf("key: %s\nC: %s\n", header.c_str(), form.c_str());
  } else if (c == "envelope-decode") {
    Allow(args, {"--key"});
    Expect(args, 0, "no arguments (the body comes on standard input)");
    std::string key = Option(args, "--key");
    // The length tells the two forms apart: 15 letters are a header value and are turned back into
    // the request key first. The check for 8 then covers both a key typed directly and the result
    // of this step.
    if (key.size() == 15) key = Envelope::UnscrambleKey(key);
    if (key.size() != 8) throw UsageError{"--key must be the 8-letter request key or the 15-letter header value"};
    PrintText(Envelope::OpenBody(Trimmed(ReadStdin()), key));
  } else {
    throw UsageError{c.empty() ? std::string("no command given") : "unknown command " + c};
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Console logging is turned off before anything else runs, so log lines do not mix with the text
  // a command prints.
  ZarnGame::Log::SetConsole(false);
  ZarnGame::Log::IsActive(false);
  try {
    const Args args = Parse(argc, argv);
    // Help is answered before the command and the settings are looked at, so it works without
    // either.
    if (args.help) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    // Names are checked before LoadSettings, so a mistyped command exits with 2 even when the
    // settings could not be loaded.
    if (args.command != "seal-table" && args.command != "open-table" && args.command != "seal-id" &&
        args.command != "open-id" && args.command != "envelope-encode" && args.command != "envelope-decode") {
      throw UsageError{args.command.empty() ? std::string("no command given") : "unknown command " + args.command};
    }
    LoadSettings(args);
    return Run(args);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "zarn-cipher: %s (see --help)\n", e.message.c_str());
    return 2;
  } catch (const InputError& e) {
    std::fprintf(stderr, "zarn-cipher: %s\n", e.message.c_str());
    return 1;
  } catch (const CryptoError& e) {
    std::fprintf(stderr, "zarn-cipher: %s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    // Catches what the libraries throw beyond the tool's own error types, so such a failure also
    // ends with a message and status 1.
    std::fprintf(stderr, "zarn-cipher: %s\n", e.what());
    return 1;
  }
}
