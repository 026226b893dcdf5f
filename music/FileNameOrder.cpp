/*
 * Wraps one ICU collator, set up once at construction, as a strict "comes before" test that
 * sorting can call for each pair.
 */
#include "music/FileNameOrder.h"

#include <unicode/coll.h>

namespace tavi {

namespace {
std::unique_ptr<icu::Collator> makeCollator() {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  // The status must be cleared first: ICU calls do nothing when handed a failed one.
  if (U_FAILURE(status)) {
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  // Secondary strength still tells accents apart but no longer letter case.
  collator->setStrength(icu::Collator::SECONDARY);
  collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  return collator;
}
}  // namespace

FileNameOrder::FileNameOrder() : collator_(makeCollator()) {}

FileNameOrder::~FileNameOrder() = default;

// Names that differ only in case, "a.mp3" and "A.mp3", give false both ways.
bool FileNameOrder::operator()(const std::string& a, const std::string& b) const {
  UErrorCode status = U_ZERO_ERROR;
  return collator_->compareUTF8(a, b, status) == UCOL_LESS;
}

}  // namespace tavi
