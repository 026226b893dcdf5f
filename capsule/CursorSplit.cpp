/*
 * Cuts holes out of a rectangle and returns what is left as rectangles that do not overlap. The
 * list of pieces is rebuilt for each cut, so a later cut also splits what earlier ones left.
 */
#include "capsule/CursorSplit.h"

namespace tavi::CursorSplit {
namespace {

// What is left of `piece` around `cut`, which lies inside it.
void addAround(const Rect& piece, const Rect& cut, std::vector<Rect>& out) {
  // A 100 x 40 piece at 0,0 with a 20 x 20 cut at 40,10 gives two 100 x 10 bands, at y 30 and y 0,
  // then 40 x 20 pieces at x 0 and x 60.
  const Rect parts[] = {
      {piece.minX(), cut.maxY(), piece.width, piece.maxY() - cut.maxY()},
      {piece.minX(), piece.minY(), piece.width, cut.minY() - piece.minY()},
      {piece.minX(), cut.minY(), cut.minX() - piece.minX(), cut.height},
      {cut.maxX(), cut.minY(), piece.maxX() - cut.maxX(), cut.height},
  };
  // A cut flush with an edge leaves a part of no width or height there, which is dropped.
  for (const Rect& part : parts)
    if (!part.isEmpty()) out.push_back(part);
}

}  // namespace

std::vector<Rect> grab(const Rect& rect, const std::vector<Rect>& cuts) {
  std::vector<Rect> pieces{rect};
  for (const Rect& cut : cuts) {
    const Rect inside = cut.intersection(rect);
    if (inside.isEmpty()) continue;
    std::vector<Rect> next;
    for (const Rect& piece : pieces) {
      const Rect overlap = piece.intersection(inside);
      if (overlap.isEmpty())
        next.push_back(piece);
      else
        addAround(piece, overlap, next);
    }
    pieces = std::move(next);
  }
  // Empty when the cuts cover the whole rectangle.
  return pieces;
}

}  // namespace tavi::CursorSplit
