/* Entry points of the plug-in libraries the ZQRP_GENERIC_10 driver loads at run time: the RT
 * server library (default ZQRS_EPSRT90_20.so) and the fiscal-processor library (parameter
 * Processor). Every string is a BSTR: a 32-bit byte count, UTF-16 code units and a zero unit, in
 * one block from the C heap (malloc), the pointer addressing the first unit. The driver frees the
 * strings a plug-in returns with free() of the whole block; the helpers below make and free them.
 * Every entry point returns 0 on success and any other value on failure. */
#ifndef ZQRP_PLUGINS_H
#define ZQRP_PLUGINS_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef char16_t* BSTR;
#endif

/* RT server library: exported as OPENTILL, SIGNRECEIPT, CLOSETILL and (optional) XREPORT. */
typedef int16_t (*tRTServer_OPENTILL)(BSTR aBaseAddress, int32_t aPort, BSTR aUserName,
                                      BSTR aPassword, BSTR aTillId, BSTR* aErrorMessage);
typedef int16_t (*tRTServer_SIGNRECEIPT)(BSTR aXmlReceipt, BSTR* aXmlReceiptInfo,
                                         BSTR* aErrorMessage);
typedef int16_t (*tRTServer_CLOSETILL)(BSTR* aXmlReceiptInfo, BSTR* aErrorMessage);
typedef int16_t (*tRTServer_XREPORT)(BSTR* aXReportInfo, BSTR* aErrorMessage);

/* Fiscal-processor library: every entry point is optional. Exported as PROCESSRECEIPT,
 * PROCESSREPRINTRECEIPT, PROCESSXREPORT, PROCESSZREPORT, PROCESSGETSTATUS and OPEN. */
typedef int16_t (*zqFP_ProcessReceipt)(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aErrorMessage);
typedef int16_t (*zqFP_ProcessReprintReceipt)(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aErrorMessage);
typedef int16_t (*zqFP_ProcessXZReport)(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aErrorMessage);
typedef int16_t (*zqFP_ProcessGetStatus)(BSTR aXmlIn, BSTR* aXmlOut, BSTR* aErrorMessage);
typedef int16_t (*zqFP_OpenProcessor)(BSTR aXmlIn, int32_t* aHandle, BSTR* aErrorMessage);

/* A new BSTR of aLength units copied from aText (zeroed when aText is null); null when memory
 * runs out. */
static inline BSTR zqrp_plugin_alloc_bstr(const char16_t* aText, uint32_t aLength) {
  unsigned char* block;
  uint32_t bytes;
  BSTR text;
  if (aLength > (UINT32_MAX - 8u) / 2u) return 0;
  bytes = aLength * 2u;
  block = (unsigned char*)malloc(sizeof(uint32_t) + bytes + 2u);
  if (!block) return 0;
  memcpy(block, &bytes, sizeof bytes);
  text = (BSTR)(block + sizeof(uint32_t));
  if (aText) {
    memcpy(text, aText, bytes);
  } else {
    memset(text, 0, bytes);
  }
  text[aLength] = 0;
  return text;
}

/* The number of UTF-16 units of a BSTR; 0 for a null one. */
static inline uint32_t zqrp_plugin_bstr_length(BSTR aText) {
  uint32_t bytes = 0;
  if (!aText) return 0;
  memcpy(&bytes, (unsigned char*)aText - sizeof(uint32_t), sizeof bytes);
  return bytes / 2u;
}

static inline void zqrp_plugin_free_bstr(BSTR aText) {
  if (aText) free((unsigned char*)aText - sizeof(uint32_t));
}

#ifdef __cplusplus
}
#endif

#endif /* ZQRP_PLUGINS_H */
