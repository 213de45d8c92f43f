/*
 * Chooses whether a message text line gives its text as stored or normalised, going by the owner's
 * SupportSpecialChars flag; a line with neither owner is always normalised.
 */
#include "receipt/MessageLines.h"

#include "receipt/NFReceipt.h"
#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

std::string kReceiptMessageTextLine::Value() const {
  const bool keep = Owner ? Owner->SupportSpecialChars : NFOwner && NFOwner->SupportSpecialChars;
  return keep ? RawValue() : krptUtil::NormalizeText(RawValue());
}

std::string_view kReceiptMessageTextLine::ValueView(std::string& aStorage) const {
  const bool keep = Owner ? Owner->SupportSpecialChars : NFOwner && NFOwner->SupportSpecialChars;
  // Text that is already normalised is also returned as a view, which avoids the copy into
  // aStorage.
  if (keep || krptUtil::IsNormalized(RawValue())) return RawValue();
  aStorage = krptUtil::NormalizeText(RawValue());
  return aStorage;
}

}  // namespace zqrp
