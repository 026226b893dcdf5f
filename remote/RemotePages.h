#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tavi {

struct RemotePage {
  std::string contentType;
  std::string body;
};

// The phone page's files, read once from our own folder: the only files the remote serves, by a
// fixed table, so no path from a request ever reaches the file system.
class RemotePages {
 public:
  // index.html (served at "/", its one "{{lang}}" marker replaced by `lang`), remote.js and
  // remote.css from `folder`; a file that cannot be read is left out.
  static RemotePages load(const std::filesystem::path& folder, std::string_view lang);

  // The page served at `path` ("/", "/remote.js", "/remote.css"); none for any other path.
  const RemotePage* find(std::string_view path) const;

 private:
  std::map<std::string, RemotePage, std::less<>> pages_;
};

}  // namespace tavi
