// A picture made by the window layer's backend: the program's icon or the
// browse buttons' magnifying glass. A value; copies share the picture.
//
// Window thread, once the Application exists.
#pragma once

#include <memory>
#include <string_view>
#include <utility>

namespace replivo::ui {

class Image {
 public:
  // The backend's picture (qt/image_data.h).
  struct Data;

  // No picture.
  Image() = default;
  explicit Image(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

  // The 16 x 16 magnifying glass drawn by our own code: a round lens with a
  // light glass and a dark rim, a handle toward the bottom right, on a
  // transparent ground.
  static Image Magnifier();
  // The icon group `name` of the program's resources, in every size the
  // group holds; no picture when the resources have no such group.
  static Image FromResources(std::string_view name);

  bool IsNull() const { return data_ == nullptr; }
  const Data* data() const { return data_.get(); }

 private:
  std::shared_ptr<const Data> data_;
};

}  // namespace replivo::ui
