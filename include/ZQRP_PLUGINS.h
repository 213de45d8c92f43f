/* Entry points of the plug-in libraries the ZQRP_GENERIC_10 driver loads at run time: the RT
 * server library (default ZQRS_EPSRT90_20.so) and the fiscal-processor library (parameter
 * Processor). Every string is a BSTR: a 32-bit byte count, UTF-16 code units and a zero unit, in
 * one block, the pointer addressing the first unit. On Linux the block comes from the C heap
 * (malloc) and the driver frees the strings a plug-in returns with free() of the whole block; on
 * Windows they are the system's BSTRs (OleAut32's SysAllocStringLen and SysFreeString) and the
 * entry points use the standard calling convention (__stdcall). The helpers below make and free
 * them on both systems. Every entry point returns 0 on success and any other value on failure. */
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

#ifdef _WIN32
/* The system's BSTR (OLECHAR* of <oleauto.h>; repeating the same typedef is allowed). The
 * helpers below need <oleauto.h>; a user that needs only the types defines
 * ZQRP_PLUGIN_TYPES_ONLY first. */
#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef wchar_t* BSTR;
#endif
#ifndef ZQRP_PLUGIN_TYPES_ONLY
#include <windows.h>
/* after windows.h */
#include <oleauto.h>
#endif
#define ZQRP_PLUGIN_CALL __stdcall
#else
#define ZQRP_PLUGIN_CALL
#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef char16_t* BSTR;
#endif
#endif

/* RT server library: exported as OPENTILL, SIGNRECEIPT, CLOSETILL and (optional) XREPORT. */
typedef int16_t(ZQRP_PLUGIN_CALL* tRTServer_OPENTILL)(BSTR aBaseAddress, int32_t aPort,
                                                      BSTR aUserName, BSTR aPassword, BSTR aTillId,
                                                      BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* tRTServer_SIGNRECEIPT)(BSTR aXmlReceipt, BSTR* aXmlReceiptInfo,
                                                         BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* tRTServer_CLOSETILL)(BSTR* aXmlReceiptInfo, BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* tRTServer_XREPORT)(BSTR* aXReportInfo, BSTR* aErrorMessage);

/* Fiscal-processor library: every entry point is optional. Exported as PROCESSRECEIPT,
 * PROCESSREPRINTRECEIPT, PROCESSXREPORT, PROCESSZREPORT, PROCESSGETSTATUS and OPEN. */
typedef int16_t(ZQRP_PLUGIN_CALL* zqFP_ProcessReceipt)(BSTR aXmlIn, BSTR* aXmlOut,
                                                       BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* zqFP_ProcessReprintReceipt)(BSTR aXmlIn, BSTR* aXmlOut,
                                                              BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* zqFP_ProcessXZReport)(BSTR aXmlIn, BSTR* aXmlOut,
                                                        BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* zqFP_ProcessGetStatus)(BSTR aXmlIn, BSTR* aXmlOut,
                                                         BSTR* aErrorMessage);
typedef int16_t(ZQRP_PLUGIN_CALL* zqFP_OpenProcessor)(BSTR aXmlIn, int32_t* aHandle,
                                                      BSTR* aErrorMessage);

/* A new BSTR of aLength units copied from aText (zeroed when aText is null); null when memory
 * runs out. */
#if defined(_WIN32) && defined(ZQRP_PLUGIN_TYPES_ONLY)
#elif defined(_WIN32)
static inline BSTR zqrp_plugin_alloc_bstr(const wchar_t* aText, uint32_t aLength) {
  return SysAllocStringLen(aText, aLength);
}

/* The number of UTF-16 units of a BSTR; 0 for a null one. */
static inline uint32_t zqrp_plugin_bstr_length(BSTR aText) {
  return SysStringLen(aText);
}

static inline void zqrp_plugin_free_bstr(BSTR aText) {
  SysFreeString(aText);
}
#else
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

#endif

#ifdef __cplusplus
}
#endif

#endif /* ZQRP_PLUGINS_H */
