/*
 * Checks that bytes decode as a picture and reads its size; the result carries the bytes still
 * encoded, and the decoded pixels are dropped on return.
 */
#include <QByteArray>
#include <QImage>

#include "platform/net/HttpClient.h"

namespace platform::net {

std::optional<HttpImage> DecodeImage(std::string bytes) {
  if (bytes.empty()) return std::nullopt;
  QImage image;
  if (!image.loadFromData(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))) ||
      image.isNull())
    return std::nullopt;
  HttpImage out;
  out.width = image.width();
  out.height = image.height();
  out.bytes = std::move(bytes);
  return out;
}

}  // namespace platform::net
