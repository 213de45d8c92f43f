/*
 * Implements the shared part of an open fiscal-printer device: building its logging transport, its
 * fiscal processor and RT-server client, and the public operations that wrap the driver's virtual
 * operations. Each Pub_ operation calls Prologue, which logs a banner and marks the result as
 * failed with the log file name. It then runs the driver calls and finishes with Epilogue, which
 * takes Error and ErrorText from the transport's error state. Values copied from the driver into a
 * result are filled in only when Epilogue reports no error. The processor, when a Processor
 * parameter names one, reads the kept request text fXmlString and may rewrite it.
 */
#include "device/FiscalPrinterDevice.h"

#include <filesystem>

#include "base/Application.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "platform/HostPath.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp {

std::string kFiscalPrinterDevice::GetDriverVersion() {
  const tZQ_ApplicationInfo& info = tZQ_ApplicationInfo::Library();
  return "Version " + info.fVersion + " - " +
         FormatShortDate(info.fReleaseDate, platform::Settings::Current().regional);
}

namespace {

// The folder of a device's log: LogFiles/FiscalPrinter in the home folder, else in the user's
// state folder (aNote then tells why). Raises when neither can be written: a device whose log
// is lost would answer every call without a trace.
std::string DeviceLogFolder(std::string& aNote) {
  namespace fs = std::filesystem;
  const fs::path relative = platform::Utf8Path("LogFiles") / "FiscalPrinter";
  const std::string folder =
      platform::PathText(platform::Utf8Path(platform::Settings::Current().home) / relative);
  // An empty error means the log path under the home folder can be written, so it is used as it
  // is.
  const std::string error = platform::FolderWriteError(folder, true);
  if (error.empty()) return folder;
  const std::string state = platform::UserStateFolder();
  const std::string fallback =
      state.empty() ? std::string() : platform::PathText(platform::Utf8Path(state) / relative);
  // When the state folder resolves to the same path as the home folder, the first error is reused
  // instead of checking again. With no state folder, the error text says neither variable is set.
  const std::string fallbackError = fallback.empty() ? "neither XDG_STATE_HOME nor HOME is set"
                                    : fallback == folder
                                        ? error
                                        : platform::FolderWriteError(fallback, true);
  // If both paths fail, the call raises with both reasons, so the device is never built.
  if (!fallbackError.empty()) {
    throw Exception("The log cannot be written in [" + folder + "] (" + error + ") nor in [" +
                    (fallback.empty() ? std::string("the user's state folder") : fallback) + "] (" +
                    fallbackError + ")");
  }
  // aNote is filled only on fallback, so the constructor can log it once the transport exists.
  aNote = "The log cannot be written in [" + folder + "] (" + error + "): it is written here";
  return fallback;
}

}  // namespace

kFiscalPrinterDevice::kFiscalPrinterDevice(kReceiptPrinterHandler& aHandler)
    : fRegional(platform::Settings::Current().regional) {
  std::string logNote;
  // The transport is created first because the notes below are written through it.
  fIOHandler = aHandler.CreateIOHandler(DeviceLogFolder(logNote));
  if (const std::string& note = platform::Settings::Current().homeNote; !note.empty()) {
    fIOHandler->Debug(let_info, note);
  }
  if (!logNote.empty()) fIOHandler->Debug(let_error, logNote);
  fRTServerActive = aHandler.GetBooleanParameter("RTServer");
  fProcessor = std::make_unique<kFiscalProcessorCaller>();
  fProcessor->fName = aHandler.GetParameter("Processor");
  // The processor is active only when Processor is non-empty, and Init runs only then. The caller
  // object always exists, so the operations can test fActive.
  fProcessor->fActive = !fProcessor->fName.empty();
  if (fProcessor->fActive) fProcessor->Init();
  if (fRTServerActive) {
    const std::string driver = aHandler.GetParameter("RTServerDriver");
    // Example: RTServerDriver "Foo" gives the library name "Foo.dll"; an empty parameter leaves
    // the name empty.
    fRTServer = std::make_unique<kRTServer_Epson>(driver.empty() ? std::string() : driver + ".dll");
    fRTServer->fRegional = fRegional;
  }
  // The default print order is lines, payments, then trailer messages.
  AddPrintSection(fpps_Lines);
  AddPrintSection(fpps_Payments);
  AddPrintSection(fpps_TrailerMessages);
  fIOHandler->SetVersion(GetDriverVersion());
}

