#pragma once

#include <unicode/uversion.h>

#include <memory>
#include <string>

U_NAMESPACE_BEGIN
class Collator;
U_NAMESPACE_END

namespace tavi {

// The order a file manager shows names in, for the user's locale: letter case ignored, runs of
// digits compared by their value ("track2" before "track10").
class FileNameOrder {
 public:
  FileNameOrder();
  ~FileNameOrder();
  FileNameOrder(const FileNameOrder&) = delete;
  FileNameOrder& operator=(const FileNameOrder&) = delete;

  // Whether `a` comes strictly before `b`; names that are not UTF-8 compare with their bad bytes
  // as replacement characters.
  bool operator()(const std::string& a, const std::string& b) const;

 private:
  std::unique_ptr<icu::Collator> collator_;
};

}  // namespace tavi
