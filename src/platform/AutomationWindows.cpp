// Automation objects through COM: each object has a thread of its own, a single-threaded
// apartment, because an apartment-threaded object may only be called on the thread that made
// it, while a POS application calls the library from any thread. The thread creates the object
// from its ProgID, runs the calls posted to it one at a time and pumps its window messages while
// it waits (such objects talk to their own windows through them), and releases the object and
// leaves COM when the object here is destroyed.
#include <windows.h>
// after windows.h
#include <objbase.h>
#include <oleauto.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/Automation.h"
#include "platform/SystemError.h"
#include "platform/WindowsText.h"

namespace zqrp::platform {

bool AutomationSupported() {
  return true;
}

namespace {

// Windows' own texts of the automation failures whose text Wine's message table lacks.
const char* KnownFailureText(HRESULT aResult) {
  switch (aResult) {
    case DISP_E_UNKNOWNINTERFACE:
      return "Unknown interface";
    case DISP_E_MEMBERNOTFOUND:
      return "Member not found";
    case DISP_E_PARAMNOTFOUND:
      return "Parameter not found";
    case DISP_E_TYPEMISMATCH:
      return "Type mismatch";
    case DISP_E_UNKNOWNNAME:
      return "Unknown name";
    case DISP_E_NONAMEDARGS:
      return "No named arguments";
    case DISP_E_BADVARTYPE:
      return "Bad variable type";
    case DISP_E_EXCEPTION:
      return "Exception occurred";
    case DISP_E_OVERFLOW:
      return "Out of present range";
    case DISP_E_BADINDEX:
      return "Invalid index";
    case DISP_E_BADPARAMCOUNT:
      return "Invalid number of parameters";
    case DISP_E_PARAMNOTOPTIONAL:
      return "Parameter not optional";
    case CO_E_CLASSSTRING:
      return "Invalid class string";
    case CO_E_NOTINITIALIZED:
      return "CoInitialize has not been called";
    case REGDB_E_CLASSNOTREG:
      return "Class not registered";
    case CLASS_E_CLASSNOTAVAILABLE:
      return "ClassFactory cannot supply requested class";
    case E_NOINTERFACE:
      return "No such interface supported";
    case E_NOTIMPL:
      return "Not implemented";
    case E_UNEXPECTED:
      return "Catastrophic failure";
    case RPC_E_WRONG_THREAD:
      return "The application called an interface that was marshalled for a different thread";
    case RPC_E_SERVERFAULT:
      return "The server threw an exception";
    default:
      return nullptr;
  }
}

// The system's text of a failure: a system error code as the platform words it everywhere, any
// other as the system's message table has it.
std::string FailureText(HRESULT aResult) {
  if (HRESULT_FACILITY(aResult) == FACILITY_WIN32) {
    return SystemErrorText(static_cast<int>(HRESULT_CODE(aResult)));
  }
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(aResult), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = text ? NarrowText(text, length) : std::string();
  LocalFree(text);
  // Without the full stop and line end the system adds.
  while (!message.empty() &&
         (message.back() == '\r' || message.back() == '\n' || message.back() == '.')) {
    message.pop_back();
  }
  if (!message.empty()) return message;
  const char* known = KnownFailureText(aResult);
  return known ? known : "Unknown failure";
}

std::string FailureCode(HRESULT aResult) {
  char code[16];
  std::snprintf(code, sizeof code, "[0x%08lX]", static_cast<unsigned long>(aResult));
  return code;
}

struct Releaser {
  void operator()(IUnknown* aObject) const { aObject->Release(); }
};
struct HandleCloser {
  void operator()(HANDLE aHandle) const { CloseHandle(aHandle); }
};

std::string BstrText(BSTR aText) {
  return aText ? NarrowText(aText, SysStringLen(aText)) : std::string();
}

BSTR NewBstr(const std::string& aText) {
  const std::wstring text = WideText(aText);
  BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!value) throw std::bad_alloc();
  return value;
}

// VARIANTs cleared when they go: the values of a call, the texts they hold freed.
class Variants {
 public:
  explicit Variants(std::size_t aCount) : fValues(aCount) {
    for (VARIANTARG& value : fValues) VariantInit(&value);
  }
  ~Variants() {
    for (VARIANTARG& value : fValues) VariantClear(&value);
  }
  Variants(const Variants&) = delete;
  Variants& operator=(const Variants&) = delete;
  VARIANTARG& operator[](std::size_t aIndex) { return fValues[aIndex]; }
  VARIANTARG* Data() { return fValues.data(); }

 private:
  std::vector<VARIANTARG> fValues;
};

// The description an object raised with DISP_E_EXCEPTION; its texts freed when it goes.
class ExceptionInfo {
 public:
  ExceptionInfo() = default;
  ~ExceptionInfo() {
    SysFreeString(fInfo.bstrSource);
    SysFreeString(fInfo.bstrDescription);
    SysFreeString(fInfo.bstrHelpFile);
  }
  ExceptionInfo(const ExceptionInfo&) = delete;
  ExceptionInfo& operator=(const ExceptionInfo&) = delete;
  EXCEPINFO* Get() { return &fInfo; }
  std::string Description() {
    if (fInfo.pfnDeferredFillIn) fInfo.pfnDeferredFillIn(&fInfo);
    return BstrText(fInfo.bstrDescription);
  }

