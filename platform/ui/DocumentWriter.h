#pragma once
// Writes a text given as Markdown to a file as Markdown, HTML or PDF, through Qt's own text
// document and PDF writer. Works without a window: a program with no application object
// gets an offscreen one for the call.
#include <optional>
#include <string>

namespace platform::ui {

enum class DocumentFormat { Markdown, Html, Pdf };

// "md", "html", "pdf"; nullopt for anything else.
std::optional<DocumentFormat> DocumentFormatOf(const std::string& name);
const char* DocumentSuffix(DocumentFormat format);

// The whole file is written or none of it (a temporary file renamed); false with *error.
bool WriteDocument(const std::string& markdown, const std::string& title, DocumentFormat format,
                   const std::string& path, std::string* error);

}  // namespace platform::ui
