// Markdown for text elements: Qt's own importer (md4c) reads it, the app's look is put on
// the document (code on a tinted ground in a monospace face, ruled tables), and the scene
// gets it as rich text. Raw HTML is not read as such and images are dropped, so a text
// can never load anything.
#include "platform/qt/Markdown.h"

#include <algorithm>
#include <functional>

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <string_view>
#include <vector>

#include "platform/ui/Text.h"

namespace platform::ui::qt {
namespace {

constexpr QTextDocument::MarkdownFeatures kFeatures =
    QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub | QTextDocument::MarkdownNoHTML);
const QColor kCodeGround(0xEE, 0xF1, 0xF7);
const QColor kRule(0xC9, 0xD0, 0xDE);
const QColor kQuote(0x6B, 0x75, 0x8E);

bool IsCode(const QTextCharFormat& f) {
  return f.fontFixedPitch() || f.font().fixedPitch() || f.fontFamilies().toStringList().contains("monospace");
}

bool IsCodeBlock(const QTextBlock& b) {
  const QTextBlockFormat bf = b.blockFormat();
  return bf.hasProperty(QTextFormat::BlockCodeFence) || bf.hasProperty(QTextFormat::BlockCodeLanguage);
}

// Code in the element's own size (the importer's fixed font brings a point size of its own).
QTextCharFormat CodeFormat(QTextCharFormat f, bool ground) {
  f.clearProperty(QTextFormat::FontPointSize);
  f.clearProperty(QTextFormat::FontPixelSize);
  f.setFontFamilies(QStringList{"monospace"});
  f.setFontFixedPitch(true);
  if (ground) f.setBackground(kCodeGround);
  return f;
}

void Dress(QTextDocument& doc) {
  struct Range {
    int from, to;
    QTextCharFormat format;
  };
  std::vector<Range> code;
  std::vector<int> images;
  QTextCursor cursor(&doc);
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const bool block = IsCodeBlock(b);
    if (block) {
      QTextBlockFormat bf = b.blockFormat();
      bf.setBackground(kCodeGround);
      cursor.setPosition(b.position());
      cursor.setBlockFormat(bf);
    }
    if (b.blockFormat().hasProperty(QTextFormat::BlockQuoteLevel) && b.blockFormat().intProperty(QTextFormat::BlockQuoteLevel) > 0) {
      QTextCharFormat grey;
      grey.setForeground(kQuote);
      cursor.setPosition(b.position());
      cursor.setPosition(b.position() + b.length() - 1, QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(grey);
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat f = frag.charFormat();
      if (f.isImageFormat()) {
        for (int i = frag.length() - 1; i >= 0; --i) images.push_back(frag.position() + i);
      } else if (block || IsCode(f)) {
        code.push_back({frag.position(), frag.position() + frag.length(), CodeFormat(f, !block)});
      }
    }
  }
  for (const Range& r : code) {
    cursor.setPosition(r.from);
    cursor.setPosition(r.to, QTextCursor::KeepAnchor);
    cursor.setCharFormat(r.format);
  }
  // Back to front: a removal does not move the positions still to come.
  std::sort(images.begin(), images.end(), std::greater<int>());
  for (int pos : images) {
    cursor.setPosition(pos);
    cursor.setPosition(pos + 1, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat tf = table->format();
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderBrush(kRule);
    tf.setBorderCollapse(true);
    tf.setCellSpacing(0);
    tf.setCellPadding(8);
    table->setFormat(tf);
  }
}

}  // namespace

QString MarkdownToRichText(const std::string& markdown) {
  QTextDocument doc;
  doc.setMarkdown(QString::fromStdString(markdown), kFeatures);
  Dress(doc);
  QString html = doc.toHtml();
  // The scene's element gives the face and size: the document's own defaults are dropped.
  const qsizetype body = html.indexOf("<body");
  if (body >= 0) {
    const qsizetype end = html.indexOf('>', body);
    if (end > body) html.replace(body, end - body + 1, "<body>");
  }
  return html;
}

}  // namespace platform::ui::qt

