/*
 * Turns Markdown text into a Markdown, HTML or PDF file by loading it into a QTextDocument and
 * writing that out. The output goes through QSaveFile, so an existing file at the path is replaced
 * only when the commit succeeds.
 */
#include "platform/ui/DocumentWriter.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <memory>

namespace platform::ui {

namespace {
QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

// The match is exact: "pdf" is known, "PDF" or ".pdf" gives nothing.
std::optional<DocumentFormat> DocumentFormatOf(const std::string& name) {
  if (name == "md") return DocumentFormat::Markdown;
  if (name == "html") return DocumentFormat::Html;
  if (name == "pdf") return DocumentFormat::Pdf;
  return std::nullopt;
}

const char* DocumentSuffix(DocumentFormat format) {
  switch (format) {
    case DocumentFormat::Markdown: return "md";
    case DocumentFormat::Html: return "html";
    case DocumentFormat::Pdf: return "pdf";
  }
  return "";
}

bool WriteDocument(const std::string& markdown, const std::string& title, DocumentFormat format,
                   const std::string& path, std::string* error) {
  // Fonts and page layout need a GUI application; a command-line run gets one without a window.
  std::unique_ptr<QGuiApplication> own;
  if (!QGuiApplication::instance()) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps referring to argc and argv for as long as it lives, hence the statics.
    static int argc = 1;
    static char name[] = "zarn-assistant";
    static char* argv[] = {name, nullptr};
    own = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Declared after the application object, so it is destroyed before it.
  QTextDocument document;
  document.setMarkdown(Q(markdown));
  document.setMetaInformation(QTextDocument::DocumentTitle, Q(title));
  QSaveFile file(Q(path));
  if (!file.open(QIODevice::WriteOnly)) {
    if (error) *error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  if (format == DocumentFormat::Pdf) {
    // The writer lives in this block alone, so it is gone before the file is committed.
    QPdfWriter pdf(&file);
    pdf.setTitle(Q(title));
    pdf.setCreator(QStringLiteral("zarn-assistant"));
    pdf.setPageSize(QPageSize(QPageSize::A4));
    // At 150 dots per inch an A4 page is about 1240 dots wide.
    pdf.setResolution(150);
    document.print(&pdf);
  } else {
    const QString text = format == DocumentFormat::Html ? document.toHtml() : document.toMarkdown();
    file.write(text.toUtf8());
  }
  if (!file.commit()) {
    if (error) *error = "cannot write " + path + ": " + file.errorString().toStdString();
    return false;
  }
  return true;
}

}  // namespace platform::ui
