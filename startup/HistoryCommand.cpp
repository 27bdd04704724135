/*
 * Runs the stored-conversation commands in a terminal. Wanted tells the caller whether the command
 * line asks for them, and Run does the work: one pass splits options from words, then the data
 * folder is set, the store is fetched and the first word picks the branch. Results go to the out
 * stream and complaints to err, so a listing can be piped; the return value is meant as the exit
 * code.
 */
#include "startup/HistoryCommand.h"

#include <charconv>
#include <ostream>

#include "chat/ConversationExport.h"
#include "chat/QuestionAllData.h"
#include "platform/core/ConversationStore.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Files.h"
#include "platform/ui/DocumentWriter.h"
#include "support/StringExtends.h"

namespace ZarnGame {

namespace {

using Store = platform::ConversationStore;

// Options that take a value, as the app's own command line has them.
bool TakesValue(const std::string& a) {
  // Wanted and Run both rely on this list to step over values: an option missing here would have
  // its value taken for a word. The "--name=value" spelling does not match, as it carries its
  // value itself.
  return a == "--data-dir" || a == "--settings" || a == "--server" || a == "--drive" || a == "--format" || a == "-o";
}

// One field of a tab-separated listing: no tabs or line breaks inside.
std::string Field(std::string text) { return StringExtends::OneLine(std::move(text)); }

// Turns the store's match marks into square brackets, so a hit reads like "the [word] found".
std::string Shown(std::string text) {
  for (auto [mark, shown] : {std::pair{Store::kMarkOpen, "["}, std::pair{Store::kMarkClose, "]"}})
    for (size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += 1) text.replace(at, 1, shown);
  return Field(text);
}

}  // namespace

// The first plain word decides. With "--data-dir d history list" the option and its value d are
// skipped and "history" answers true; "list history" answers false.
bool HistoryCommand::Wanted(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("-", 0) == 0) {
      if (TakesValue(a)) ++i;
      continue;
    }
    return a == "history";
  }
  return false;
}

std::string HistoryCommand::Usage() {
  return "Usage: zarn-assistant [--data-dir DIR] history COMMAND\n"
         "  list                                   one line per conversation, newest first:\n"
         "                                         id, kind, pairs, last activity (ISO 8601), title\n"
         "  search WORDS...                        hits: conversation id, message time, text around the match\n"
         "  export ID --format md|html|pdf -o FILE one conversation as a document\n"
         "  export-all -o FILE                     every conversation to one archive (JSON)\n"
         "  import FILE                            an archive merged in; what is here already stays\n";
}

int HistoryCommand::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::vector<std::string> words;
  std::string dataDir, format, output;
  // Returns 2 so that a branch can complain and leave in one statement.
  auto bad = [&](const std::string& why) {
    err << "zarn-assistant history: " << why << "\n\n" << Usage();
    return 2;
  };
  // Only the first "history" names the command. A later one is an ordinary word, so "history
  // search history" looks for "history".
  bool seenHistory = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* into = a == "--data-dir" ? &dataDir : a == "--format" ? &format : a == "-o" ? &output : nullptr;
    if (into) {
      if (i + 1 >= args.size()) return bad(a + " needs a value");
      *into = args[++i];
    } else if (a.rfind("--data-dir=", 0) == 0) {
      // 11 is the length of "--data-dir=", as 9 below is that of "--format=".
      dataDir = a.substr(11);
    } else if (a.rfind("--format=", 0) == 0) {
      format = a.substr(9);
    } else if (a == "--log" || a == "--headless") {
    } else if (TakesValue(a)) {
      ++i;  // the app's other options mean nothing here
    } else if (!seenHistory && a == "history") {
      seenHistory = true;
    } else if (a.rfind("--", 0) == 0 && !seenHistory) {
      // Refused only ahead of "history". After it such a word is kept, which is how "history
      // --help" reaches the help test below.
      return bad("unknown option " + a);
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) return bad("no command");
  // Answered before the store is fetched, so help works whatever state the data folder is in.
  if (words[0] == "--help" || words[0] == "help") {
    out << Usage();
    return 0;
  }
  // Diagnostics of the stores go to standard error, not among the listing.
  platform::SetLogSink([](platform::LogLevel, std::string_view) {});
  // Must come before the store is fetched, so that the store and the message about it refer to the
  // named folder.
  if (!dataDir.empty()) platform::SetPersistentDataPath(dataDir);
  const std::string command = words[0];
  words.erase(words.begin());
  Store& store = QuestionAllData::Store();
  // A store held only in memory counts as a failure here: an import into it would be gone when the
  // process ends.
  if (store.InMemory()) {
    err << "zarn-assistant history: the conversation store in " << platform::PersistentDataPath()
        << " cannot be opened\n";
    return 1;
  }

  if (command == "list") {
    if (!words.empty()) return bad("list takes no words");
    for (const auto& c : store.List())
      out << c.id << '\t' << c.kind << '\t' << c.pairs << '\t' << Store::IsoTime(c.updated) << '\t' << Field(c.title)
          << '\n';
    return 0;
  }
  if (command == "search") {
    if (words.empty()) return bad("search needs words");
    std::string query;
    // The shell has already split the query; joining with single spaces makes "search red car"
    // look for "red car" without quotes.
    for (const auto& w : words) query += (query.empty() ? "" : " ") + w;
    for (const auto& hit : store.Search(query))
      out << hit.conversation << '\t' << Store::IsoTime(hit.time) << '\t' << Shown(hit.text) << '\n';
    return 0;
  }
  if (command == "export") {
    if (words.size() != 1) return bad("export needs one conversation id");
    int64_t id = 0;
    const std::string& text = words[0];
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // The whole word has to be the number: "12abc" stops at the "a" and is refused, as are an
    // empty word, one too large for 64 bits and an id the store does not hold.
    if (ec != std::errc() || end != text.data() + text.size() || !store.Find(id))
      return bad("no conversation with the id \"" + text + "\" (history list shows them)");
    const auto documentFormat = platform::ui::DocumentFormatOf(format);
    if (!documentFormat) return bad(format.empty() ? "export needs --format md|html|pdf" : "unknown format \"" + format + "\" (md, html or pdf)");
    if (output.empty()) return bad("export needs -o FILE");
    std::string error;
    if (!ConversationExport::Write(store, id, *documentFormat, output, &error)) {
      err << "zarn-assistant history: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (command == "export-all") {
    if (!words.empty()) return bad("export-all takes no words");
    if (output.empty()) return bad("export-all needs -o FILE");
    std::string error;
    if (!platform::Files::WriteText(output, store.ExportArchive(), &error)) {
      err << "zarn-assistant history: cannot write " << output << ": " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (command == "import") {
    if (words.size() != 1) return bad("import needs one archive file");
    // A file that cannot be read ends with 1, while one that is read but refused as an archive
    // ends with 2.
    const auto text = platform::Files::ReadText(words[0]);
    if (!text) {
      err << "zarn-assistant history: cannot read " << words[0] << "\n";
      return 1;
    }
    std::string error;
    const auto added = store.ImportArchive(*text, &error);
    // Only a missing count is a failure; a count of zero still reports success.
    if (!added) return bad(words[0] + ": " + error);
    out << "imported " << *added << " messages\n";
    return 0;
  }
  return bad("unknown command \"" + command + "\"");
}

}  // namespace ZarnGame