namespace platform::ui {

std::string MarkdownRichText(const std::string& markdown) { return qt::MarkdownToRichText(markdown).toStdString(); }

std::string MarkdownPlainText(const std::string& markdown) {
  QTextDocument doc;
  doc.setMarkdown(QString::fromStdString(markdown), qt::kFeatures);
  QString text = doc.toPlainText();
  text.replace(QChar(0x2029), '\n').replace(QChar(0x2028), '\n').replace(QChar(0xFFFC), QString());
  return text.trimmed().toStdString();
}

namespace {
std::string_view LTrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}
bool AllOf(std::string_view s, char c) { return !s.empty() && s.find_first_not_of(c) == std::string_view::npos; }
bool TableLine(std::string_view s) { return !LTrim(s).empty() && LTrim(s).front() == '|'; }
bool FenceLine(std::string_view s) { return s.substr(0, 3) == "```" || s.substr(0, 3) == "~~~"; }

// A line that is only the mark of a block to come (a list item, a heading, a quote) makes
// an empty block until its text arrives: it waits for the first character of that text.
bool LoneBlockMark(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty()) return false;
  if (s == "-" || s == "+" || s == ">" || s.find_first_not_of('#') == std::string_view::npos) return s.size() <= 6;
  size_t digits = 0;
  while (digits < s.size() && s[digits] >= '0' && s[digits] <= '9') ++digits;
  if (digits == 0 || digits > 9) return false;
  return digits == s.size() || (digits + 1 == s.size() && (s.back() == '.' || s.back() == ')'));
}
}  // namespace

std::string MarkdownWhileTyping(const std::string& typed) {
  std::vector<std::string_view> lines;
  const std::string_view all(typed);
  for (size_t start = 0;;) {
    const size_t nl = all.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, nl - start));
    start = nl + 1;
  }
  std::string tail(lines.back());  // the line being typed ("" right after a line break)
  lines.pop_back();

  bool inFence = false;
  char fenceChar = 0;
  size_t fenceLen = 0;
  for (std::string_view line : lines) {
    const std::string_view t = LTrim(line);
    if (t.size() < 3 || (t[0] != '`' && t[0] != '~')) continue;
    const size_t run = t.find_first_not_of(t[0]);
    const size_t n = run == std::string_view::npos ? t.size() : run;
    if (n < 3) continue;
    if (!inFence) {
      inFence = true;
      fenceChar = t[0];
      fenceLen = n;
    } else if (t[0] == fenceChar && n >= fenceLen && LTrim(t.substr(n)).empty()) {
      inFence = false;
    }
  }

  const std::string_view lt = LTrim(tail);
  if (inFence) {
    // A closing fence on its way shows as nothing rather than as code.
    if (AllOf(lt, fenceChar)) tail.clear();
  } else {
    if (AllOf(lt, '`') || AllOf(lt, '~') || TableLine(lt) || LoneBlockMark(lt)) tail.clear();
    // A table's header row waits for its rule: until then it would read as a paragraph.
    if (tail.empty() && !lines.empty() && TableLine(lines.back()) &&
        (lines.size() < 2 || !TableLine(lines[lines.size() - 2])))
      lines.pop_back();
    if (!tail.empty() && !FenceLine(LTrim(tail))) {
      // A run of stars at the end is emphasis opening or closing: the balance below closes it.
      while (!tail.empty() && (tail.back() == '*' || tail.back() == ' ')) tail.pop_back();
      size_t ticks = 0, strong = 0;
      for (size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] == '`') {
          ++ticks;
        } else if (ticks % 2 == 0 && tail[i] == '*' && i + 1 < tail.size() && tail[i + 1] == '*') {
          ++strong;
          ++i;
        }
      }
      if (ticks % 2 == 1) {
        tail += '`';
      } else if (strong % 2 == 1) {
        tail += "**";
      }
    }
  }

  std::string out;
  out.reserve(typed.size() + 4);
  for (std::string_view line : lines) {
    out.append(line);
    out += '\n';
  }
  out += tail;
  return out;
}

}  // namespace platform::ui
