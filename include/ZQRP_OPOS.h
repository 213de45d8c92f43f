/* The OPOS fiscal-printer control behind a device with connection type OPOS.
 *
 * Linux has no OPOS service objects, so the driver talks to the fiscal printer through a control
 * library of the vendor's (or a bridge to a JavaPOS or network service): the device parameter
 * OPOSControl names it (a path, or a name looked up as the system loader does; a name ending in
 * ".dll" is tried with ".so"). Without that parameter the driver uses, on Windows, the OPOS
 * control registered under the connection's ProgID (COM automation), and otherwise a built-in
 * control that answers every method with ZQRP_OPOS_E_NOSERVICE.
 *
 * A control library exports every function declared below under its name. The driver loads the
 * library when the device is created, makes one control with ZQRP_OPOS_Create, passes the
 * device's logical name (connection element or parameter DeviceName) to ZQRP_OPOS_Open, and
 * frees the control with ZQRP_OPOS_Destroy before it unloads the library when the device is
 * freed. One device calls its control from one thread at a time; different devices may call
 * their own controls at the same time.
 *
 * Methods and property setters return a UnifiedPOS result code (ZQRP_OPOS_SUCCESS or one of the
 * ZQRP_OPOS_E_ codes); on ZQRP_OPOS_E_EXTENDED, ZQRP_OPOS_GetResultCodeExtended gives the
 * extended code (the fiscal printer's ZQRP_OPOS_EFPTR_ codes). Property getters return the value.
 * Texts are UTF-8 and zero-terminated. A text the control returns (the result of a getter, the
 * output of GetData, GetDate and DirectIO) belongs to the control and must stay valid until the
 * next call on the same control; the driver copies it at once. A null text reads as empty.
 * Amounts are UnifiedPOS currency values: a 64-bit count of ten-thousandths (12.5 is 125000).
 * Booleans are 0 (false) and 1 (true). */
#ifndef ZQRP_OPOS_H
#define ZQRP_OPOS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. */
#define ZQRP_OPOS_SUCCESS 0
#define ZQRP_OPOS_E_CLOSED 101
#define ZQRP_OPOS_E_CLAIMED 102
#define ZQRP_OPOS_E_NOTCLAIMED 103
#define ZQRP_OPOS_E_NOSERVICE 104
#define ZQRP_OPOS_E_DISABLED 105
#define ZQRP_OPOS_E_ILLEGAL 106
#define ZQRP_OPOS_E_NOHARDWARE 107
#define ZQRP_OPOS_E_OFFLINE 108
#define ZQRP_OPOS_E_NOEXIST 109
#define ZQRP_OPOS_E_EXISTS 110
#define ZQRP_OPOS_E_FAILURE 111
#define ZQRP_OPOS_E_TIMEOUT 112
#define ZQRP_OPOS_E_BUSY 113
#define ZQRP_OPOS_E_EXTENDED 114
#define ZQRP_OPOS_E_DEPRECATED 115

/* Extended result codes of the fiscal printer. */
#define ZQRP_OPOS_EFPTR_COVER_OPEN 201
#define ZQRP_OPOS_EFPTR_JRN_EMPTY 202
#define ZQRP_OPOS_EFPTR_REC_EMPTY 203
#define ZQRP_OPOS_EFPTR_SLP_EMPTY 204
#define ZQRP_OPOS_EFPTR_SLP_FORM 205
#define ZQRP_OPOS_EFPTR_MISSING_DEVICES 206
#define ZQRP_OPOS_EFPTR_WRONG_STATE 207
#define ZQRP_OPOS_EFPTR_TECHNICAL_ASSISTANCE 208
#define ZQRP_OPOS_EFPTR_CLOCK_ERROR 209
#define ZQRP_OPOS_EFPTR_FISCAL_MEMORY_FULL 210
#define ZQRP_OPOS_EFPTR_FISCAL_MEMORY_DISCONNECTED 211
#define ZQRP_OPOS_EFPTR_FISCAL_TOTALS_ERROR 212
#define ZQRP_OPOS_EFPTR_BAD_ITEM_QUANTITY 213
#define ZQRP_OPOS_EFPTR_BAD_ITEM_AMOUNT 214
#define ZQRP_OPOS_EFPTR_BAD_ITEM_DESCRIPTION 215
#define ZQRP_OPOS_EFPTR_RECEIPT_TOTAL_OVERFLOW 216
#define ZQRP_OPOS_EFPTR_BAD_VAT 217
#define ZQRP_OPOS_EFPTR_BAD_PRICE 218
#define ZQRP_OPOS_EFPTR_BAD_DATE 219
#define ZQRP_OPOS_EFPTR_NEGATIVE_TOTAL 220
#define ZQRP_OPOS_EFPTR_WORD_NOT_ALLOWED 221
#define ZQRP_OPOS_EFPTR_BAD_LENGTH 222
#define ZQRP_OPOS_EFPTR_MISSING_SET_CURRENCY 223
#define ZQRP_OPOS_EFPTR_DAY_END_REQUIRED 224

/* The receipt station of PrintNormal. */
#define ZQRP_OPOS_FPTR_S_RECEIPT 2

typedef struct zqrp_opos_control zqrp_opos_control;
typedef int64_t zqrp_opos_currency;

