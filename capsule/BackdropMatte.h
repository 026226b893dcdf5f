#pragma once

#include <cstdint>

namespace tavi {

// WebKit keeps what a view draws in a store onto which every update is blended, never copied: a
// translucent or transparent update leaves the old pixels showing through. So the capsule's page
// draws itself twice, over opaque black and, mirrored below, over opaque white; opaque updates
// replace the old pixels exactly, and each pixel's colour and alpha follow from the two:
// over black a premultiplied colour C stays C, over white it becomes C + (1 − alpha).
namespace BackdropMatte {

// Premultiplied ARGB (alpha in the top byte), as cairo keeps it. A pixel not drawn over the
// opaque backdrop (a page that draws only once) is passed through as it is.
std::uint32_t recover(std::uint32_t overBlack, std::uint32_t overWhite);

// One row: `overWhite` holds the mirrored row's pixels in the same column order.
void recoverRow(const std::uint32_t* overBlack, const std::uint32_t* overWhite, std::uint32_t* out, int width);

}  // namespace BackdropMatte
}  // namespace tavi
