/*
 * Escapes text for XML or HTML byte by byte through one shared entity table. Bytes of multi-byte
 * UTF-8 characters match no entity and no control, so they pass unchanged.
 */
#include "base/XmlText.h"

namespace tavi {

namespace {

// The entity for a character markup reserves; none for the others.
const char* entity(char c, bool apostrophe) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return apostrophe ? "&apos;" : nullptr;
    default: return nullptr;
  }
}

// Without the cast a signed char from 0x80 up is negative and would count as a control, losing
// every non-ASCII letter.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

}  // namespace

std::string xmlEscaped(std::string_view text, XmlControls controls) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (const char* name = entity(c, true)) {
      out += name;
    } else if (!isControl(c)) {
      out += c;
    } else if (controls == XmlControls::spaces) {
      // Tested before the tab and line breaks, so "a\tb" gives "a b" here but keeps its tab under
      // dropped.
      out += ' ';
    } else if (c == '\t' || c == '\n' || c == '\r') {
      out += c;
    }
  }
  return out;
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const char* name = entity(c, false);
    name ? out += name : out += c;
  }
  return out;
}

}  // namespace tavi
