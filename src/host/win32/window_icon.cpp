#include "host/win32/window_icon.h"

#include <cstring>
#include <string>

#include "support/os/windows/error_text.h"

namespace pavo::win32 {

std::vector<std::uint8_t> RgbaToBgra(const RgbaImageView& image) {
  auto rgba = image.bytes();
  std::vector<std::uint8_t> bgra(rgba.begin(), rgba.end());
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  return bgra;
}

Result<UniqueIcon> CreateIconFromRgba(const RgbaImageView& image) {
  if (image.width <= 0 || image.height <= 0 || !image.pixels) return Fail("empty icon image");
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // rows top to bottom, like the image
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap colour(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!colour || !bits) return Fail("cannot create the icon's colour bitmap");
  std::vector<std::uint8_t> bgra = RgbaToBgra(image);
  std::memcpy(bits, bgra.data(), bgra.size());

  // A monochrome mask: rows of whole words, all bits clear (opaque).
  std::vector<std::uint8_t> mask_bits(static_cast<std::size_t>((image.width + 15) / 16 * 2) *
                                      static_cast<std::size_t>(image.height));
  UniqueBitmap mask(CreateBitmap(image.width, image.height, 1, 1, mask_bits.data()));
  if (!mask) return Fail("cannot create the icon's mask");

  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmMask = mask.get();
  icon.hbmColor = colour.get();
  // The icon copies both bitmaps; they are deleted here.
  UniqueIcon handle(CreateIconIndirect(&icon));
  if (!handle) return Fail("cannot create the icon: " + SystemErrorText(GetLastError()));
  return handle;
}

}  // namespace pavo::win32
