#include "receipt/MessageLines.h"

#include "receipt/NFReceipt.h"
#include "receipt/Receipt.h"
#include "receipt/krptUtil.h"

namespace zqrp {

std::string kReceiptMessageTextLine::Value() const {
  const bool keep = Owner ? Owner->SupportSpecialChars : NFOwner && NFOwner->SupportSpecialChars;
  return keep ? RawValue() : krptUtil::NormalizeText(RawValue());
}

}  // namespace zqrp
