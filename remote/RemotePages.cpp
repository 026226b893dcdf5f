// A stand-in, for the server's tests until the real pages arrive.
#include "remote/RemotePages.h"

#include <fstream>
#include <sstream>

namespace tavi {

RemotePages RemotePages::load(const std::filesystem::path& folder, std::string_view lang) {
  RemotePages pages;
  for (auto [path, file, type] : {std::tuple{"/", "index.html", "text/html; charset=utf-8"},
                                  {"/remote.js", "remote.js", "text/javascript; charset=utf-8"},
                                  {"/remote.css", "remote.css", "text/css; charset=utf-8"}}) {
    std::ifstream in(folder / file, std::ios::binary);
    if (!in) continue;
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    if (const auto marker = body.find("{{lang}}"); marker != std::string::npos) body.replace(marker, 8, lang);
    pages.pages_.emplace(path, RemotePage{type, body});
  }
  return pages;
}

const RemotePage* RemotePages::find(std::string_view path) const {
  const auto found = pages_.find(path);
  return found == pages_.end() ? nullptr : &found->second;
}

}  // namespace tavi
