#pragma once
// Images (the QML type ZImage of the Zarn module): a sprite (or a plain colour when it has
// none) drawn tinted by the image colour, optionally greyed by a material value and
// filled partially.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Node.h"

namespace platform::ui {

// A picture in memory, shared by the images that show it.
class Sprite {
 public:
  struct Data;
  Sprite() = default;
  // From an image file (.png, .jpg); invalid when unreadable.
  static Sprite FromFile(const std::string& path);
  // From encoded bytes (a download); invalid when they are not a picture.
  static Sprite FromBytes(const std::vector<uint8_t>& bytes);
  bool Valid() const { return data_ != nullptr; }
  explicit operator bool() const { return Valid(); }
  int Width() const;
  int Height() const;
  std::string Source() const;  // the file, or "" for bytes
  friend bool operator==(const Sprite& a, const Sprite& b) { return a.data_ == b.data_; }
  const std::shared_ptr<Data>& data() const { return data_; }
  explicit Sprite(std::shared_ptr<Data> d) : data_(std::move(d)) {}

 private:
  std::shared_ptr<Data> data_;
};

enum class ImageType { Simple = 0, Sliced = 1, Filled = 3 };
enum class FillMethod { Horizontal = 0, Vertical = 1 };
// For Horizontal: 0 = from the left, 1 = from the right; for Vertical: 0 = from the bottom, 1 = from the top.
enum class FillOrigin { LeftOrBottom = 0, RightOrTop = 1 };

class ImageElement {
 public:
  ImageElement() = default;
  static ImageElement Of(const Node& node);
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  Node node() const { return node_; }

  Sprite GetSprite() const;
  void SetSprite(const Sprite& sprite);
  Color GetColor() const;
  void SetColor(Color c);
  ImageType Type() const;
  void SetType(ImageType type);
  FillMethod GetFillMethod() const;
  void SetFillMethod(FillMethod m);
  FillOrigin GetFillOrigin() const;
  void SetFillOrigin(FillOrigin o);
  // Clamped to 0..1.
  float FillAmount() const;
  void SetFillAmount(float amount);
  // The node's size becomes the sprite's size in pixels.
  void SetNativeSize();
  // The grey material: 0 draws the picture as it is, 1 fully grey.
  bool HasMaterial() const;
  float MaterialValue() const;
  void SetMaterialValue(float value);
  void ClearMaterial();
  // Whether the image takes pointer input (and so blocks what lies below it).
  bool RaycastTarget() const;
  void SetRaycastTarget(bool on);
  // The template marks raw images (a picture without sprite settings) with `raw: true`.
  bool IsRaw() const;

 private:
  explicit ImageElement(Node n) : node_(std::move(n)) {}
  Node node_;
};

}  // namespace platform::ui
