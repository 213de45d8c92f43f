#pragma once

// Every document a request can carry.
#include "receipt/Documents.h"
#include "receipt/NFReceipt.h"
#include "receipt/Receipt.h"
