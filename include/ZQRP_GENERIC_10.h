/* Public interface of the ZQRP_GENERIC_10 receipt-printer driver.
 *
 * Every request export takes one XML request and answers a result XML, an error text and a
 * status (0 success, -1 failure). Strings are BSTRs: UTF-16 code units preceded by a 32-bit
 * byte count and followed by a zero unit, allocated with malloc. Build requests with the
 * Sys* helpers below and free every returned string with SysFreeString. */
#ifndef ZQRP_GENERIC_10_H
#define ZQRP_GENERIC_10_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef char16_t* BSTR;
#endif

#if defined(__GNUC__)
#define ZQRP_API __attribute__((visibility("default")))
#else
#define ZQRP_API
#endif

/* BSTR helpers with OLE semantics. */
ZQRP_API BSTR SysAllocString(const char16_t* psz);
ZQRP_API BSTR SysAllocStringLen(const char16_t* strIn, uint32_t ui);
ZQRP_API uint32_t SysStringLen(BSTR bstr);
ZQRP_API uint32_t SysStringByteLen(BSTR bstr);
ZQRP_API void SysFreeString(BSTR bstrString);

/* Request exports. */
ZQRP_API int16_t PRINTFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t PRINTXR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t PRINTZR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t PRINTNFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t DISPLAY(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t OPENDR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t SETDATETIME(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t OPEN(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t CLOSE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETDRSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t SET(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t EJREPORT(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETVATTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t SETVATTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETDEPTTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t SETDEPTTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t PAY(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t REPRINTFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETLOTTERYRCPTSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t GETEJFILES(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);

/* Version text of a registered driver; aDriverName is a driver name, not XML. */
ZQRP_API int16_t VERSION(BSTR aDriverName, BSTR* aOutput, BSTR* aErrorMessage);

/* UTF-8 convenience: runs the call frame of the named export. Free the texts with ZQRP_Free. */
ZQRP_API int16_t ZQRP_Call(const char* aExport, const char* aXml, char** aOutput,
                           char** aErrorMessage);
ZQRP_API void ZQRP_Free(char* p);

#ifdef __cplusplus
}
#endif

#endif /* ZQRP_GENERIC_10_H */
