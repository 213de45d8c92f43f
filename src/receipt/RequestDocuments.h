#pragma once

namespace zqrp {

// The documents a request can carry, one object of each per request container. Their fields
// and readers come with the receipt model.
class kReceipt {};
class kNFReceipt {};
class kCustomerDisplay {};
class kDrawer {};
class kEJReport {};
class kVatTable {};
class kDeptTable {};
class kEconomicActivityTable {};
class kPaymentReceipt {};
class kReceiptReference {};
class kEJFilesRequest {};
class kXReport {};
class kZReport {};

}  // namespace zqrp
