// The stand-in OPOS control as a control library (include/ZQRP_OPOS.h); what it records and
// answers is described in StandInOpos.h.
#include <cstdint>
#include <memory>
#include <string>

#include "StandInOpos.h"
#include "ZQRP_OPOS.h"

struct zqrp_opos_control {
  standin::OposControl control;
  // The text last given out: it stays valid until the next call.
  std::string output;
};

namespace {

#ifdef _WIN32
#define EXPORT extern "C" __declspec(dllexport)
#else
#define EXPORT extern "C" __attribute__((visibility("default")))
#endif

const char* Output(zqrp_opos_control* aControl, std::string aText) {
  aControl->output = std::move(aText);
  return aControl->output.c_str();
}

}  // namespace

EXPORT zqrp_opos_control* ZQRP_OPOS_Create() {
  return std::make_unique<zqrp_opos_control>().release();
}

EXPORT void ZQRP_OPOS_Destroy(zqrp_opos_control* aControl) {
  std::unique_ptr<zqrp_opos_control> owned(aControl);
}

EXPORT int32_t ZQRP_OPOS_Open(zqrp_opos_control* c, const char* aDeviceName) {
  return c->control.Open(aDeviceName);
}
EXPORT int32_t ZQRP_OPOS_Close(zqrp_opos_control* c) {
  return c->control.Close();
}
EXPORT int32_t ZQRP_OPOS_ClaimDevice(zqrp_opos_control* c, int32_t aTimeout) {
  return c->control.ClaimDevice(aTimeout);
}
EXPORT int32_t ZQRP_OPOS_ReleaseDevice(zqrp_opos_control* c) {
  return c->control.ReleaseDevice();
}
EXPORT int32_t ZQRP_OPOS_BeginFiscalReceipt(zqrp_opos_control* c, int32_t aPrintHeader) {
  return c->control.BeginFiscalReceipt(aPrintHeader != 0);
}
EXPORT int32_t ZQRP_OPOS_EndFiscalReceipt(zqrp_opos_control* c, int32_t aPrintHeader) {
  return c->control.EndFiscalReceipt(aPrintHeader != 0);
}
EXPORT int32_t ZQRP_OPOS_BeginNonFiscal(zqrp_opos_control* c) {
  return c->control.BeginNonFiscal();
}
EXPORT int32_t ZQRP_OPOS_EndNonFiscal(zqrp_opos_control* c) {
  return c->control.EndNonFiscal();
}
EXPORT int32_t ZQRP_OPOS_PrintNormal(zqrp_opos_control* c, int32_t aStation, const char* aData) {
  return c->control.PrintNormal(aStation, aData);
}
EXPORT int32_t ZQRP_OPOS_PrintRecItem(zqrp_opos_control* c, const char* aDescription,
                                      zqrp_opos_currency aPrice, int32_t aQuantity,
                                      int32_t aVatInfo, zqrp_opos_currency aUnitPrice,
                                      const char* aUnitName) {
  return c->control.PrintRecItem(aDescription, aPrice, aQuantity, aVatInfo, aUnitPrice, aUnitName);
}
EXPORT int32_t ZQRP_OPOS_PrintRecItemVoid(zqrp_opos_control* c, const char* aDescription,
                                          zqrp_opos_currency aPrice, int32_t aQuantity,
                                          int32_t aVatInfo, zqrp_opos_currency aUnitPrice,
                                          const char* aUnitName) {
  return c->control.PrintRecItemVoid(aDescription, aPrice, aQuantity, aVatInfo, aUnitPrice,
                                     aUnitName);
}
EXPORT int32_t ZQRP_OPOS_PrintRecRefund(zqrp_opos_control* c, const char* aDescription,
                                        zqrp_opos_currency aAmount, int32_t aVatInfo) {
  return c->control.PrintRecRefund(aDescription, aAmount, aVatInfo);
}
EXPORT int32_t ZQRP_OPOS_PrintRecSubtotal(zqrp_opos_control* c, zqrp_opos_currency aAmount) {
  return c->control.PrintRecSubtotal(aAmount);
}
EXPORT int32_t ZQRP_OPOS_PrintRecMessage(zqrp_opos_control* c, const char* aMessage) {
  return c->control.PrintRecMessage(aMessage);
}
EXPORT int32_t ZQRP_OPOS_PrintRecItemAdjustment(zqrp_opos_control* c, int32_t aAdjustmentType,
                                                const char* aDescription,
                                                zqrp_opos_currency aAmount, int32_t aVatInfo) {
  return c->control.PrintRecItemAdjustment(aAdjustmentType, aDescription, aAmount, aVatInfo);
}
EXPORT int32_t ZQRP_OPOS_PrintRecSubtotalAdjustment(zqrp_opos_control* c, int32_t aAdjustmentType,
                                                    const char* aDescription,
                                                    zqrp_opos_currency aAmount) {
  return c->control.PrintRecSubtotalAdjustment(aAdjustmentType, aDescription, aAmount);
}
EXPORT int32_t ZQRP_OPOS_PrintRecTotal(zqrp_opos_control* c, zqrp_opos_currency aTotal,
                                       zqrp_opos_currency aPayment, const char* aDescription) {
  return c->control.PrintRecTotal(aTotal, aPayment, aDescription);
}
EXPORT int32_t ZQRP_OPOS_PrintRecNotPaid(zqrp_opos_control* c, const char* aDescription,
                                         zqrp_opos_currency aAmount) {
  return c->control.PrintRecNotPaid(aDescription, aAmount);
}
EXPORT int32_t ZQRP_OPOS_PrintRecTaxID(zqrp_opos_control* c, const char* aTaxId) {
  return c->control.PrintRecTaxID(aTaxId);
}
EXPORT int32_t ZQRP_OPOS_ResetPrinter(zqrp_opos_control* c) {
  return c->control.ResetPrinter();
}
EXPORT int32_t ZQRP_OPOS_BeginTraining(zqrp_opos_control* c) {
  return c->control.BeginTraining();
}
EXPORT int32_t ZQRP_OPOS_EndTraining(zqrp_opos_control* c) {
  return c->control.EndTraining();
}
EXPORT int32_t ZQRP_OPOS_PrintXReport(zqrp_opos_control* c) {
  return c->control.PrintXReport();
}
EXPORT int32_t ZQRP_OPOS_PrintZReport(zqrp_opos_control* c) {
  return c->control.PrintZReport();
}
EXPORT int32_t ZQRP_OPOS_GetData(zqrp_opos_control* c, int32_t aDataItem, int32_t* aOptArgs,
                                 const char** aData) {
  std::string data;
  const std::int32_t result = c->control.GetData(aDataItem, *aOptArgs, data);
  *aData = Output(c, std::move(data));
  return result;
}
EXPORT int32_t ZQRP_OPOS_GetDate(zqrp_opos_control* c, const char** aDate) {
  std::string date;
  const std::int32_t result = c->control.GetDate(date);
  *aDate = Output(c, std::move(date));
  return result;
}
EXPORT int32_t ZQRP_OPOS_SetDate(zqrp_opos_control* c, const char* aDate) {
  return c->control.SetDate(aDate);
}
EXPORT int32_t ZQRP_OPOS_DirectIO(zqrp_opos_control* c, int32_t aCommand, int32_t* aData,
                                  const char** aString) {
  std::string text;
  const std::int32_t result = c->control.DirectIO(aCommand, *aData, *aString, text);
  *aString = Output(c, std::move(text));
  return result;
}

