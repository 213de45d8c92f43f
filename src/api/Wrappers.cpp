#include "api/Wrappers.h"

#include <map>
#include <string_view>

#include "api/Registry.h"
#include "api/Results.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "platform/Settings.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Whether a request may hold a CP element (std::string::find would stop at each of the hundreds
// of '<' of a receipt).
bool MayNameCodePage(std::string_view aXml) {
  return ContainsText(aXml, "<CP");
}

constexpr const char* kGreekDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-7\"?>";

template <typename Result>
using DeviceOperation = void (kFiscalPrinterDevice::*)(kReceiptPrinterHandler&, Result&);

// The wrapper of an export whose result record is Result and whose device operation is
// Operation; OPEN and CLOSE add their own steps.
template <typename Result, DeviceOperation<Result> Operation>
class kFiscalPrinterWrapperOf : public kFiscalPrinterWrapper {
 public:
  using kFiscalPrinterWrapper::kFiscalPrinterWrapper;

  void ResetResult() override { fResult = ResetResultRecord<Result>(); }

  void Format(std::string& aOutput, std::string& aErrorMessage, std::int16_t& aResult) override {
    aOutput = FormatResult(fResult);
    aErrorMessage = fResult.ErrorText;
    aResult = fResult.Error ? -1 : 0;
  }

  void Fail(const std::string& aMessage) override {
    ResetResult();
    fResult.ErrorText = aMessage;
  }

  void Process(const std::string& aXml) override {
    ResetResult();
    fDevice.reset();
    try {
      std::string converted;
      const std::string& request = ConvertRequest(aXml, converted);
      fHandler->Deserialize(request, fInfo.fDocumentTypes);
      fDevice = GetDevice(fInfo.fMayCreateDevice, fCreatedDevice);
      std::lock_guard lock(fDevice->fCallMutex);
      if (!fCreatedDevice) fDevice->ResetCustomError();
      if (fInfo.fKeepRequest) fDevice->fXmlString = request;
      Result local{};
      ((*fDevice).*Operation)(*fHandler, local);
      fResult = std::move(local);
      AfterOperation();
    } catch (const std::exception& e) {
      OnFailure(e.what());
    } catch (...) {
      OnFailure("Unexpected failure");
    }
    // A device whose handle the caller never gets (a failed OPEN, PAY without a handle) could
    // never be used or closed: it is freed with this call instead of staying registered, with
    // its log and threads, for the life of the process.
    if (fCreatedDevice && !KeepCreatedDevice()) {
      kDeviceRegistry::Instance().Remove(fDevice->fHandle);
    }
  }

 protected:
  virtual void AfterOperation() {}
  // Whether a device this call created stays registered: only when its handle is reported.
  virtual bool KeepCreatedDevice() const { return false; }
  virtual void OnFailure(const std::string& aMessage) {
    fResult.ErrorText = aMessage;
    if (fDevice) fResult.LogFileName = fDevice->GetLogFileName();
  }

  Result fResult{};
};

using kFiscalPrinterWrapper_PRINTFR =
    kFiscalPrinterWrapperOf<_int_PRINTFR_result, &kFiscalPrinterDevice::Pub_PrintReceipt>;
using kFiscalPrinterWrapper_PRINTXR =
    kFiscalPrinterWrapperOf<_int_PRINTXR_result, &kFiscalPrinterDevice::Pub_PrintXReport>;
using kFiscalPrinterWrapper_PRINTZR =
    kFiscalPrinterWrapperOf<_int_PRINTZR_result, &kFiscalPrinterDevice::Pub_PrintZReport>;
using kFiscalPrinterWrapper_PRINTNFR =
    kFiscalPrinterWrapperOf<_int_PRINTNFR_result, &kFiscalPrinterDevice::Pub_PrintNFReceipt>;
using kFiscalPrinterWrapper_DISPLAY =
    kFiscalPrinterWrapperOf<_int_DISPLAY_result, &kFiscalPrinterDevice::Pub_WriteDisplay>;
using kFiscalPrinterWrapper_OPENDR =
    kFiscalPrinterWrapperOf<_int_OPENDR_result, &kFiscalPrinterDevice::Pub_OpenDrawer>;
using kFiscalPrinterWrapper_GETSTATUS =
    kFiscalPrinterWrapperOf<_int_GETSTATUS_result, &kFiscalPrinterDevice::Pub_GetStatus>;
using kFiscalPrinterWrapper_SETDATETIME =
    kFiscalPrinterWrapperOf<_int_SETDATETIME_result, &kFiscalPrinterDevice::Pub_SetDateTime>;
using kFiscalPrinterWrapper_GETDRSTATUS =
    kFiscalPrinterWrapperOf<_int_GETDRSTATUS_result, &kFiscalPrinterDevice::Pub_GetDrawerStatus>;
using kFiscalPrinterWrapper_SET =
    kFiscalPrinterWrapperOf<_int_SET_result, &kFiscalPrinterDevice::Pub_Set>;
using kFiscalPrinterWrapper_EJREPORT =
    kFiscalPrinterWrapperOf<_int_EJREPORT_result, &kFiscalPrinterDevice::Pub_EJReport>;
