// The stand-in OPOS control as an automation object: an in-process COM server whose object
// answers IDispatch by the UnifiedPOS names of the fiscal printer's methods and properties, with
// no type library. It records and answers as StandInOpos.h describes; a written property answers
// through ResultCode. It takes only the argument types of the OPOS interface (VT_BSTR texts,
// VT_I4 numbers, VT_CY amounts, VT_BOOL flags, VT_BYREF for the outputs) and refuses others
// with DISP_E_TYPEMISMATCH. The script may also name failures of the automation itself:
// "Raise=A,B" members raise DISP_E_EXCEPTION with the description "RaiseText", "Unknown=A,B"
// members are unknown names, and "CreateInstance=code" makes the class refuse to create the
// object with that HRESULT.
//
// Like a real apartment-threaded control it must be called on the thread that made it: calls
// from another thread answer RPC_E_WRONG_THREAD. "Post=A,B" makes the object post a message to
// a window of its own after those members ran; the window traces "Message" when the thread
// dispatches it.
//
// DllRegisterServer registers the class under the ProgID ZQRP_STANDIN_OPOS_PROGID names
// ("ZQRP.StandInOpos" when unset); DllUnregisterServer removes it.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "ComClassRegistry.h"
#include "StandInOpos.h"
#include "Utf16Text.h"

