/*
 * Writes a slide deck of link buttons and opens the result again as a zip package, to check its
 * structure, its links, its text styles and the placing of its buttons. The content tests share
 * one path: deckButtons supplies the links, SlideDeck writes them to a temporary folder,
 * readPackage returns the entries in order, and small regex helpers pull attributes out of the
 * XML. Links are then taken through the same decoding and escaping that a presentation program and
 * the launcher apply, and must come back as the commands they began as.
 */
#include "links/SlideDeck.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/XmlText.h"
#include "links/LinkText.h"
#include "links/SlideLinkMaker.h"
#include "links/URLCommand.h"
#include "tests/support/PresenterDecoding.h"
#include "tests/support/TempDir.h"

namespace tavi {
namespace {

struct Member {
  std::string name;
  zip_uint16_t method;
  std::string data;
};

// The package as a reader sees it, in its order.
std::vector<Member> readPackage(const std::filesystem::path& file) {
  int code = 0;
  // Opened read-only with libzip's stricter consistency checks, so a malformed package fails here.
  // zip_discard closes the archive without writing anything back.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archive(zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code),
                                                          &zip_discard);
  EXPECT_TRUE(archive) << code;
  std::vector<Member> members;
  // A failed open has already been recorded; the empty list makes the callers' size checks or at()
  // fail instead of a null archive being read.
  if (!archive) return members;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat);
    // Sized from the entry's uncompressed length, so a single read has to deliver the whole entry.
    std::string data(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive.get(), zip_uint64_t(i), 0);
    EXPECT_EQ(zip_fread(entry, data.data(), stat.size), zip_int64_t(stat.size));
    zip_fclose(entry);
    members.push_back({stat.name, stat.comp_method, data});
  }
  return members;
}

std::string xmlUnescaped(std::string text) {
  // The ampersand comes last. If it went first, "&amp;lt;" would turn into "&lt;" and then into
  // "<", although the text it stands for is "&lt;".
  for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    // The search resumes behind the character just put in, so a replacement is not read again as
    // the start of the same entity.
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
      text.replace(at, entity.size(), c);
  }
  return text;
}

std::vector<SlideLink> deckButtons() {
  auto buttons = SlideLinkMaker::readyList();
  // Adds a label with brackets, an ampersand, quotes, an emoji and a hash to the ready list, so
  // both the XML and the URL escaping have work to do. std::get throws if the maker refuses this
  // label.
  buttons.insert(buttons.begin(), std::get<SlideLink>(SlideLinkMaker::start(45, "모둠 [A] & \"토론\" 🙂 #2")));
  return buttons;
}

TEST(SlideDeckTest, WritesAnOpenDocumentPackageWithTheMimetypeFirstAndStored) {
  test::TempDir dir;
  ASSERT_EQ(SlideDeck(deckButtons()).write(dir / "deck.odp"), std::nullopt);
  const auto members = readPackage(dir / "deck.odp");
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members[0].name, "mimetype");
  // OpenDocument wants this entry first and uncompressed, so that a program can tell the file type
  // from fixed byte positions.
  EXPECT_EQ(members[0].method, ZIP_CM_STORE);
  EXPECT_EQ(members[0].data, "application/vnd.oasis.opendocument.presentation");
  // The local header of the first entry carries the name and its text right after it.
  std::ifstream raw(dir / "deck.odp", std::ios::binary);
  // Long enough for what is checked: a fixed header of 30 bytes, the name's 8 and the type's 47
  // make 85.
  std::string head(120, '\0');
  raw.read(head.data(), std::streamsize(head.size()));
  // A zip local header has 30 fixed bytes before the entry's name. Finding name and text joined on
  // the next line also shows that no extra field lies between them.
  EXPECT_EQ(head.substr(30, 8), "mimetype");
  EXPECT_NE(head.find("mimetypeapplication/vnd.oasis.opendocument.presentation"), std::string::npos);
  EXPECT_EQ(members[1].name, "META-INF/manifest.xml");
  EXPECT_NE(members[1].data.find(R"(manifest:full-path="content.xml")"), std::string::npos);
}

