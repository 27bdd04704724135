#pragma once
// Markdown for the scene's text items: the rich text a Markdown text is shown as.
#include <QString>
#include <string>

namespace platform::ui::qt {

QString MarkdownToRichText(const std::string& markdown);

}  // namespace platform::ui::qt
