/*
 * Builds a one-slide OpenDocument presentation in memory as XML strings and hands it to ZipPackage
 * to write. write() calls entries(), which gathers the type marker, manifest(), styles() and
 * content(); content() lays out the buttons with place() and adds the styles they use. The parts
 * refer to each other by plain names: a button to its colour style, a text to its paragraph style,
 * the slide to its master page "Default". A name changed on one side must be changed on the other.
 * Text from outside goes through xmlEscaped, while style names and colours are inserted as they
 * are.
 */
#include "links/SlideDeck.h"

#include <algorithm>
#include <cstdio>
#include <variant>

#include "base/Edition.h"
#include "base/XmlText.h"
#include "links/ZipPackage.h"

namespace tavi {

namespace {

// Stands both in the "mimetype" entry and as the media type of "/" in the manifest; the two must
// agree, so both take it from here.
constexpr const char* mimeType = "application/vnd.oasis.opendocument.presentation";

// Attributes for the root elements of styles.xml and content.xml. The text starts with a space
// because it is joined straight to the element name. A prefix used in either part but not declared
// here would make that XML unreadable.
constexpr const char* namespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:xlink="http://www.w3.org/1999/xlink")"
    R"( xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
    R"( xmlns:presentation="urn:oasis:names:tc:opendocument:xmlns:presentation:1.0")"
    R"( xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0")"
    R"( xmlns:dom="http://www.w3.org/2001/xml-events")"
    R"( office:version="1.3")";

constexpr double margin = 1.1, top = 4.2, buttonWidth = 6, buttonHeight = 1.8, gap = 0.6;

// A length with its unit, rounded to two decimals: 7.7 becomes "7.70cm".
std::string cm(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2fcm", value);
  return text;
}

// One colour per kind of command, so a teacher finds the button at a glance.
std::string styleFor(const Command& command) {
  // Each name returned here needs a buttonStyle() of the same name in content(), or the button
  // loses its fill. Kinds of command not tested here share "other".
  if (std::holds_alternative<command::Start>(command)) return "start";
  if (std::holds_alternative<command::Adjust>(command)) return "adjust";
  if (std::holds_alternative<command::Finish>(command)) return "finish";
  return "other";
}

// Height growth is off so that a long caption can't stretch the shape beyond the Place computed
// for it. The padding leaves 5.6 of the 6 cm of width for the caption.
std::string buttonStyle(const std::string& name, const std::string& colour) {
  return R"(<style:style style:name=")" + name + R"(" style:family="graphic"><style:graphic-properties)"
         R"( draw:stroke="none" draw:fill="solid" draw:fill-color=")" + colour +
         R"(" draw:textarea-vertical-align="middle" draw:textarea-horizontal-align="center")"
         R"( draw:auto-grow-height="false" fo:padding="0.2cm"/></style:style>)";
}

// The frame runs from margin to margin, 25.8 cm, so its edges line up with the button grid.
// `paragraphStyle` is the name of a style that content() declares, not the function below.
std::string textFrame(double y, double height, const std::string& paragraphStyle, const std::string& text) {
  return R"(<draw:frame draw:style-name="plain" svg:x=")" + cm(margin) + R"(" svg:y=")" + cm(y) + R"(" svg:width=")" +
         cm(SlideDeck::slideWidth - 2 * margin) + R"(" svg:height=")" + cm(height) +
         R"("><draw:text-box><text:p text:style-name=")" + paragraphStyle + R"(">)" +
         xmlEscaped(text, XmlControls::dropped) + "</text:p></draw:text-box></draw:frame>";
}

// Impress formats each script with its own attributes (Hangul takes the Asian ones), so each is
// given the size, the weight and a font, the capsule's, from the fonts the package recommends.
// Hangul in no named font falls back, a whole run at once, to a font with the run's other
// characters: for a label with an emoji the emoji font, which draws the Hangul as boxes.
struct Script {
  // The first four are attribute names, which differ from script to script; only `font` is a
  // value.
  const char *name, *family, *size, *weight, *font;
};
constexpr Script scripts[] = {
    {"style:font-name", "fo:font-family", "fo:font-size", "fo:font-weight", "DejaVu Sans"},
    {"style:font-name-asian", "style:font-family-asian", "style:font-size-asian", "style:font-weight-asian",
     "NanumGothic"},
    {"style:font-name-complex", "style:font-family-complex", "style:font-size-complex", "style:font-weight-complex",
     "DejaVu Sans"},
};

// The leading space lets calls be chained directly after an element name or another attribute.
std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xmlEscaped(value, XmlControls::dropped) + '"';
}

// A family name as XSL-FO writes it, quoted for its spaces.
std::string quoted(const char* font) { return std::string("'") + font + "'"; }

// Declares each font once. The first and third scripts share DejaVu Sans, so the third finds its
// style:name already in `faces` and is skipped; a second declaration would repeat the name.
std::string fontFaces() {
  std::string faces;
  for (const auto& script : scripts) {
    const std::string face = attribute("style:name", script.font);
    if (faces.find(face) != std::string::npos) continue;
    faces += "<style:font-face" + face + attribute("svg:font-family", quoted(script.font)) +
             R"( style:font-family-generic="swiss" style:font-pitch="variable"/>)";
  }
  return "<office:font-face-decls>" + faces + "</office:font-face-decls>";
}

// Writes colour once, and font and size for each script, so 18 points appear as "18pt" under three
// attribute names. `paragraph` is ready-made XML, inserted unescaped, and goes before the text
// properties, the order the format expects.
std::string paragraphStyle(const std::string& name, const std::string& colour, int points, bool bold,
                           const std::string& paragraph = "") {
  std::string text = attribute("fo:color", colour);
  for (const auto& script : scripts) {
    text += attribute(script.name, script.font) + attribute(script.family, quoted(script.font)) +
            attribute(script.size, std::to_string(points) + "pt");
    if (bold) text += attribute(script.weight, "bold");
  }
  return R"(<style:style style:name=")" + name + R"(" style:family="paragraph">)" + paragraph +
         "<style:text-properties" + text + "/></style:style>";
}