using kFiscalPrinterWrapper_GETVATTABLE =
    kFiscalPrinterWrapperOf<_int_GETVATTABLE_result, &kFiscalPrinterDevice::Pub_GetVatTable>;
using kFiscalPrinterWrapper_SETVATTABLE =
    kFiscalPrinterWrapperOf<_int_SETVATTABLE_result, &kFiscalPrinterDevice::Pub_SetVatTable>;
using kFiscalPrinterWrapper_GETDEPTTABLE =
    kFiscalPrinterWrapperOf<_int_GETDEPTTABLE_result, &kFiscalPrinterDevice::Pub_GetDeptTable>;
using kFiscalPrinterWrapper_SETDEPTTABLE =
    kFiscalPrinterWrapperOf<_int_SETDEPTTABLE_result, &kFiscalPrinterDevice::Pub_SetDeptTable>;
using kFiscalPrinterWrapper_PAY =
    kFiscalPrinterWrapperOf<_int_PAY_result, &kFiscalPrinterDevice::Pub_Pay>;
using kFiscalPrinterWrapper_REPRINTFR =
    kFiscalPrinterWrapperOf<_int_REPRINTFR_result, &kFiscalPrinterDevice::Pub_RePrintReceipt>;
using kFiscalPrinterWrapper_GETLOTTERYRCPTSTATUS =
    kFiscalPrinterWrapperOf<_int_GETLOTTERYRCPTSTATUS_result,
                            &kFiscalPrinterDevice::Pub_GetLotteryReceiptStatus>;
using kFiscalPrinterWrapper_GETEJFILES =
    kFiscalPrinterWrapperOf<_int_GETEJFILES_result, &kFiscalPrinterDevice::Pub_GetEJFiles>;

// OPEN: on success reports the handle, then lets the driver set itself up and refreshes the
// device's status and VAT table; its failures are written to the device log too.
class kFiscalPrinterWrapper_OPEN
    : public kFiscalPrinterWrapperOf<_int_OPEN_result, &kFiscalPrinterDevice::Pub_Open> {
 public:
  using kFiscalPrinterWrapperOf::kFiscalPrinterWrapperOf;

 protected:
  void AfterOperation() override {
    if (fResult.Error) return;
    fResult.Handle = fDevice->fHandle;
    fDevice->Init();
    _int_GETSTATUS_result status{};
    fDevice->Pub_GetStatus(*fHandler, status);
    _int_GETVATTABLE_result vatTable{};
    fDevice->Pub_GetVatTable(*fHandler, vatTable);
  }
  void OnFailure(const std::string& aMessage) override {
    if (fDevice) fDevice->LogError(aMessage);
    kFiscalPrinterWrapperOf::OnFailure(aMessage);
  }
  bool KeepCreatedDevice() const override { return fResult.Handle > 0; }
};

// CLOSE: the device leaves the registry and is freed once this call lets it go.
class kFiscalPrinterWrapper_CLOSE
    : public kFiscalPrinterWrapperOf<_int_CLOSE_result, &kFiscalPrinterDevice::Pub_Close> {
 public:
  using kFiscalPrinterWrapperOf::kFiscalPrinterWrapperOf;

 protected:
  void AfterOperation() override { kDeviceRegistry::Instance().Remove(fDevice->fHandle); }
};

template <typename Wrapper>
std::unique_ptr<kFiscalPrinterWrapper> Make(const ExportInfo& aInfo) {
  return std::make_unique<Wrapper>(aInfo);
}

}  // namespace

kFiscalPrinterWrapper::kFiscalPrinterWrapper(const ExportInfo& aInfo)
    : fInfo(aInfo), fHandler(std::make_unique<kReceiptPrinterHandler>()) {}

kFiscalPrinterWrapper::~kFiscalPrinterWrapper() = default;

std::unique_ptr<kFiscalPrinterWrapper> kFiscalPrinterWrapper::Create(const ExportInfo& aInfo) {
  using Factory = std::unique_ptr<kFiscalPrinterWrapper> (*)(const ExportInfo&);
  static const std::map<std::string_view, Factory> kFactories = {
      {"PRINTFR", &Make<kFiscalPrinterWrapper_PRINTFR>},
      {"PRINTXR", &Make<kFiscalPrinterWrapper_PRINTXR>},
      {"PRINTZR", &Make<kFiscalPrinterWrapper_PRINTZR>},
      {"PRINTNFR", &Make<kFiscalPrinterWrapper_PRINTNFR>},
      {"DISPLAY", &Make<kFiscalPrinterWrapper_DISPLAY>},
      {"OPENDR", &Make<kFiscalPrinterWrapper_OPENDR>},
      {"GETSTATUS", &Make<kFiscalPrinterWrapper_GETSTATUS>},
      {"SETDATETIME", &Make<kFiscalPrinterWrapper_SETDATETIME>},
      {"OPEN", &Make<kFiscalPrinterWrapper_OPEN>},
      {"CLOSE", &Make<kFiscalPrinterWrapper_CLOSE>},
      {"GETDRSTATUS", &Make<kFiscalPrinterWrapper_GETDRSTATUS>},
      {"SET", &Make<kFiscalPrinterWrapper_SET>},
      {"EJREPORT", &Make<kFiscalPrinterWrapper_EJREPORT>},
      {"GETVATTABLE", &Make<kFiscalPrinterWrapper_GETVATTABLE>},
      {"SETVATTABLE", &Make<kFiscalPrinterWrapper_SETVATTABLE>},
      {"GETDEPTTABLE", &Make<kFiscalPrinterWrapper_GETDEPTTABLE>},
      {"SETDEPTTABLE", &Make<kFiscalPrinterWrapper_SETDEPTTABLE>},
      {"PAY", &Make<kFiscalPrinterWrapper_PAY>},
      {"REPRINTFR", &Make<kFiscalPrinterWrapper_REPRINTFR>},
      {"GETLOTTERYRCPTSTATUS", &Make<kFiscalPrinterWrapper_GETLOTTERYRCPTSTATUS>},
      {"GETEJFILES", &Make<kFiscalPrinterWrapper_GETEJFILES>},
  };
  return kFactories.at(aInfo.fName)(aInfo);
}

