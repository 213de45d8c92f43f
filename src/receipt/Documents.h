#pragma once

// The request documents besides the fiscal and the non-fiscal receipt.
#include "receipt/CustomerDisplay.h"
#include "receipt/Drawer.h"
#include "receipt/EJFilesRequest.h"
#include "receipt/PaymentReceipt.h"
#include "receipt/ReceiptReference.h"
#include "receipt/Reports.h"
#include "receipt/Tables.h"