/* Life of a control: null from Create means no control could be made. */
zqrp_opos_control* ZQRP_OPOS_Create(void);
void ZQRP_OPOS_Destroy(zqrp_opos_control* aControl);

/* Device methods. */
int32_t ZQRP_OPOS_Open(zqrp_opos_control* aControl, const char* aDeviceName);
int32_t ZQRP_OPOS_Close(zqrp_opos_control* aControl);
/* aTimeout in milliseconds. */
int32_t ZQRP_OPOS_ClaimDevice(zqrp_opos_control* aControl, int32_t aTimeout);
int32_t ZQRP_OPOS_ReleaseDevice(zqrp_opos_control* aControl);

/* Fiscal-printer methods. */
int32_t ZQRP_OPOS_BeginFiscalReceipt(zqrp_opos_control* aControl, int32_t aPrintHeader);
int32_t ZQRP_OPOS_EndFiscalReceipt(zqrp_opos_control* aControl, int32_t aPrintHeader);
int32_t ZQRP_OPOS_BeginNonFiscal(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_EndNonFiscal(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_PrintNormal(zqrp_opos_control* aControl, int32_t aStation, const char* aData);
/* aQuantity in thousandths (1.5 is 1500). */
int32_t ZQRP_OPOS_PrintRecItem(zqrp_opos_control* aControl, const char* aDescription,
                               zqrp_opos_currency aPrice, int32_t aQuantity, int32_t aVatInfo,
                               zqrp_opos_currency aUnitPrice, const char* aUnitName);
int32_t ZQRP_OPOS_PrintRecItemVoid(zqrp_opos_control* aControl, const char* aDescription,
                                   zqrp_opos_currency aPrice, int32_t aQuantity, int32_t aVatInfo,
                                   zqrp_opos_currency aUnitPrice, const char* aUnitName);
int32_t ZQRP_OPOS_PrintRecRefund(zqrp_opos_control* aControl, const char* aDescription,
                                 zqrp_opos_currency aAmount, int32_t aVatInfo);
int32_t ZQRP_OPOS_PrintRecSubtotal(zqrp_opos_control* aControl, zqrp_opos_currency aAmount);
int32_t ZQRP_OPOS_PrintRecMessage(zqrp_opos_control* aControl, const char* aMessage);
int32_t ZQRP_OPOS_PrintRecItemAdjustment(zqrp_opos_control* aControl, int32_t aAdjustmentType,
                                         const char* aDescription, zqrp_opos_currency aAmount,
                                         int32_t aVatInfo);
int32_t ZQRP_OPOS_PrintRecSubtotalAdjustment(zqrp_opos_control* aControl, int32_t aAdjustmentType,
                                             const char* aDescription, zqrp_opos_currency aAmount);
int32_t ZQRP_OPOS_PrintRecTotal(zqrp_opos_control* aControl, zqrp_opos_currency aTotal,
                                zqrp_opos_currency aPayment, const char* aDescription);
int32_t ZQRP_OPOS_PrintRecNotPaid(zqrp_opos_control* aControl, const char* aDescription,
                                  zqrp_opos_currency aAmount);
int32_t ZQRP_OPOS_PrintRecTaxID(zqrp_opos_control* aControl, const char* aTaxId);
int32_t ZQRP_OPOS_ResetPrinter(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_BeginTraining(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_EndTraining(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_PrintXReport(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_PrintZReport(zqrp_opos_control* aControl);
/* aOptArgs is in and out; *aData receives the control's text. */
int32_t ZQRP_OPOS_GetData(zqrp_opos_control* aControl, int32_t aDataItem, int32_t* aOptArgs,
                          const char** aData);
/* The printer's date and time as "ddmmyyyyhhnn". */
int32_t ZQRP_OPOS_GetDate(zqrp_opos_control* aControl, const char** aDate);
int32_t ZQRP_OPOS_SetDate(zqrp_opos_control* aControl, const char* aDate);
/* aData and aString are in and out: *aString holds the driver's text on entry and may be
 * pointed at the control's text on return. */
int32_t ZQRP_OPOS_DirectIO(zqrp_opos_control* aControl, int32_t aCommand, int32_t* aData,
                           const char** aString);

/* Properties. */
int32_t ZQRP_OPOS_GetDeviceEnabled(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_SetDeviceEnabled(zqrp_opos_control* aControl, int32_t aEnabled);
int32_t ZQRP_OPOS_GetResultCodeExtended(zqrp_opos_control* aControl);
/* The text of the last failure. */
const char* ZQRP_OPOS_GetErrorString(zqrp_opos_control* aControl);
const char* ZQRP_OPOS_GetAdditionalTrailer(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_SetAdditionalTrailer(zqrp_opos_control* aControl, const char* aText);
int32_t ZQRP_OPOS_SetPreLine(zqrp_opos_control* aControl, const char* aText);
int32_t ZQRP_OPOS_SetFiscalReceiptType(zqrp_opos_control* aControl, int32_t aType);
int32_t ZQRP_OPOS_GetRecEmpty(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetRecNearEnd(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetTrainingModeActive(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetCoverOpen(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetDayOpened(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetPrinterState(zqrp_opos_control* aControl);
int32_t ZQRP_OPOS_GetRemainingFiscalMemory(zqrp_opos_control* aControl);

#ifdef __cplusplus
}
#endif

#endif /* ZQRP_OPOS_H */
