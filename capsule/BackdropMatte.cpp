/*
 * Works back the colour and alpha of translucent pixels from two drawings of them, one over black
 * and one over white, a row at a time.
 */
#include "capsule/BackdropMatte.h"

#include <algorithm>

namespace tavi::BackdropMatte {

namespace {

int channel(std::uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

}  // namespace

std::uint32_t recover(std::uint32_t overBlack, std::uint32_t overWhite) {
  if (channel(overBlack, 24) != 0xFF) return overBlack;
  // 1 − alpha, seen in every colour channel; their mean evens out the rounding of each.
  int lift = 0;
  for (int shift = 0; shift < 24; shift += 8) lift += channel(overWhite, shift) - channel(overBlack, shift);
  // Adding 1 before dividing by 3 rounds to the nearest. With 0x40 over black and 0xBF over white
  // in each channel, lift is 381, a third of it 127, and alpha 128.
  const int alpha = std::clamp(0xFF - (lift + 1) / 3, 0, 0xFF);
  std::uint32_t pixel = static_cast<std::uint32_t>(alpha) << 24;
  // A premultiplied colour may not exceed its alpha, which rounding could otherwise cause.
  for (int shift = 0; shift < 24; shift += 8)
    pixel |= static_cast<std::uint32_t>(std::min(channel(overBlack, shift), alpha)) << shift;
  return pixel;
}

void recoverRow(const std::uint32_t* overBlack, const std::uint32_t* overWhite, std::uint32_t* out, int width) {
  for (int x = 0; x < width; ++x) out[x] = recover(overBlack[x], overWhite[x]);
}

}  // namespace tavi::BackdropMatte
