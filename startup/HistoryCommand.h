#pragma once
// `zarn-assistant history ...`: the stored conversations from the command line, without a
// window: list, search, export one, export all to an archive, import an archive.
#include <iosfwd>
#include <string>
#include <vector>

namespace ZarnGame {

struct HistoryCommand {
  // Whether the words of the command line ask for it: "history" is the first word that is
  // neither an option nor an option's value.
  static bool Wanted(const std::vector<std::string>& args);
  // Runs it; 0 done, 1 a file that could not be read or written, 2 a bad command, id or format.
  static int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
  static std::string Usage();
};

}  // namespace ZarnGame