namespace {

// {6F1D2A43-8B0E-4C57-9A31-2D5E7B90C4E1}
constexpr CLSID kClassId = {
    0x6f1d2a43, 0x8b0e, 0x4c57, {0x9a, 0x31, 0x2d, 0x5e, 0x7b, 0x90, 0xc4, 0xe1}};
constexpr const wchar_t* kClassIdText = L"{6F1D2A43-8B0E-4C57-9A31-2D5E7B90C4E1}";

std::atomic<long> gObjects{0};
std::atomic<long> gLocks{0};

std::string Utf8(BSTR aText) {
  return zqrp::test::Narrow(reinterpret_cast<const char16_t*>(aText), SysStringLen(aText));
}

BSTR NewBstr(const std::string& aText) {
  const std::u16string text = zqrp::test::Wide(aText);
  return SysAllocStringLen(reinterpret_cast<const wchar_t*>(text.data()),
                           static_cast<UINT>(text.size()));
}

// Whether the comma-separated list aList holds aName.
bool Listed(const std::string& aList, const std::string& aName) {
  return ("," + aList + ",").find("," + aName + ",") != std::string::npos;
}

enum Member : DISPID {
  kOpen = 1,
  kClose,
  kClaimDevice,
  kReleaseDevice,
  kBeginFiscalReceipt,
  kEndFiscalReceipt,
  kBeginNonFiscal,
  kEndNonFiscal,
  kPrintNormal,
  kPrintRecItem,
  kPrintRecItemVoid,
  kPrintRecRefund,
  kPrintRecSubtotal,
  kPrintRecMessage,
  kPrintRecItemAdjustment,
  kPrintRecSubtotalAdjustment,
  kPrintRecTotal,
  kPrintRecNotPaid,
  kPrintRecTaxID,
  kResetPrinter,
  kBeginTraining,
  kEndTraining,
  kPrintXReport,
  kPrintZReport,
  kGetData,
  kGetDate,
  kSetDate,
  kDirectIO,
  // Properties from here on.
  kDeviceEnabled,
  kResultCode,
  kResultCodeExtended,
  kErrorString,
  kAdditionalTrailer,
  kPreLine,
  kFiscalReceiptType,
  kRecEmpty,
  kRecNearEnd,
  kTrainingModeActive,
  kCoverOpen,
  kDayOpened,
  kPrinterState,
  kRemainingFiscalMemory,
};

struct MemberEntry {
  const char* name;
  Member id;
  UINT arguments;  // of a method
  bool readable;   // of a property
  bool writable;
};

constexpr MemberEntry kMembers[] = {
    {"Open", kOpen, 1, false, false},
    {"Close", kClose, 0, false, false},
    {"ClaimDevice", kClaimDevice, 1, false, false},
    {"ReleaseDevice", kReleaseDevice, 0, false, false},
    {"BeginFiscalReceipt", kBeginFiscalReceipt, 1, false, false},
    {"EndFiscalReceipt", kEndFiscalReceipt, 1, false, false},
    {"BeginNonFiscal", kBeginNonFiscal, 0, false, false},
    {"EndNonFiscal", kEndNonFiscal, 0, false, false},
    {"PrintNormal", kPrintNormal, 2, false, false},
    {"PrintRecItem", kPrintRecItem, 6, false, false},
    {"PrintRecItemVoid", kPrintRecItemVoid, 6, false, false},
    {"PrintRecRefund", kPrintRecRefund, 3, false, false},
    {"PrintRecSubtotal", kPrintRecSubtotal, 1, false, false},
    {"PrintRecMessage", kPrintRecMessage, 1, false, false},
    {"PrintRecItemAdjustment", kPrintRecItemAdjustment, 4, false, false},
    {"PrintRecSubtotalAdjustment", kPrintRecSubtotalAdjustment, 3, false, false},
    {"PrintRecTotal", kPrintRecTotal, 3, false, false},
    {"PrintRecNotPaid", kPrintRecNotPaid, 2, false, false},
    {"PrintRecTaxID", kPrintRecTaxID, 1, false, false},
    {"ResetPrinter", kResetPrinter, 0, false, false},
    {"BeginTraining", kBeginTraining, 0, false, false},
    {"EndTraining", kEndTraining, 0, false, false},
    {"PrintXReport", kPrintXReport, 0, false, false},
    {"PrintZReport", kPrintZReport, 0, false, false},
    {"GetData", kGetData, 3, false, false},
    {"GetDate", kGetDate, 1, false, false},
    {"SetDate", kSetDate, 1, false, false},
    {"DirectIO", kDirectIO, 3, false, false},
    {"DeviceEnabled", kDeviceEnabled, 0, true, true},
    {"ResultCode", kResultCode, 0, true, false},
    {"ResultCodeExtended", kResultCodeExtended, 0, true, false},
    {"ErrorString", kErrorString, 0, true, false},
    {"AdditionalTrailer", kAdditionalTrailer, 0, true, true},
    {"PreLine", kPreLine, 0, false, true},
    {"FiscalReceiptType", kFiscalReceiptType, 0, false, true},
    {"RecEmpty", kRecEmpty, 0, true, false},
    {"RecNearEnd", kRecNearEnd, 0, true, false},
    {"TrainingModeActive", kTrainingModeActive, 0, true, false},
    {"CoverOpen", kCoverOpen, 0, true, false},
    {"DayOpened", kDayOpened, 0, true, false},
    {"PrinterState", kPrinterState, 0, true, false},
    {"RemainingFiscalMemory", kRemainingFiscalMemory, 0, true, false},
};

const MemberEntry* FindMember(DISPID aId) {
  for (const MemberEntry& member : kMembers) {
    if (member.id == aId) return &member;
  }
  return nullptr;
}

// A call refused with an HRESULT (and the position of the wrong argument, as Invoke counts it).
struct Refusal {
  HRESULT result;
  UINT argument = 0;
};

// A text argument: null stays null (traced as such).
struct TextArgument {
  bool null = true;
  std::string text;
  const char* Get() const { return null ? nullptr : text.c_str(); }
};

// The arguments of a call by their declared position (Invoke receives them in reverse order),
// each of exactly the type the OPOS interface gives it.
class Arguments {
 public:
  explicit Arguments(const DISPPARAMS& aParameters) : fParameters(aParameters) {}

  std::int32_t Long(UINT aIndex) const { return At(aIndex, VT_I4).lVal; }
  bool Flag(UINT aIndex) const { return At(aIndex, VT_BOOL).boolVal != VARIANT_FALSE; }
  std::int64_t Amount(UINT aIndex) const { return At(aIndex, VT_CY).cyVal.int64; }
  TextArgument Text(UINT aIndex) const {
    const BSTR text = At(aIndex, VT_BSTR).bstrVal;
    return text ? TextArgument{false, Utf8(text)} : TextArgument{};
  }
  LONG& LongOut(UINT aIndex) const { return *At(aIndex, VT_BYREF | VT_I4).plVal; }
  BSTR& TextOut(UINT aIndex) const { return *At(aIndex, VT_BYREF | VT_BSTR).pbstrVal; }