 private:
  EXCEPINFO fInfo{};
};

void Store(const AutomationValue& aValue, VARIANTARG& aVariant) {
  if (const auto* flag = std::get_if<bool>(&aValue)) {
    aVariant.vt = VT_BOOL;
    aVariant.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const auto* number = std::get_if<std::int32_t>(&aValue)) {
    aVariant.vt = VT_I4;
    aVariant.lVal = *number;
  } else if (const auto* amount = std::get_if<AutomationCurrency>(&aValue)) {
    aVariant.vt = VT_CY;
    aVariant.cyVal.int64 = amount->value;
  } else if (const auto* text = std::get_if<std::string>(&aValue)) {
    aVariant.bstrVal = NewBstr(*text);
    aVariant.vt = VT_BSTR;
  } else {
    aVariant.vt = VT_EMPTY;
  }
}

// aReference points at the value aStorage holds.
void Refer(VARIANTARG& aStorage, VARIANTARG& aReference) {
  aReference.vt = static_cast<VARTYPE>(VT_BYREF | aStorage.vt);
  switch (aStorage.vt) {
    case VT_BOOL:
      aReference.pboolVal = &aStorage.boolVal;
      break;
    case VT_I4:
      aReference.plVal = &aStorage.lVal;
      break;
    case VT_CY:
      aReference.pcyVal = &aStorage.cyVal;
      break;
    case VT_BSTR:
      aReference.pbstrVal = &aStorage.bstrVal;
      break;
    default:
      aReference.vt = static_cast<VARTYPE>(VT_BYREF | VT_VARIANT);
      aReference.pvarVal = &aStorage;
      break;
  }
}

AutomationValue Load(const VARIANT& aVariant, const std::string& aWhat) {
  switch (aVariant.vt) {
    case VT_EMPTY:
    case VT_NULL:
      return {};
    case VT_BOOL:
      return aVariant.boolVal != VARIANT_FALSE;
    case VT_I4:
      return static_cast<std::int32_t>(aVariant.lVal);
    case VT_CY:
      return AutomationCurrency{aVariant.cyVal.int64};
    case VT_BSTR:
      return BstrText(aVariant.bstrVal);
    default:
      break;
  }
  Variants number(1);
  // The source is only read (the header declares it writable).
  if (SUCCEEDED(VariantChangeType(&number[0], const_cast<VARIANT*>(&aVariant), 0, VT_I4))) {
    return static_cast<std::int32_t>(number[0].lVal);
  }
  throw AutomationError(aWhat + " answered a value of type " + std::to_string(aVariant.vt) +
                        ", neither a boolean, a number, an amount nor a text");
}

class WindowsAutomationObject final : public AutomationObject {
 public:
  enum class Outcome { Created, NotRegistered, Failed };

  // Starts the thread and waits until it has made the object or failed to.
  explicit WindowsAutomationObject(const std::string& aProgId) {
    fWake.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!fWake) {
      throw Exception("Unable to create the automation object " + aProgId + ": " +
                      SystemErrorText(static_cast<int>(GetLastError())));
    }
    std::promise<std::pair<Outcome, std::string>> created;
    auto outcome = created.get_future();
    fThread =
        std::thread(&WindowsAutomationObject::Main, this, WideText(aProgId), std::move(created));
    std::tie(fOutcome, fFailure) = outcome.get();
  }