// Lists the package's content for the reader. A part added to entries() needs a line here too;
// "mimetype" and the manifest itself are not listed.
std::string manifest() {
  return R"(<?xml version="1.0" encoding="UTF-8"?>)"
         R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">)"
         R"(<manifest:file-entry manifest:full-path="/" manifest:version="1.3" manifest:media-type=")" +
         std::string(mimeType) +
         R"("/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)"
         R"(<manifest:file-entry manifest:full-path="styles.xml" manifest:media-type="text/xml"/>)"
         R"(</manifest:manifest>)";
}

// Gives the page its size from the same constants that the layout uses, and defines the master
// page that content() names.
std::string styles() {
  return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-styles)" + std::string(namespaces) +
         R"(><office:automatic-styles><style:page-layout style:name="layout"><style:page-layout-properties)"
         R"( fo:margin-top="0cm" fo:margin-bottom="0cm" fo:margin-left="0cm" fo:margin-right="0cm" fo:page-width=")" +
         cm(SlideDeck::slideWidth) + R"(" fo:page-height=")" + cm(SlideDeck::slideHeight) +
         R"(" style:print-orientation="landscape"/></style:page-layout>)"
         R"(<style:style style:name="background" style:family="drawing-page"><style:drawing-page-properties)"
         R"( draw:fill="solid" draw:fill-color="#ffffff"/></style:style></office:automatic-styles>)"
         R"(<office:master-styles><style:master-page style:name="Default" style:page-layout-name="layout")"
         R"( draw:style-name="background"/></office:master-styles></office:document-styles>)";
}

}  // namespace

// Fills rows from left to right. Index 5 is column 1, row 1: x = 1.1 + 6.6 = 7.7, y = 4.2 + 2.4 =
// 6.6.
SlideDeck::Place SlideDeck::place(std::size_t index) {
  const auto column = double(index % columns), row = double(index / columns);
  return {margin + column * (buttonWidth + gap), top + row * (buttonHeight + gap), buttonWidth, buttonHeight};
}

// A path ending in a slash has an empty filename and fails the length test, as does a bare ".odp".
// Only ASCII letters are lowered, so the bytes of a Korean name stay intact.
bool SlideDeck::isDeckFile(const std::filesystem::path& file) {
  std::string name = file.filename().string();
  if (name.size() <= 4) return false;
  std::ranges::transform(name, name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return name.ends_with(".odp");
}

// The order of `buttons_` decides both position and drawing order. Links need escaping as much as
// captions do: a bare '&' between query parameters would break the XML.
std::string SlideDeck::content() const {
  std::string shapes;
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    const SlideLink& button = buttons_[i];
    const Place at = place(i);
    shapes += R"(<draw:custom-shape draw:name=")" + xmlEscaped(button.id, XmlControls::dropped) +
              R"(" draw:style-name=")" + styleFor(button.command) + R"(" svg:x=")" + cm(at.x) + R"(" svg:y=")" + cm(at.y) + R"(" svg:width=")" +
              cm(at.width) + R"(" svg:height=")" + cm(at.height) + R"("><text:p text:style-name="button">)" +
              xmlEscaped(button.caption, XmlControls::dropped) +
              R"(</text:p><office:event-listeners><presentation:event-listener script:event-name="dom:click")"
              R"( presentation:action="show" xlink:href=")" +
              xmlEscaped(button.url, XmlControls::dropped) +
              R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onRequest"/></office:event-listeners>)"
              R"(<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="round-rectangle")"
              R"( draw:modifiers="3600"/></draw:custom-shape>)";
  }
  return R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content)" + std::string(namespaces) + ">" +
         fontFaces() + "<office:automatic-styles>" + buttonStyle("start", "#2e7d32") +
         buttonStyle("adjust", "#1565c0") + buttonStyle("finish", "#c62828") + buttonStyle("other", "#546e7a") +
         R"(<style:style style:name="plain" style:family="graphic"><style:graphic-properties draw:stroke="none")"
         R"( draw:fill="none"/></style:style>)" +
         paragraphStyle("button", "#ffffff", 18, true, R"(<style:paragraph-properties fo:text-align="center"/>)") +
         paragraphStyle("title", "#1f1f1f", 32, true) + paragraphStyle("hint", "#555555", 16, false) +
         "</office:automatic-styles>"
         R"(<office:body><office:presentation><draw:page draw:name="buttons" draw:master-page-name="Default">)" +
         textFrame(0.8, 1.6, "title", loc("타이머 버튼", "Timer buttons")) +
         textFrame(2.4, 1.2, "hint",
                   loc("버튼을 복사해서 내 슬라이드에 붙여 넣으세요. 슬라이드 쇼에서 누르면 타이머가 움직여요.",
                       "Copy these buttons into your own slides. Clicked during the show, they drive the timer.")) +
         shapes + "</draw:page></office:presentation></office:body></office:document-content>";
}

// Left uncompressed at the front, the type can be read from the file's first bytes without
// unpacking. The other entries keep the default, compressed.
std::vector<SlideDeck::Entry> SlideDeck::entries() const {
  return {{"mimetype", mimeType, false},
          {"META-INF/manifest.xml", manifest()},
          {"styles.xml", styles()},
          {"content.xml", content()}};
}

std::optional<std::string> SlideDeck::write(const std::filesystem::path& file) const {
  return ZipPackage::write(file, entries());
}

}  // namespace tavi