TEST(SlideDeckTest, EveryButtonCarriesItsLinkInOrderAndReadsBackToItsCommand) {
  test::TempDir dir;
  const auto buttons = deckButtons();
  ASSERT_EQ(SlideDeck(buttons).write(dir / "deck.odp"), std::nullopt);
  // The slides are read from the fourth entry by position, here and in the style test, so a new
  // order of entries in the package has to be followed in both.
  const std::string content = readPackage(dir / "deck.odp").at(3).data;
  // Stopping at the next quote is enough, because a quote inside the link must be escaped in the
  // XML.
  const std::regex href(R"re(xlink:href="([^"]*)")re");
  std::vector<Command> commands;
  for (auto it = std::sregex_iterator(content.begin(), content.end(), href); it != std::sregex_iterator(); ++it) {
    const std::string link = xmlUnescaped((*it)[1]);
    // The same detour a click takes: the presentation program decodes the link, the launcher
    // escapes it again, and the timer parses it.
    const auto command = URLCommand::parse(encodeLinkText(test::decodedAsPresenter(link)));
    ASSERT_TRUE(command) << link;
    commands.push_back(*command);
  }
  std::vector<Command> expected;
  for (const auto& button : buttons) {
    expected.push_back(button.command);
    std::string shown = xmlEscaped(button.caption, XmlControls::dropped);
    // With the angle brackets around it, the caption has to be the entire text between two tags,
    // not a part of a longer one.
    shown.insert(shown.begin(), '>');
    shown.push_back('<');
    EXPECT_NE(content.find(shown), std::string::npos) << button.caption;
  }
  EXPECT_EQ(commands, expected);
}

// Maps each attribute's prefixed name, such as "fo:font-size", to its unescaped value.
std::map<std::string, std::string> attributes(const std::string& element) {
  static const std::regex attribute(R"re(([\w:-]+)="([^"]*)")re");
  std::map<std::string, std::string> found;
  for (auto it = std::sregex_iterator(element.begin(), element.end(), attribute); it != std::sregex_iterator(); ++it)
    found[(*it)[1]] = xmlUnescaped((*it)[2]);
  return found;
}

std::vector<std::map<std::string, std::string>> elements(const std::string& xml, const std::string& name) {
  // A tag ends at the first '>', so this relies on attribute values that hold no bare '>'.
  const std::regex element("<" + name + R"re(\b[^>]*>)re");
  std::vector<std::map<std::string, std::string>> found;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it)
    found.push_back(attributes(it->str()));
  return found;
}

// Impress formats Hangul with the Asian attributes and Arabic or Hebrew with the complex ones: each
// text style gives every script the same size and weight, and a declared font of its own.
TEST(SlideDeckTest, EveryTextStyleFormatsEveryScriptAlikeInADeclaredFont) {
  test::TempDir dir;
  ASSERT_EQ(SlideDeck(deckButtons()).write(dir / "deck.odp"), std::nullopt);
  const std::string content = readPackage(dir / "deck.odp").at(3).data;
  std::set<std::string> faces;
  for (const auto& face : elements(content, "style:font-face")) faces.insert(face.at("style:name"));
  const auto styles = elements(content, "style:text-properties");
  ASSERT_EQ(styles.size(), 3u);
  const std::vector<std::vector<std::string>> alike = {
      {"fo:font-size", "style:font-size-asian", "style:font-size-complex"},
      {"fo:font-weight", "style:font-weight-asian", "style:font-weight-complex"},
  };
  for (const auto& style : styles) {
    for (const auto& names : alike) {
      for (const auto& name : names) {
        // An attribute missing from the first script counts as "", so it must be missing from the
        // others as well. A weight set for Latin text but not for Hangul fails here.
        EXPECT_EQ(style.contains(name) ? style.at(name) : "", style.contains(names[0]) ? style.at(names[0]) : "")
            << name;
      }
    }
    // Without this, a style that sets no size for any script would pass the comparison above.
    EXPECT_TRUE(style.contains("fo:font-size"));
    for (const auto& name : {"style:font-name", "style:font-name-asian", "style:font-name-complex"}) {
      ASSERT_TRUE(style.contains(name)) << name;
      EXPECT_TRUE(faces.contains(style.at(name))) << style.at(name);
    }
  }
}

TEST(SlideDeckTest, ButtonsStayOnTheSlideWithoutOverlapping) {
  const std::size_t count = deckButtons().size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto a = SlideDeck::place(i);
    EXPECT_GE(a.x, 0);
    EXPECT_LE(a.x + a.width, SlideDeck::slideWidth);
    EXPECT_LE(a.y + a.height, SlideDeck::slideHeight);
    // Starts behind i, so each pair is compared once and no button with itself.
    for (std::size_t j = i + 1; j < count; ++j) {
      const auto b = SlideDeck::place(j);
      // Two rectangles are apart if one ends before the other begins in at least one direction.
      // Touching edges count as apart: a button ending at x = 100 may have a neighbour starting at
      // 100.
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << i << " " << j;
    }
  }
}

TEST(SlideDeckTest, AnUnwritablePlaceGivesAReasonAndLeavesNoFile) {
  test::TempDir dir;
  const auto reason = SlideDeck(deckButtons()).write(dir / "missing" / "deck.odp");
  ASSERT_TRUE(reason);
  EXPECT_EQ(reason->find('\n'), std::string::npos);
  // The missing folder must not be created on the way to the failure either.
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(SlideDeckTest, ReplacesAnExistingFile) {
  test::TempDir dir;
  // The temporary stream closes at the end of this statement, so the old content is on disk before
  // the deck is written. As it is no zip, the writer cannot succeed by opening the old file as an
  // archive.
  std::ofstream(dir / "deck.odp") << "not a zip";
  ASSERT_EQ(SlideDeck(deckButtons()).write(dir / "deck.odp"), std::nullopt);
  EXPECT_EQ(readPackage(dir / "deck.odp").size(), 4u);
}

}  // namespace
}  // namespace tavi
