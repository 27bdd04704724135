/*
 * Turns the command line into one AppOptions value and supplies the help and version texts. Parse
 * walks the arguments left to right, matching each against the known options, and stops at the
 * first one it cannot accept. It checks the two address options through ConnectionChoice as it
 * meets them and the pairing of upstream and model after the loop. Parse fills the object it is
 * given; Current hands out a separate one shared by the whole process.
 */
#include "startup/AppOptions.h"

#include "app/ConnectionChoice.h"

namespace ZarnGame {

bool AppOptions::Parse(const std::vector<std::string>& args, AppOptions& out, std::string* error) {
  // Starts from the defaults, so nothing from an earlier parse survives. On failure, out keeps
  // whatever was read before the bad argument. A repeated option overwrites its earlier value.
  out = AppOptions();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Reads the value in either form, "--model=x" or "--model" "x". It captures i by reference
    // and, in the second form, steps it onto the value so that the loop does not take the value
    // for an option.
    auto value = [&](std::string& into) {
      std::string name = a;
      if (size_t eq = a.find('='); eq != std::string::npos) {
        into = a.substr(eq + 1);
        return !into.empty() || (error && (*error = name.substr(0, eq) + " needs a value", false));
      }
      // A following word that starts with "--" counts as the next option, so "--model --log"
      // reports a missing value. A value that really starts with "--" needs the '=' form.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        if (error) *error = name + " needs a value";
        return false;
      }
      into = args[++i];
      return true;
    };
    // Matches the bare name or the name followed by '=', so a longer name such as "--serverx" is
    // not taken for "--server".
    auto is = [&](const char* name) { return a == name || a.rfind(std::string(name) + "=", 0) == 0; };
    // The flags compare the whole argument, so "--log=1" ends as an unknown option. Help does not
    // end the parse: a bad argument after it still fails.
    if (a == "--help" || a == "-h") out.help = true;
    else if (a == "--version") out.version = true;
    else if (a == "--headless") out.headless = true;
    else if (a == "--log") out.log = true;
    else if (is("--server")) {
      if (!value(out.server)) return false;
      if (!ConnectionChoice::IsHttpAddress(out.server)) {
        if (error)
          *error = "--server needs an http or https address with a host and a port from 1 to 65535, not \"" +
                   out.server + "\"";
        return false;
      }
    }
    else if (is("--settings")) { if (!value(out.settings)) return false; }
    else if (is("--data-dir")) { if (!value(out.dataDir)) return false; }
    else if (is("--ca-file")) { if (!value(out.caFile)) return false; }
    else if (is("--drive")) { if (!value(out.drive)) return false; }
    else if (is("--upstream")) {
      if (!value(out.upstream)) return false;
      if (!ConnectionChoice::IsHttpAddress(out.upstream)) {
        if (error) *error = "--upstream needs an http or https address, not \"" + out.upstream + "\"";
        return false;
      }
    }
    else if (is("--model")) { if (!value(out.model)) return false; }
    else {
      if (error) *error = "unknown option " + a;
      return false;
    }
  }
  // Checked after the loop so that the two options may come in either order. A model without an
  // upstream passes.
  if (!out.upstream.empty() && out.model.empty()) {
    if (error) *error = "--upstream needs --model NAME";
    return false;
  }
  return true;
}

// ZARN_VERSION is a macro that must be defined before this point; this file gives it no fallback.
std::string AppOptions::VersionText() { return std::string("zarn-assistant ") + ZARN_VERSION + "\n"; }

// Written by hand apart from the branches in Parse, so a new option has to be added in both
// places. Parse itself has no branch for the history word and would refuse it as an unknown
// option.
std::string AppOptions::Usage() {
  return "Usage: zarn-assistant [options]\n"
         "  --server URL       app-server base address (also the moderation and WeChat API hosts\n"
         "                     unless a settings file names others)\n"
         "  --settings FILE    JSON overrides of build settings and identifiers\n"
         "  --data-dir DIR     persistent data directory (default under the XDG data home)\n"
         "  --ca-file FILE     CA certificates (PEM) trusted beside the system's for HTTPS, for a\n"
         "                     private deployment (also the settings key \"ca_file\")\n"
         "  --upstream URL     answer through this OpenAI-compatible base address (e.g.\n"
         "                     https://api.openai.com/v1), for this run; the API key is the one\n"
         "                     stored in the settings for that address, else $ZARN_API_KEY\n"
         "  --model NAME       the model to ask there (needed with --upstream)\n"
         "  Without --server (and no server named in the settings file or on the settings screen)\n"
         "  the app starts zarn-server itself on loopback, with its data in DIR/server, and ends\n"
         "  it when it quits; --upstream and --model, or the settings screen, give it a model.\n"
         "  --headless         offscreen window with software rendering\n"
         "  --drive SCRIPT     run a UI automation script, then quit (exit code 0 when every step passed,\n"
         "                     2 when the script cannot run)\n"
         "  --log              turn logging on (console and log file)\n"
         "  --version          print the version and quit\n"
         "  --help             this text\n"
         "  history ...        the stored conversations: list, search, export, export-all, import\n"
         "                     (zarn-assistant history --help)\n";
}

// Made with defaults on the first call and returned by reference, so a caller's changes are seen
// by later callers. Only its construction is guarded against concurrent threads, not later reads
// and writes.
AppOptions& AppOptions::Current() {
  static AppOptions options;
  return options;
}

}  // namespace ZarnGame