const std::string& kFiscalPrinterWrapper::ConvertRequest(const std::string& aXml,
                                                         std::string& aConverted) const {
  // Most requests name no code page: they are used as they are.
  if (!fInfo.fCodePageConversion || !MayNameCodePage(aXml)) return aXml;
  aConverted = ApplyRequestCodePage(aXml, platform::Settings::Current().ansiCodePage);
  return aConverted;
}

std::shared_ptr<kFiscalPrinterDevice> kFiscalPrinterWrapper::GetDevice(bool aMayCreate,
                                                                       bool& aCreated) {
  aCreated = false;
  const std::int32_t handle = fHandler->fDeviceHandle;
  if (handle > 0) {
    auto device = kDeviceRegistry::Instance().Find(handle);
    if (!device) throw Exception("Printer Handle not found");
    return device;
  }
  if (!aMayCreate) throw Exception("Fiscal Printer has not previously opened");
  const auto driver = kDriverRegistry::Instance().Find(fHandler->fDriver);
  if (!driver) throw Exception("Fiscal Printer Driver [" + fHandler->fDriver + "] not registered.");
  std::shared_ptr<kFiscalPrinterDevice> device = driver->Create(*fHandler);
  kDeviceRegistry::Instance().Add(device);
  aCreated = true;
  return device;
}

std::string ApplyRequestCodePage(const std::string& aXml, int aAnsiCodePage) {
  // Most requests name no code page: skip the extra parse when no CP element can be present.
  if (!MayNameCodePage(aXml)) return aXml;
  const auto document = ParseXmlDocument(aXml);
  const pugi::xml_node root = document->document_element();
  const pugi::xml_node cp = root.child("Parameters").child("CP");
  if (!cp) return aXml;
  const std::string charset = krptUtil::GetNodeValueAsString(root.child("Parameters"), "CP");
  if (charset.empty()) return aXml;
  krptUtil::ChangeXMLEncoding(root, charset, aAnsiCodePage);
  std::string text;
  struct Writer : pugi::xml_writer {
    std::string& out;
    explicit Writer(std::string& aOut) : out(aOut) {}
    void write(const void* data, size_t size) override {
      out.append(static_cast<const char*>(data), size);
    }
  } writer(text);
  document->save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return text;
}

namespace {

// Whether aXml begins with an XML declaration (after a byte-order mark and blanks, which the
// reader skips too).
bool StartsWithDeclaration(std::string_view aXml) {
  if (aXml.starts_with("\xEF\xBB\xBF")) aXml.remove_prefix(3);
  const std::size_t start = aXml.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return false;
  aXml.remove_prefix(start);
  return aXml.size() > 5 && aXml.starts_with("<?xml") &&
         std::string_view(" \t\r\n?").find(aXml[5]) != std::string_view::npos;
}

}  // namespace

CallOutcome RunExport(const ExportInfo& aInfo, const std::function<std::string()>& aReadRequest) {
  CallOutcome outcome;
  std::unique_ptr<kFiscalPrinterWrapper> wrapper = kFiscalPrinterWrapper::Create(aInfo);
  try {
    std::string request = aReadRequest();
    // Not in front of a declaration of the request's own, which would then be refused as a
    // second one (the declared encoding is not used either way: requests are read as UTF-8).
    if (aInfo.fGreekDeclaration && platform::Settings::Current().ansiCodePage == 1253 &&
        !StartsWithDeclaration(request)) {
      request.insert(0, kGreekDeclaration);
    }
    wrapper->Process(request);
  } catch (const std::exception& e) {
    wrapper->Fail(e.what());
  } catch (...) {
    wrapper->Fail("Unexpected failure");
  }
  wrapper->Format(outcome.fOutput, outcome.fErrorMessage, outcome.fStatus);
  return outcome;
}

std::string DriverVersionText(const std::string& aDriverName) {
  if (!kDriverRegistry::Instance().Find(aDriverName)) return {};
  return kFiscalPrinterDevice::GetDriverVersion();
}

}  // namespace zqrp