kFiscalPrinterDevice::~kFiscalPrinterDevice() = default;

void kFiscalPrinterDevice::AddPrintSection(zqFiscalPrinterPrintSection aSection) {
  // Keeps each section at most once, at the place where it was first added, so a driver can add a
  // section again without doubling it.
  for (const auto section : fPrintSequence) {
    if (section == aSection) return;
  }
  fPrintSequence.push_back(aSection);
}

std::string kFiscalPrinterDevice::FitText(std::string_view aText, std::int32_t aWidth) {
  std::string text;
  AppendFitted(text, aText, aWidth);
  return text;
}

void kFiscalPrinterDevice::AppendFitted(std::string& aOut, std::string_view aText,
                                        std::int32_t aWidth) {
  // Example: "Coffee" at width 8 appends "Coffee  ", and at width 3 appends "Cof". A width of 0 or
  // less appends nothing.
  if (aWidth <= 0) return;
  const auto width = static_cast<std::size_t>(aWidth);
  const std::string_view text = LeftCharacters(aText, width);
  aOut.append(text);
  const std::size_t count = CharacterCount(text);
  // The padding is worked out from CharacterCount of the cut text, not from its byte length.
  if (count < width) aOut.append(width - count, ' ');
}

namespace {

// The presence of any one of these parameters marks a request as carrying an RT-server login.
constexpr const char* kRTServerLoginParameters[] = {"RTServerHost", "RTServerPort", "RTServerUser",
                                                    "RTServerPassword", "RTServerTillSerial"};

}  // namespace

kFiscalPrinterDevice::RTServerLogin kFiscalPrinterDevice::ReadRTServerLogin(
    const kReceiptPrinterHandler& aHandler) {
  RTServerLogin login;
  login.host = aHandler.GetParameter("RTServerHost");
  // A missing or non-numeric port becomes 0 instead of raising.
  if (!krptUtil::TryTextToInteger(aHandler.GetParameter("RTServerPort"), login.port)) {
    login.port = 0;
  }
  login.user = aHandler.GetParameter("RTServerUser");
  login.password = aHandler.GetParameter("RTServerPassword");
  login.tillSerial = aHandler.GetParameter("RTServerTillSerial");
  return login;
}

bool kFiscalPrinterDevice::OpenRTServerTill(kReceiptPrinterHandler& aHandler) {
  fIOHandler->Debug(let_info, "RTServer:OpenTill");
  // POS applications send the login with OPEN only: a request without any of it reopens the
  // till with the login of the device's OPEN.
  bool carriesLogin = false;
  // Any one of the five makes the whole login come from this request; its missing fields then read
  // as empty rather than coming from OPEN.
  for (const char* name : kRTServerLoginParameters) {
    carriesLogin = carriesLogin || aHandler.ParameterExists(name);
  }
  const RTServerLogin login = carriesLogin ? ReadRTServerLogin(aHandler) : fRTServerLogin;
  // The password goes to the library only, never to the log.
  if (fRTServer->OpenTill(login.host, login.port, login.user, login.password, login.tillSerial)) {
    return true;
  }
  // A refused open is logged but not raised; callers see only false.
  LogRTServerFailure("OpenTill");
  return false;
}

void kFiscalPrinterDevice::LogRTServerFailure(const char* aCall) {
  // The message reads like "RTServer:OpenTill failed with status 3: " followed by the library's
  // error text.
  fIOHandler->Debug(let_error, std::string("RTServer:") + aCall + " failed with status " +
                                   std::to_string(fRTServer->LastStatus()) + ": " +
                                   fRTServer->ErrorMessage());
}

