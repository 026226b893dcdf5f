#pragma once

#include <string>
#include <string_view>

namespace tavi {

// What becomes of the C0 controls, which XML 1.0 cannot hold.
enum class XmlControls {
  dropped,  // tab, line feed and carriage return stay; the others go
  spaces,   // every one becomes a space, for text drawn on one line
};

// Text as it stands in XML character data and in attribute values in either quotes.
std::string xmlEscaped(std::string_view text, XmlControls controls);
// Text as it stands in HTML content and double-quoted attributes: "&", "<", ">" and '"' as
// entities, everything else as it is (HTML 4 readers know no "&apos;").
std::string htmlEscaped(std::string_view text);

}  // namespace tavi
