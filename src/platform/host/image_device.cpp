/*
 * Builds a writable FAT volume in layers, from the locked image file through the partition's
 * window to the writer, and gives up with null at the first layer that fails.
 */
#include "platform/host/image_device.h"

#include <utility>

namespace dosinst {

std::unique_ptr<WritableImage> WritableImage::open(const std::string& path, int partition,
                                                   FatWriter::Clock clock, std::string& error) {
  auto image = std::make_unique<WritableImage>();
  image->file = ImageDevice::open(path, error);
  if (image->file == nullptr) return nullptr;
  if (!find_volume(*image->file, partition, image->place, error)) return nullptr;
  // Limits the writer to the partition's range. Members are destroyed in reverse order, so the
  // writer goes before the window and the file.
  image->window = std::make_unique<DeviceWindow>(*image->file, image->place.offset, image->place.size);
  image->writer = FatWriter::open(*image->window, std::move(clock), error);
  if (image->writer == nullptr) return nullptr;
  return image;
}

}  // namespace dosinst