bool kFiscalPrinterDevice::RequestCarriesReceipt(const std::string& aXml) {
  const auto document = ParseXmlDocument(aXml);
  const pugi::xml_node root = document->document_element();
  // True for a root named Receipt or for a Receipt element directly under the root; deeper
  // elements are not searched.
  return std::string_view(root.name()) == "Receipt" || root.child("Receipt");
}

void kFiscalPrinterDevice::ReadRewrittenReceipt(kReceiptPrinterHandler& aHandler) {
  // The old receipt is cleared first, so the new parse does not add to it.
  aHandler.ClearReceipt();
  aHandler.Deserialize(fXmlString, dt_Receipt);
}

void kFiscalPrinterDevice::Pub_Open(kReceiptPrinterHandler& aHandler, _int_OPEN_result& aResult) {
  Prologue("Open", aResult);
  // Connect runs before any RT-server or processor step.
  fIOHandler->Connect();
  // The login is kept so that later requests without login parameters can reopen the till with it.
  if (fRTServerActive) fRTServerLogin = ReadRTServerLogin(aHandler);
  // The till is opened only when it is not already open; a failed open is logged and Open still
  // goes on.
  if (fRTServerActive && !fRTServer->TillOpened()) OpenRTServerTill(aHandler);
  if (fProcessor->fActive) {
    fIOHandler->Debug(let_info, "Processor:Open");
    fProcessor->OpenProcessor(fXmlString);
  }
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_Close(kReceiptPrinterHandler&, _int_CLOSE_result& aResult) {
  Prologue("Close", aResult);
  fIOHandler->Disconnect();
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_GetStatus(kReceiptPrinterHandler&, _int_GETSTATUS_result& aResult) {
  Prologue("GetStatus", aResult);
  GetDeviceStatus(aResult.DayOpened, aResult.DateTime, aResult.FiscalMode, aResult.SerialNumber,
                  aResult.FirmwareVersion, aResult.TrainingMode, aResult.ReceiptOpen,
                  aResult.FiscalReceiptOpen, aResult.CoverOpen, aResult.PaperNearEnd,
                  aResult.PaperEnd);
  // The processor may overwrite the values that the driver just returned.
  if (fProcessor->fActive) {
    fProcessor->ProcessGetStatus(fXmlString, aResult.DayOpened, aResult.DateTime,
                                 aResult.TrainingMode, aResult.FirmwareVersion,
                                 aResult.SerialNumber, aResult.FiscalMode);
  }
  Epilogue(aResult);
  // The fiscal mode and serial number are remembered only from an answer without error.
  if (!aResult.Error) {
    fFiscalMode = aResult.FiscalMode;
    fSerialNumber = aResult.SerialNumber;
  }
}

void kFiscalPrinterDevice::Pub_Set(kReceiptPrinterHandler& aHandler, _int_SET_result& aResult) {
  Prologue("Set", aResult);
  // TrainingMode is changed only when the parameter is given. A text that TryTextToBoolean refuses
  // raises an exception instead of going through Epilogue.
  if (aHandler.ParameterExists("TrainingMode")) {
    const std::string text = aHandler.GetParameter("TrainingMode");
    bool trainingMode = false;
    if (!krptUtil::TryTextToBoolean(text, trainingMode)) {
      throw Exception("'" + text + "' is not a valid boolean value");
    }
    SetTrainingMode(trainingMode);
  }
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_SetDateTime(kReceiptPrinterHandler& aHandler,
                                           _int_SETDATETIME_result& aResult) {
  Prologue("SetDateTime", aResult);
  const DateTime value = ParseIsoDateTime(aHandler.GetParameter("DateTime"));
  // Only a value whose Milliseconds() is positive is written; the clock is read back into the
  // result either way.
  if (value.Milliseconds() > 0) SetDateTime(value);
  GetDateTime(aResult.DateTime);
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_GetVatTable(kReceiptPrinterHandler&,
                                           _int_GETVATTABLE_result& aResult) {
  Prologue("GetVATTable", aResult);
  aResult.VATTable.clear();
  ReadVatTable();
  // On a transport error the result gets the error and an empty table. Otherwise the rows are
  // copied and Error is cleared here instead of by Epilogue.
  if (fIOHandler->ErrorFound()) return Epilogue(aResult);
  for (const auto& vat : fVatTable.Items) {
    aResult.VATTable.push_back({vat->Index, vat->Code, vat->Description, vat->Rate});
  }
  aResult.Error = false;
}

void kFiscalPrinterDevice::Pub_SetVatTable(kReceiptPrinterHandler& aHandler,
                                           _int_SETVATTABLE_result& aResult) {
  Prologue("SetVATTable", aResult);
  WriteVatTable(aHandler.VATTable());
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_GetDeptTable(kReceiptPrinterHandler&,
                                            _int_GETDEPTTABLE_result& aResult) {
  Prologue("GetDeptTable", aResult);
  aResult.DeptTable.clear();
  ReadDeptTable();
  // Both tables are read before the error check, because the EA table supplies each department's
  // activity description and mode.
  ReadEATable();
  if (fIOHandler->ErrorFound()) return Epilogue(aResult);
  for (const auto& dept : fDeptTable.Items) {
    _int_Dept entry{dept->Index,
                    dept->Code,
                    dept->Description,
                    dept->VATCode,
                    dept->SalesType == st_Service ? "Service" : "Product",
                    {},
                    {},
                    {}};
    if (!dept->EACode.empty()) {
      entry.EACode = dept->EACode;
      // A department whose activity is missing keeps an empty description and mode.
      if (const kEconomicActivity* activity = fEATable.Get(dept->EACode)) {
        entry.EADescription = activity->Description;
        // A true Ventilazione gives "1", and false gives "0".
        entry.EAVATMode = activity->Ventilazione ? "1" : "0";
      }
    }
    aResult.DeptTable.push_back(std::move(entry));
  }
  aResult.Error = false;
}

void kFiscalPrinterDevice::Pub_SetDeptTable(kReceiptPrinterHandler& aHandler,
                                            _int_SETDEPTTABLE_result& aResult) {
  Prologue("SetDeptTable", aResult);
  // The EA table is written first; departments carry EACode values that name its entries.
  WriteEATable(aHandler.EATable());
  WriteDeptTable(aHandler.DeptTable());
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_WriteDisplay(kReceiptPrinterHandler& aHandler,
                                            _int_DISPLAY_result& aResult) {
  Prologue("WriteDisplay", aResult);
  kCustomerDisplay& display = aHandler.CustomerDisplay();
  // When Clear is asked for, the lines are written only if ClearDisplay succeeds; otherwise they
  // are written straight away.
  if (!display.Clear || ClearDisplay()) WriteDisplayLines(display.Lines);
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_OpenDrawer(kReceiptPrinterHandler& aHandler,
                                          _int_OPENDR_result& aResult) {
  Prologue("OpenDrawer", aResult);
  OpenDrawer(aHandler.Drawer().Number);
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_GetDrawerStatus(kReceiptPrinterHandler& aHandler,
                                               _int_GETDRSTATUS_result& aResult) {
  Prologue("GetDrawerStatus", aResult);
  GetDrawerStatus(aHandler.Drawer().Number, aResult.IsOpen);
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_EJReport(kReceiptPrinterHandler& aHandler,
                                        _int_EJREPORT_result& aResult) {
  Prologue("EJReport", aResult);
  const kEJReport& r = aHandler.EJReport();
  switch (r.ReportType) {
    case ejrt_ZReport:
      EJReportZReports(r.Destination, r.StartDate, r.EndDate, aResult.Text);
      break;
    case ejrt_FiscalReceipt:
      EJReportFiscalReceipts(r.Destination, r.StartNumber, r.EndNumber, r.StartDate, r.EndDate,
                             aResult.Text);
      break;
    case ejrt_NonFiscalReceipt:
      EJReportNonFiscalReceipts(r.Destination, r.StartNumber, r.EndNumber, r.StartDate, r.EndDate,
                                aResult.Text);
      break;
    case ejrt_CreditNote:
      EJReportCreditNotes(r.Destination, r.StartNumber, r.EndNumber, r.StartDate, r.EndDate,
                          aResult.Text);
      break;
    case ejrt_Invoice:
      EJReportInvoices(r.Destination, r.StartNumber, r.EndNumber, r.StartDate, r.EndDate,
                       aResult.Text);
      break;
  }
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_GetEJFiles(kReceiptPrinterHandler& aHandler,
                                          _int_GETEJFILES_result& aResult) {
  Prologue("GetEJFiles", aResult);
  const kEJFilesRequest& r = aHandler.EJFilesRequest();
  // The count lands in fEJFilesCount and reaches the result only when there is no error.
  GetEJFiles(r.ReqType, r.StartDate, r.EndDate, r.OutputDir, fEJFilesCount);
  Epilogue(aResult);
  if (!aResult.Error) aResult.FilesCount = fEJFilesCount;
}

void kFiscalPrinterDevice::Pub_GetLotteryReceiptStatus(kReceiptPrinterHandler& aHandler,
                                                       _int_GETLOTTERYRCPTSTATUS_result& aResult) {
  Prologue("GetLotteryRcptStatus", aResult);
  // The query runs only when the device is connected or reconnects; otherwise Epilogue reports the
  // transport's state.
  if (IsReady()) ReadLotteryReceiptStatus(aHandler.ReceiptReference());
  Epilogue(aResult);
  if (!aResult.Error) {
    aResult.CorrectlySent = fLotteryReceiptStatus.CorrectlySent;
    aResult.StatusCode = fLotteryReceiptStatus.StatusCode;
    aResult.StatusDescription = fLotteryReceiptStatus.StatusDescription;
    aResult.ReferenceId = fLotteryReceiptStatus.ReferenceId;
  }
}

void kFiscalPrinterDevice::Pub_RePrintReceipt(kReceiptPrinterHandler& aHandler,
                                              _int_REPRINTFR_result& aResult) {
  Prologue("ReprintReceipt", aResult);
  // Readiness is tested before the receipt is rewritten. A device that is not ready still gets the
  // processor step but prints nothing.
  const bool ready = IsReady();
  if (fProcessor->fActive) {
    std::string rewritten = fXmlString;
    // A processor refusal ends the call with the processor's message, without calling Epilogue.
    if (!fProcessor->ProcessReprintReceipt(fXmlString, rewritten)) {
      aResult.Error = true;
      aResult.ErrorText = fProcessor->fErrorMessage;
      return;
    }
    // The rewritten text replaces the kept request, and the receipt is parsed again from it.
    fXmlString = rewritten;
    ReadRewrittenReceipt(aHandler);
  } else if (RequestCarriesReceipt(fXmlString)) {
    // The receipt to print again comes with the request.
    ReadRewrittenReceipt(aHandler);
  }
  if (ready) {
    // The scope calls AbandonFiscalReceipt whether the reprint returns or raises.
    const ReceiptScope scope(*this);
    ReprintReceipt(aHandler.ReceiptReference(), *aHandler.fReceipt);
  }
  Epilogue(aResult);
}

void kFiscalPrinterDevice::Pub_Pay(kReceiptPrinterHandler& aHandler, _int_PAY_result& aResult) {
  Prologue("Pay", aResult);
  kPaymentReceipt& payment = aHandler.PaymentReceipt();
  // The driver's answer stays in payment. The result is then reset, keeping only the log file name
  // that Prologue set.
  ProcessPayment(payment);
  const std::string logFileName = aResult.LogFileName;
  aResult = _int_PAY_result{};
  aResult.LogFileName = logFileName;
  // Fixed defaults: a manual transaction on the Other network.
  aResult.TransactionType = ptt_Manual;
  aResult.PaymentNetwork = zqPaymentNetwork::Other;
  Epilogue(aResult);
  if (!aResult.Error) {
    aResult.RawResponse = payment.RawResponse;
    // Example: the lines "A" and "B" give "A\r\nB\r\n".
    for (const std::string& line : payment.ReceiptLines) aResult.ReceiptText += line + "\r\n";
  }
}

}  // namespace zqrp