EXPORT int32_t ZQRP_OPOS_GetDeviceEnabled(zqrp_opos_control* c) {
  return c->control.GetDeviceEnabled() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_SetDeviceEnabled(zqrp_opos_control* c, int32_t aEnabled) {
  return c->control.SetDeviceEnabled(aEnabled != 0);
}
EXPORT int32_t ZQRP_OPOS_GetResultCodeExtended(zqrp_opos_control* c) {
  return c->control.ResultCodeExtended();
}
EXPORT const char* ZQRP_OPOS_GetErrorString(zqrp_opos_control* c) {
  return Output(c, c->control.ErrorString());
}
EXPORT const char* ZQRP_OPOS_GetAdditionalTrailer(zqrp_opos_control* c) {
  return c->control.AdditionalTrailer().c_str();
}
EXPORT int32_t ZQRP_OPOS_SetAdditionalTrailer(zqrp_opos_control* c, const char* aText) {
  return c->control.SetAdditionalTrailer(aText);
}
EXPORT int32_t ZQRP_OPOS_SetPreLine(zqrp_opos_control* c, const char* aText) {
  return c->control.SetPreLine(aText);
}
EXPORT int32_t ZQRP_OPOS_SetFiscalReceiptType(zqrp_opos_control* c, int32_t aType) {
  return c->control.SetFiscalReceiptType(aType);
}
EXPORT int32_t ZQRP_OPOS_GetRecEmpty(zqrp_opos_control* c) {
  return c->control.RecEmpty() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_GetRecNearEnd(zqrp_opos_control* c) {
  return c->control.RecNearEnd() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_GetTrainingModeActive(zqrp_opos_control* c) {
  return c->control.TrainingModeActive() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_GetCoverOpen(zqrp_opos_control* c) {
  return c->control.CoverOpen() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_GetDayOpened(zqrp_opos_control* c) {
  return c->control.DayOpened() ? 1 : 0;
}
EXPORT int32_t ZQRP_OPOS_GetPrinterState(zqrp_opos_control* c) {
  return c->control.PrinterState();
}
EXPORT int32_t ZQRP_OPOS_GetRemainingFiscalMemory(zqrp_opos_control* c) {
  return c->control.RemainingFiscalMemory();
}
