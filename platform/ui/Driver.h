#pragma once
// UI automation: runs a script of steps against the live window, one step a line, inside
// the engine's frames (waits and expectations poll once per frame against real time).
// Each step prints "ok <step>" or "FAIL <step>: <why>"; the run stops at the first failure.
//
//   tap PATH                       type PATH TEXT              toggle PATH on|off
//   back                           wait SECONDS                wait-until PATH visible|hidden [TIMEOUT]
//   expect-text PATH TEXT [TIMEOUT]        expect-visible-text TEXT [TIMEOUT]
//   expect-tip TEXT [TIMEOUT]              a tip with that text shows on top (OnTop)
//   expect-clipboard TEXT [SECONDS]        the desktop's clipboard holds TEXT (unquoted,
//                                          \n stands for a line break)
//   expect-focus PATH              that element holds the keyboard focus
//   dump [PATH]                    (the element with the keyboard focus is marked "focused")
//   screenshot FILE                quit
//   key Escape|Return|Enter|Space  the key pressed on the window, as the keyboard would
//                                  (back presses the app's back key itself; Escape comes to it);
//                                  also Tab, PageUp, PageDown, Home, End, Up, Down, Left, Right,
//                                  a letter or digit, and modifiers before it: key Ctrl+C, key
//                                  Shift+Tab
//   drag PATH FROMX,FROMY TOX,TOY  the mouse pressed at one point of the element, moved to the
//                                  other and let go (the element's units from its top-left
//                                  corner, y downward): selects the words of a selectable text
//   wait-frame [PATH] [TIMEOUT]    the window puts a frame on screen (one in which PATH shows);
//                                  the line is printed at that moment, for timing the screen
//   wait-raised [TIMEOUT]          another start on the same data folder raised the window
//   expect-property PATH NAME VALUE [TIMEOUT]
//                                  the element's QML property (font.pixelSize, color) reads
//                                  VALUE; a colour as #rrggbb (#aarrggbb when translucent)
//   window WIDTHxHEIGHT            resizes the window (logical pixels); the screens reflow
//   expect-inside PATH [TIMEOUT]   the element shows and lies wholly inside the window
//
// PATH: "UI/<LAYER>/<View>/child/path" (from the canvas), list items as PATH[INDEX]/child.
// TEXT: the rest of the line, or a "quoted text" (then a TIMEOUT may follow); without
// quotes a final number is the TIMEOUT. TIMEOUT defaults to 5 seconds; it and SECONDS are
// at most kMaxSeconds. Blank lines and lines starting with # are skipped.
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/ui/Node.h"

namespace platform::ui {

struct DriverStep {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string source;  // the line as written
};

class Driver {
 public:
  // The longest wait or time-out a step may ask for: an hour, far beyond any run.
  static constexpr double kMaxSeconds = 3600;

  // Parses a script; false (with *error naming the line) on a malformed step.
  static bool Parse(const std::string& script, std::vector<DriverStep>& steps, std::string* error);

  // The answer to expect-tip: the tips with this text that show now.
  static void SetTipProbe(std::function<std::vector<Node>(const std::string&)> probe);
  // Whether the user sees the node: it shows (active, opacity above 0), its centre lies
  // inside the window, and nothing drawn after it covers that centre. Else *why says which.
  static bool OnTop(const Node& node, std::string* why = nullptr);
  // Where paths are resolved ("UI/..." strips "UI/" and looks under this node).
  static void SetCanvas(const Node& canvas);
  // Resolves a path (with [INDEX] list items, scrolling them into view).
  static Node Resolve(const std::string& path);
  // Prints the element tree below node.
  static void Dump(const Node& node, std::ostream& out);

  // Reads and parses a script file; false (with *error saying why) for a file that cannot
  // be read (a folder included), a malformed step or a script without steps.
  static bool Load(const std::string& scriptFile, std::vector<DriverStep>& steps, std::string* error);

  // Starts the steps in the current engine; `done` gets the exit code (0 all ok, 1 a
  // failed step). Output goes to `out`.
  static void Start(std::vector<DriverStep> steps, std::ostream& out, std::function<void(int)> done);
};

}  // namespace platform::ui
