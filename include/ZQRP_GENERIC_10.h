/* Public interface of the ZQRP_GENERIC_10 receipt-printer driver.
 *
 * Every request export takes one XML request and answers a result XML, an error text and a
 * status (0 success, -1 failure). Strings are BSTRs: UTF-16 code units preceded by a 32-bit
 * byte count and followed by a zero unit. On Linux they are allocated with malloc: build
 * requests with the Sys* helpers below and free every returned string with SysFreeString. On
 * Windows (ZQRP_GENERIC_10.dll) they are the system's BSTRs (OleAut32's SysAllocString and
 * SysFreeString) and the exports use the standard calling convention, at the ordinals of
 * ZQRP_GENERIC_10.def. */
#ifndef ZQRP_GENERIC_10_H
#define ZQRP_GENERIC_10_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

#ifdef _WIN32
/* The system's BSTR (OLECHAR* of <oleauto.h>; repeating the same typedef is allowed). */
#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef wchar_t* BSTR;
#endif
#define ZQRP_API
#define ZQRP_CALL __stdcall
#else
#ifndef ZQRP_BSTR_DEFINED
#define ZQRP_BSTR_DEFINED
typedef char16_t* BSTR;
#endif

#if defined(__GNUC__)
#define ZQRP_API __attribute__((visibility("default")))
#else
#define ZQRP_API
#endif
#define ZQRP_CALL

/* BSTR helpers with OLE semantics. */
ZQRP_API BSTR SysAllocString(const char16_t* psz);
ZQRP_API BSTR SysAllocStringLen(const char16_t* strIn, uint32_t ui);
ZQRP_API uint32_t SysStringLen(BSTR bstr);
ZQRP_API uint32_t SysStringByteLen(BSTR bstr);
ZQRP_API void SysFreeString(BSTR bstrString);
#endif

/* Request exports. */
ZQRP_API int16_t ZQRP_CALL PRINTFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL PRINTXR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL PRINTZR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL PRINTNFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL DISPLAY(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL OPENDR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL SETDATETIME(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL OPEN(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL CLOSE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETDRSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL SET(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL EJREPORT(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETVATTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL SETVATTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETDEPTTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL SETDEPTTABLE(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL PAY(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL REPRINTFR(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETLOTTERYRCPTSTATUS(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);
ZQRP_API int16_t ZQRP_CALL GETEJFILES(BSTR aXml, BSTR* aOutput, BSTR* aErrorMessage);

/* Version text of a registered driver; aDriverName is a driver name, not XML. */
ZQRP_API int16_t ZQRP_CALL VERSION(BSTR aDriverName, BSTR* aOutput, BSTR* aErrorMessage);

/* UTF-8 convenience: runs the call frame of the named export. Free the texts with ZQRP_Free. */
ZQRP_API int16_t ZQRP_CALL ZQRP_Call(const char* aExport, const char* aXml, char** aOutput,
                                     char** aErrorMessage);
ZQRP_API void ZQRP_CALL ZQRP_Free(char* p);

#ifdef __cplusplus
}
#endif

#endif /* ZQRP_GENERIC_10_H */