  ~WindowsAutomationObject() override {
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fStopping = true;
    }
    SetEvent(fWake.get());
    fThread.join();
  }

  Outcome GetOutcome() const { return fOutcome; }
  const std::string& Failure() const { return fFailure; }

  AutomationValue Call(const std::string& aMethod,
                       std::vector<AutomationArgument>& aArguments) override {
    return Run([&] { return Invoke(aMethod, DISPATCH_METHOD, aArguments, aMethod); });
  }

  AutomationValue Get(const std::string& aProperty) override {
    return Run([&] {
      std::vector<AutomationArgument> none;
      return Invoke(aProperty, DISPATCH_PROPERTYGET, none, "Reading " + aProperty);
    });
  }

  void Put(const std::string& aProperty, const AutomationValue& aValue) override {
    Run([&] {
      std::vector<AutomationArgument> value{{aValue, false}};
      return Invoke(aProperty, DISPATCH_PROPERTYPUT, value, "Setting " + aProperty);
    });
  }

 private:
  using Job = std::function<void()>;

  // The thread: COM, the object, the calls until the object here goes, and COM left again with
  // the object released.
  void Main(std::wstring aProgId, std::promise<std::pair<Outcome, std::string>> aCreated) {
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(initialised)) {
      aCreated.set_value(
          {Outcome::Failed, FailureText(initialised) + " " + FailureCode(initialised)});
      return;
    }
    CLSID classId{};
    const HRESULT found = CLSIDFromProgID(aProgId.c_str(), &classId);
    if (FAILED(found)) {
      aCreated.set_value({Outcome::NotRegistered, FailureText(found) + " " + FailureCode(found)});
      CoUninitialize();
      return;
    }
    IDispatch* dispatch = nullptr;
    const HRESULT made = CoCreateInstance(classId, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&dispatch));
    if (FAILED(made) || !dispatch) {
      const HRESULT failure = FAILED(made) ? made : E_NOINTERFACE;
      aCreated.set_value({Outcome::Failed, FailureText(failure) + " " + FailureCode(failure)});
      CoUninitialize();
      return;
    }
    fDispatch.reset(dispatch);
    aCreated.set_value({Outcome::Created, {}});
    Serve();
    fIds.clear();
    fDispatch.reset();
    CoUninitialize();
  }

  // Runs the posted calls one at a time, dispatching the thread's messages before each and
  // while it waits for the next (what the object posted during a call is handled before the
  // next call), until the object here goes.
  void Serve() {
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      Job job;
      {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fJobs.empty()) {
          job = std::move(fJobs.front());
          fJobs.pop_front();
        } else if (fStopping) {
          return;
        }
      }
      if (job) {
        job();
        continue;
      }
      const HANDLE wake = fWake.get();
      MsgWaitForMultipleObjectsEx(1, &wake, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }

  // Runs aWork on the thread and gives its result (or raises what it raised).
  template <typename Work>
  AutomationValue Run(Work&& aWork) {
    std::packaged_task<AutomationValue()> task(std::forward<Work>(aWork));
    std::future<AutomationValue> result = task.get_future();
    {
      std::lock_guard<std::mutex> lock(fMutex);
      fJobs.emplace_back([&task] { task(); });
    }
    SetEvent(fWake.get());
    return result.get();
  }

  // On the thread: the member's identifier, asked once.
  DISPID MemberId(const std::string& aMember, const std::string& aWhat) {
    const auto known = fIds.find(aMember);
    if (known != fIds.end()) return known->second;
    std::wstring name = WideText(aMember);
    LPOLESTR names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    const HRESULT found = fDispatch->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(found)) {
      throw AutomationError(aWhat + " failed: " + FailureText(found) + " " + FailureCode(found));
    }
    fIds.emplace(aMember, id);
    return id;
  }

  // On the thread: IDispatch::Invoke with the arguments in reverse order, as it takes them, a
  // property's new value as its named argument.
  AutomationValue Invoke(const std::string& aMember, WORD aFlags,
                         std::vector<AutomationArgument>& aArguments, const std::string& aWhat) {
    const DISPID id = MemberId(aMember, aWhat);
    const std::size_t count = aArguments.size();
    Variants arguments(count);
    Variants referred(count);
    for (std::size_t i = 0; i < count; ++i) {
      VARIANTARG& argument = arguments[count - 1 - i];
      if (aArguments[i].byReference) {
        Store(aArguments[i].value, referred[i]);
        Refer(referred[i], argument);
      } else {
        Store(aArguments[i].value, argument);
      }
    }
    const bool put = aFlags == DISPATCH_PROPERTYPUT;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS parameters{arguments.Data(), put ? &named : nullptr, static_cast<UINT>(count),
                          put ? 1u : 0u};
    Variants result(1);
    ExceptionInfo exception;
    UINT wrongArgument = 0;
    const HRESULT invoked =
        fDispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, aFlags, &parameters,
                          put ? nullptr : &result[0], exception.Get(), &wrongArgument);
    if (FAILED(invoked)) {
      std::string reason = FailureText(invoked);
      if (invoked == DISP_E_EXCEPTION) {
        const std::string description = exception.Description();
        if (!description.empty()) reason += ": " + description;
      } else if ((invoked == DISP_E_TYPEMISMATCH || invoked == DISP_E_PARAMNOTFOUND) &&
                 wrongArgument < count) {
        reason += " (argument " + std::to_string(count - wrongArgument) + ")";
      }
      throw AutomationError(aWhat + " failed: " + reason + " " + FailureCode(invoked));
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (aArguments[i].byReference) aArguments[i].value = Load(referred[i], aWhat);
    }
    return Load(result[0], aWhat);
  }

  std::unique_ptr<void, HandleCloser> fWake;
  std::mutex fMutex;
  std::deque<Job> fJobs;
  bool fStopping = false;
  Outcome fOutcome = Outcome::Failed;
  std::string fFailure;
  // The thread's own.
  std::unique_ptr<IDispatch, Releaser> fDispatch;
  std::map<std::string, DISPID> fIds;
  std::thread fThread;
};

}  // namespace

std::unique_ptr<AutomationObject> CreateAutomationObject(const std::string& aProgId,
                                                         std::string& aNotRegistered) {
  auto object = std::make_unique<WindowsAutomationObject>(aProgId);
  switch (object->GetOutcome()) {
    case WindowsAutomationObject::Outcome::Created:
      return object;
    case WindowsAutomationObject::Outcome::NotRegistered:
      aNotRegistered = object->Failure();
      return nullptr;
    case WindowsAutomationObject::Outcome::Failed:
      break;
  }
  throw AutomationError("Unable to create the automation object " + aProgId + ": " +
                        object->Failure());
}

}  // namespace zqrp::platform
