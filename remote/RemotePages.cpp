/*
 * Loads the phone page's files into a map keyed by request path, then answers lookups from memory
 * alone.
 */
#include "remote/RemotePages.h"

#include <array>

#include "base/RegularFile.h"

namespace tavi {

namespace {

struct PageFile {
  std::string_view path;
  std::string_view file;
  std::string_view contentType;
};

constexpr std::array<PageFile, 3> table{{
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/remote.js", "remote.js", "text/javascript; charset=utf-8"},
    {"/remote.css", "remote.css", "text/css; charset=utf-8"},
}};

// Far beyond the page's own files: anything larger is not ours.
constexpr std::size_t maxFile = 1 << 20;
constexpr std::string_view langMarker = "{{lang}}";

}  // namespace

RemotePages RemotePages::load(const std::filesystem::path& folder, std::string_view lang) {
  RemotePages pages;
  for (const PageFile& entry : table) {
    auto body = readRegularFile(folder / entry.file, maxFile);
    if (!body) continue;
    // Only the first marker in the index page is filled in; the script and style sheet keep their
    // text as read.
    if (const auto marker = body->find(langMarker); entry.path == "/" && marker != std::string::npos)
      body->replace(marker, langMarker.size(), lang);
    pages.pages_.emplace(entry.path, RemotePage{std::string(entry.contentType), std::move(*body)});
  }
  return pages;
}

// The match is exact: "/" finds the index page, "/index.html" finds nothing. The pointer refers
// into pages_, so it must not outlive this object.
const RemotePage* RemotePages::find(std::string_view path) const {
  const auto found = pages_.find(path);
  return found == pages_.end() ? nullptr : &found->second;
}

}  // namespace tavi