 private:
  VARIANTARG& At(UINT aIndex, VARTYPE aType) const {
    const UINT slot = fParameters.cArgs - 1 - aIndex;
    VARIANTARG& value = fParameters.rgvarg[slot];
    if (value.vt != aType) throw Refusal{DISP_E_TYPEMISMATCH, slot};
    return value;
  }
  const DISPPARAMS& fParameters;
};

void SetOut(BSTR& aOut, const std::string& aText) {
  SysFreeString(aOut);
  aOut = NewBstr(aText);
}

// The window of the posted messages: a message-only window of a system class whose procedure
// traces the object's own message.
LRESULT CALLBACK WindowProcedure(HWND aWindow, UINT aMessage, WPARAM aW, LPARAM aL) {
  if (aMessage == WM_APP) {
    standin::TraceOpos("Message");
    return 0;
  }
  const auto original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(aWindow, GWLP_USERDATA));
  return CallWindowProcW(original, aWindow, aMessage, aW, aL);
}

class Control final : public IDispatch {
 public:
  Control() : fThread(GetCurrentThreadId()) {
    ++gObjects;
    if (!fControl.Value("Post").empty()) {
      fWindow = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
      if (fWindow) {
        SetWindowLongPtrW(fWindow, GWLP_USERDATA, GetWindowLongPtrW(fWindow, GWLP_WNDPROC));
        SetWindowLongPtrW(fWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure));
      }
    }
  }
  ~Control() {
    if (fWindow) DestroyWindow(fWindow);
    --gObjects;
  }
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID aInterface, void** aObject) override {
    if (!aObject) return E_POINTER;
    if (IsEqualIID(aInterface, IID_IUnknown) || IsEqualIID(aInterface, IID_IDispatch)) {
      *aObject = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++fReferences; }
  // The object's own count: it goes with its last reference.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --fReferences;
    if (left == 0) std::unique_ptr<Control> last(this);
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* aCount) override {
    if (!aCount) return E_POINTER;
    *aCount = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
    return DISP_E_BADINDEX;
  }

  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* aNames, UINT aCount, LCID,
                                          DISPID* aIds) override {
    if (GetCurrentThreadId() != fThread) return RPC_E_WRONG_THREAD;
    HRESULT result = S_OK;
    for (UINT i = 0; i < aCount; ++i) {
      aIds[i] = DISPID_UNKNOWN;
      const std::string name =
          zqrp::test::Narrow(reinterpret_cast<const char16_t*>(aNames[i]), wcslen(aNames[i]));
      for (const MemberEntry& member : kMembers) {
        if (lstrcmpiA(member.name, name.c_str()) == 0 &&
            !Listed(fControl.Value("Unknown"), member.name)) {
          aIds[i] = member.id;
        }
      }
      if (aIds[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID aId, REFIID aInterface, LCID, WORD aFlags,
                                   DISPPARAMS* aParameters, VARIANT* aResult, EXCEPINFO* aException,
                                   UINT* aWrongArgument) override {
    if (GetCurrentThreadId() != fThread) return RPC_E_WRONG_THREAD;
    if (!IsEqualIID(aInterface, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    const MemberEntry* member = FindMember(aId);
    if (!member || !aParameters) return DISP_E_MEMBERNOTFOUND;
    if (Listed(fControl.Value("Raise"), member->name)) {
      if (aException) {
        *aException = EXCEPINFO{};
        aException->bstrSource = NewBstr("StandInOposAutomation");
        aException->bstrDescription = NewBstr(fControl.Value("RaiseText"));
        aException->scode = E_FAIL;
      }
      return DISP_E_EXCEPTION;
    }
    try {
      if (aResult) VariantInit(aResult);
      const bool property = member->readable || member->writable;
      if (!property) {
        if (!(aFlags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        if (aParameters->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
        if (aParameters->cArgs != member->arguments) return DISP_E_BADPARAMCOUNT;
        const std::int32_t result = CallMethod(member->id, Arguments(*aParameters));
        Posted(*member);
        return Answer(aResult, VT_I4, result);
      }
      if (aFlags & DISPATCH_PROPERTYPUT) {
        if (!member->writable) return DISP_E_MEMBERNOTFOUND;
        if (aParameters->cArgs != 1 || aParameters->cNamedArgs != 1 ||
            aParameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
          return DISP_E_PARAMNOTFOUND;
        }
        Write(member->id, Arguments(*aParameters));
        Posted(*member);
        return S_OK;
      }
      if (!(aFlags & DISPATCH_PROPERTYGET) || !member->readable) return DISP_E_MEMBERNOTFOUND;
      if (aParameters->cArgs != 0) return DISP_E_BADPARAMCOUNT;
      if (aResult) Read(member->id, *aResult);
      return S_OK;
    } catch (const Refusal& refusal) {
      if (aWrongArgument) *aWrongArgument = refusal.argument;
      return refusal.result;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

 private:
  void Posted(const MemberEntry& aMember) {
    if (fWindow && Listed(fControl.Value("Post"), aMember.name)) {
      PostMessageW(fWindow, WM_APP, 0, 0);
    }
  }

  static HRESULT Answer(VARIANT* aResult, VARTYPE aType, std::int32_t aValue) {
    if (aResult) {
      aResult->vt = aType;
      aResult->lVal = aValue;
    }
    return S_OK;
  }

  std::int32_t CallMethod(DISPID aId, const Arguments& a) {
    standin::OposControl& c = fControl;
    switch (aId) {
      case kOpen:
        return c.Open(a.Text(0).Get());
      case kClose:
        return c.Close();
      case kClaimDevice:
        return c.ClaimDevice(a.Long(0));
      case kReleaseDevice:
        return c.ReleaseDevice();
      case kBeginFiscalReceipt:
        return c.BeginFiscalReceipt(a.Flag(0));
      case kEndFiscalReceipt:
        return c.EndFiscalReceipt(a.Flag(0));
      case kBeginNonFiscal:
        return c.BeginNonFiscal();
      case kEndNonFiscal:
        return c.EndNonFiscal();
      case kPrintNormal:
        return c.PrintNormal(a.Long(0), a.Text(1).Get());
      case kPrintRecItem:
        return c.PrintRecItem(a.Text(0).Get(), a.Amount(1), a.Long(2), a.Long(3), a.Amount(4),
                              a.Text(5).Get());
      case kPrintRecItemVoid:
        return c.PrintRecItemVoid(a.Text(0).Get(), a.Amount(1), a.Long(2), a.Long(3), a.Amount(4),
                                  a.Text(5).Get());
      case kPrintRecRefund:
        return c.PrintRecRefund(a.Text(0).Get(), a.Amount(1), a.Long(2));
      case kPrintRecSubtotal:
        return c.PrintRecSubtotal(a.Amount(0));
      case kPrintRecMessage:
        return c.PrintRecMessage(a.Text(0).Get());
      case kPrintRecItemAdjustment:
        return c.PrintRecItemAdjustment(a.Long(0), a.Text(1).Get(), a.Amount(2), a.Long(3));
      case kPrintRecSubtotalAdjustment:
        return c.PrintRecSubtotalAdjustment(a.Long(0), a.Text(1).Get(), a.Amount(2));
      case kPrintRecTotal:
        return c.PrintRecTotal(a.Amount(0), a.Amount(1), a.Text(2).Get());
      case kPrintRecNotPaid:
        return c.PrintRecNotPaid(a.Text(0).Get(), a.Amount(1));
      case kPrintRecTaxID:
        return c.PrintRecTaxID(a.Text(0).Get());
      case kResetPrinter:
        return c.ResetPrinter();
      case kBeginTraining:
        return c.BeginTraining();
      case kEndTraining:
        return c.EndTraining();
      case kPrintXReport:
        return c.PrintXReport();
      case kPrintZReport:
        return c.PrintZReport();
      case kGetData: {
        const std::int32_t item = a.Long(0);
        LONG& optArgs = a.LongOut(1);
        BSTR& data = a.TextOut(2);
        std::int32_t options = optArgs;
        std::string text;
        const std::int32_t result = c.GetData(item, options, text);
        optArgs = options;
        SetOut(data, text);
        return result;
      }
      case kGetDate: {
        BSTR& date = a.TextOut(0);
        std::string text;
        const std::int32_t result = c.GetDate(text);
        SetOut(date, text);
        return result;
      }
      case kSetDate:
        return c.SetDate(a.Text(0).Get());
      case kDirectIO: {
        const std::int32_t command = a.Long(0);
        LONG& data = a.LongOut(1);
        BSTR& text = a.TextOut(2);
        std::int32_t value = data;
        std::string output;
        const std::int32_t result =
            c.DirectIO(command, value, text ? Utf8(text).c_str() : nullptr, output);
        data = value;
        SetOut(text, output);
        return result;
      }
      default:
        throw Refusal{DISP_E_MEMBERNOTFOUND};
    }
  }

  // A property written; its result goes to ResultCode.
  void Write(DISPID aId, const Arguments& a) {
    standin::OposControl& c = fControl;
    switch (aId) {
      case kDeviceEnabled:
        c.SetDeviceEnabled(a.Flag(0));
        break;
      case kAdditionalTrailer:
        c.SetAdditionalTrailer(a.Text(0).Get());
        break;
      case kPreLine:
        c.SetPreLine(a.Text(0).Get());
        break;
      case kFiscalReceiptType:
        c.SetFiscalReceiptType(a.Long(0));
        break;
      default:
        throw Refusal{DISP_E_MEMBERNOTFOUND};
    }
  }

  void Read(DISPID aId, VARIANT& aValue) {
    standin::OposControl& c = fControl;
    const auto flag = [&aValue](bool aFlag) {
      aValue.vt = VT_BOOL;
      aValue.boolVal = aFlag ? VARIANT_TRUE : VARIANT_FALSE;
    };
    const auto number = [&aValue](std::int32_t aNumber) {
      aValue.vt = VT_I4;
      aValue.lVal = aNumber;
    };
    const auto text = [&aValue](const std::string& aText) {
      aValue.bstrVal = NewBstr(aText);
      aValue.vt = VT_BSTR;
    };
    switch (aId) {
      case kDeviceEnabled:
        return flag(c.GetDeviceEnabled());
      case kResultCode:
        return number(c.ResultCode());
      case kResultCodeExtended:
        return number(c.ResultCodeExtended());
      case kErrorString:
        return text(c.ErrorString());
      case kAdditionalTrailer:
        return text(c.AdditionalTrailer());
      case kRecEmpty:
        return flag(c.RecEmpty());
      case kRecNearEnd:
        return flag(c.RecNearEnd());
      case kTrainingModeActive:
        return flag(c.TrainingModeActive());
      case kCoverOpen:
        return flag(c.CoverOpen());
      case kDayOpened:
        return flag(c.DayOpened());
      case kPrinterState:
        return number(c.PrinterState());
      case kRemainingFiscalMemory:
        return number(c.RemainingFiscalMemory());
      default:
        throw Refusal{DISP_E_MEMBERNOTFOUND};
    }
  }

  std::atomic<ULONG> fReferences{1};
  const DWORD fThread;
  standin::OposControl fControl;
  HWND fWindow = nullptr;
};

class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID aInterface, void** aObject) override {
    if (!aObject) return E_POINTER;
    if (IsEqualIID(aInterface, IID_IUnknown) || IsEqualIID(aInterface, IID_IClassFactory)) {
      *aObject = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the library.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* aOuter, REFIID aInterface,
                                           void** aObject) override {
    if (!aObject) return E_POINTER;
    *aObject = nullptr;
    if (aOuter) return CLASS_E_NOAGGREGATION;
    const std::string refusal = standin::ReadOposScript()["CreateInstance"];
    if (!refusal.empty()) {
      return static_cast<HRESULT>(std::strtoul(refusal.c_str(), nullptr, 0));
    }
    std::unique_ptr<Control> control;
    try {
      control = std::make_unique<Control>();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    const HRESULT result = control->QueryInterface(aInterface, aObject);
    // The reference made with the object goes: the one QueryInterface added keeps it, and
    // without one it is freed.
    control.release()->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL aLock) override {
    aLock ? ++gLocks : --gLocks;
    return S_OK;
  }
};

Factory gFactory;

std::wstring ProgId() {
  const char* name = std::getenv("ZQRP_STANDIN_OPOS_PROGID");
  const std::u16string text = zqrp::test::Wide(name && *name ? name : "ZQRP.StandInOpos");
  return std::wstring(text.begin(), text.end());
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    DllGetClassObject(REFCLSID aClass, REFIID aInterface, void** aObject) {
  if (!aObject) return E_POINTER;
  *aObject = nullptr;
  if (!IsEqualCLSID(aClass, kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
  return gFactory.QueryInterface(aInterface, aObject);
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return gObjects == 0 && gLocks == 0 ? S_OK : S_FALSE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&gFactory), &module)) {
    return SELFREG_E_CLASS;
  }
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return SELFREG_E_CLASS;
  return standin::RegisterComClass(ProgId(), kClassIdText, std::wstring(path, length),
                                   L"ZQRP stand-in OPOS fiscal printer");
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return standin::UnregisterComClass(ProgId(), kClassIdText);
}
