#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "links/SlideLink.h"

namespace tavi {

// An OpenDocument presentation of one slide of buttons in the teacher's language, each a shape
// whose click (Interaction "Go to document") opens its link, for the teacher to copy into their
// own slides.
class SlideDeck {
 public:
  struct Entry {
    std::string path;
    std::string data;
    // The package's "mimetype" must stand uncompressed.
    bool compressed = true;
    bool operator==(const Entry&) const = default;
  };
  // Where a button stands on the slide, in centimetres from its top-left corner.
  struct Place {
    double x, y, width, height;
    bool operator==(const Place&) const = default;
  };

  static constexpr double slideWidth = 28;
  static constexpr double slideHeight = 15.75;
  static constexpr int columns = 4;

  // The ready links, with the teacher's own link first when there is one.
  explicit SlideDeck(std::vector<SlideLink> buttons) : buttons_(std::move(buttons)) {}

  const std::vector<SlideLink>& buttons() const { return buttons_; }
  static Place place(std::size_t index);
  // The package's files in their order: "mimetype" first, stored.
  std::vector<Entry> entries() const;
  // Writes the package; the reason it could not, in one line, otherwise none.
  std::optional<std::string> write(const std::filesystem::path& file) const;

  // A file name of its own ending in ".odp", in any case: "Deck.ODP", not ".odp" or "deck.odp/".
  static bool isDeckFile(const std::filesystem::path& file);

 private:
  std::string content() const;
  std::vector<SlideLink> buttons_;
};

}  // namespace tavi
