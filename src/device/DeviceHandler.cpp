/*
 * Converts the device part of a request between XML and the fields of kDeviceHandler. Deserialize
 * fills the driver fields and the connection settings that the connection type selects. It also
 * builds the "name=value" parameter list, with names in lower case, and then lets some parameters
 * override connection settings. Serialize writes every field back under a ReceiptPrinterManager
 * root. All the parameter helpers go through FindParameter, so names match in any case and, when a
 * name repeats, the first entry wins.
 */
#include "device/DeviceHandler.h"

#include "base/TextFunctions.h"
#include "base/Xml.h"
#include "receipt/krptUtil.h"

namespace zqrp {

std::unique_ptr<pugi::xml_document> kDeviceHandler::Deserialize(std::string_view aXml) {
  auto document = ParseRequestDocument(aXml);
  const pugi::xml_node root = document->document_element();
  fType = krptUtil::GetNodeValueAsString(root, "Type");
  fDriver = krptUtil::GetNodeValueAsString(root, "Driver");
  fMethod = krptUtil::GetNodeValueAsString(root, "Method");
  fDeviceHandle = krptUtil::GetNodeValueAsInteger(root, "Handle");
  fLogId = krptUtil::GetNodeValueAsString(root, "LogId");

  // Without a Connection element, fConnection keeps whatever values it already held.
  if (const pugi::xml_node connection = root.child("Connection")) {
    kConnection& c = fConnection;
    c.fConnectionType = DecodeConnectionType(krptUtil::GetNodeValueAsString(connection, "Type"));
    c.SetConnectTimeout(krptUtil::GetNodeValueAsInteger(connection, "ConnectTimeout"));
    c.SetReadTimeout(krptUtil::GetNodeValueAsInteger(connection, "ReadTimeout"));
    // Shared by the TCP, HTTP and Serial cases. A missing TlsVerify reads as empty, which is not
    // "false", so verification stays on; only "false" in any case turns it off.
    const auto readHttp = [&] {
      c.fURL = krptUtil::GetNodeValueAsString(connection, "URL");
      c.fAuthType = DecodeAuthType(krptUtil::GetNodeValueAsString(connection, "AuthType"));
      c.fUser = krptUtil::GetNodeValueAsString(connection, "User");
      c.fPassword = krptUtil::GetNodeValueAsString(connection, "Password");
      c.fTlsVerify = LowerCase(krptUtil::GetNodeValueAsString(connection, "TlsVerify")) != "false";
    };
    // Each type reads only its own fields and leaves the others as they were. Com reads nothing
    // beyond the type and the timeouts.
    switch (c.fConnectionType) {
      case zqConnectionType::OPOS:
        c.fDeviceName = krptUtil::GetNodeValueAsString(connection, "DeviceName");
        c.fProgId = krptUtil::GetNodeValueAsString(connection, "ProgID");
        break;
      case zqConnectionType::TCP:
      case zqConnectionType::HTTP:
        c.fAddress = krptUtil::GetNodeValueAsString(connection, "Address");
        c.fPort = krptUtil::GetNodeValueAsInteger(connection, "Port");
        readHttp();
        break;
      case zqConnectionType::Serial:
        c.fSerialPort = krptUtil::GetNodeValueAsString(connection, "SerialPort");
        c.fSpeed = krptUtil::GetNodeValueAsInteger(connection, "Speed");
        c.fDataBits = krptUtil::GetNodeValueAsInteger(connection, "DataBits");
        c.fParity = DecodeParity(krptUtil::GetNodeValueAsString(connection, "Parity"));
        c.fStopBits = krptUtil::GetNodeValueAsInteger(connection, "StopBits");
        readHttp();
        break;
      case zqConnectionType::DLL:
        c.fLibraryName = krptUtil::GetNodeValueAsString(connection, "LibraryName");
        break;
      case zqConnectionType::Com:
        break;
      case zqConnectionType::Spool:
        c.fPrinterName = krptUtil::GetNodeValueAsString(connection, "PrinterName");
        break;
    }
  }

  if (const pugi::xml_node parameters = root.child("Parameters")) {
    for (const pugi::xml_node parameter : parameters.children()) {
      // Text and comment nodes between the elements are skipped. Example: <HexLog>True</HexLog>
      // becomes "hexlog=True"; a repeated element is pushed again, carrying the first one's value.
      if (parameter.type() != pugi::node_element) continue;
      // The value of the first element of that name, as written.
      fParameters.push_back(LowerCase(parameter.name()) + "=" +
                            krptUtil::GetNodeValueAsString(parameters, parameter.name()));
    }
  }
  // These run after the Connection element, so a parameter wins: a DeviceName or ConnectTimeout
  // parameter replaces the connection's value. OPOSControl is always assigned and becomes empty
  // when the parameter is absent.
  if (ParameterExists("DeviceName")) fConnection.fDeviceName = GetParameter("DeviceName");
  fConnection.fOposControl = GetParameter("OPOSControl");
  if (ParameterExists("ConnectTimeout")) {
    fConnection.SetConnectTimeout(krptUtil::TextToInteger(GetParameter("ConnectTimeout")));
  }
  // The caller keeps the parsed document to read the rest of the request from it.
  return document;
}

int kDeviceHandler::FindParameter(std::string_view aName) const {
  for (std::size_t i = 0; i < fParameters.size(); ++i) {
    const std::string_view entry = fParameters[i];
    // For an entry without '=', find gives npos and substr then takes the whole entry as the name.
    const auto equals = entry.find('=');
    // Example: the entry "hexlog=true" matches aName "HexLog", because SameText ignores case.
    if (SameText(entry.substr(0, equals), aName)) return static_cast<int>(i);
  }
  return -1;
}

std::string kDeviceHandler::GetParameter(std::string_view aName) const {
  const int index = FindParameter(aName);
  if (index < 0) return {};
  const std::string& entry = fParameters[static_cast<std::size_t>(index)];
  const auto equals = entry.find('=');
  // Only the text after the first '=' is returned, so a value may itself hold '=': "key=a=b" gives
  // "a=b".
  return equals == std::string::npos ? std::string() : entry.substr(equals + 1);
}

bool kDeviceHandler::ParameterExists(std::string_view aName) const {
  return FindParameter(aName) >= 0;
}

bool kDeviceHandler::GetBooleanParameter(std::string_view aName) const {
  // Any other text, including "1", "yes" or an absent parameter, gives false.
  return SameText(GetParameter(aName), "true");
}

void kDeviceHandler::SetParameter(std::string_view aName, std::string_view aValue) {
  const int index = FindParameter(aName);
  // An empty value deletes the entry, and erasing shifts the later entries down by one.
  if (aValue.empty()) {
    if (index >= 0) fParameters.erase(fParameters.begin() + index);
    return;
  }
  std::string entry = LowerCase(aName) + "=" + std::string(aValue);
  // Replacing keeps the entry's position, so the request order holds; new names go at the end.
  if (index >= 0) {
    fParameters[static_cast<std::size_t>(index)] = std::move(entry);
  } else {
    fParameters.push_back(std::move(entry));
  }
}

std::string kDeviceHandler::Serialize() const {
  pugi::xml_document document;
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node root = document.append_child("ReceiptPrinterManager");
  root.append_attribute("Version") = "1.0";
  krptUtil::AddNode(root, "Type", fType);
  krptUtil::AddNode(root, "Driver", fDriver);
  krptUtil::AddNode(root, "Method", fMethod);
  krptUtil::AddNode(root, "LogId", fLogId);
  // Handle is left out only when Method is "open" in any case.
  if (LowerCase(fMethod) != "open")
    krptUtil::AddNode(root, "Handle", std::to_string(fDeviceHandle));
  const kConnection& c = fConnection;
  pugi::xml_node connection = root.append_child("Connection");
  krptUtil::AddNode(connection, "Type", EncodeConnectionType(c.fConnectionType));
  krptUtil::AddNode(connection, "ConnectTimeout", std::to_string(c.ConnectTimeout()));
  krptUtil::AddNode(connection, "ReadTimeout", std::to_string(c.ReadTimeout()));
  krptUtil::AddNode(connection, "Address", c.fAddress);
  krptUtil::AddNode(connection, "Port", std::to_string(c.fPort));
  krptUtil::AddNode(connection, "URL", c.fURL);
  krptUtil::AddNode(connection, "AuthType", EncodeAuthType(c.fAuthType));
  krptUtil::AddNode(connection, "User", c.fUser);
  krptUtil::AddNode(connection, "Password", c.fPassword);
  // TlsVerify is written only when it is off, and Deserialize reads it back as off; its absence
  // reads as on.
  if (!c.fTlsVerify) krptUtil::AddNode(connection, "TlsVerify", "false");
  krptUtil::AddNode(connection, "SerialPort", c.fSerialPort);
  krptUtil::AddNode(connection, "Speed", std::to_string(c.fSpeed));
  krptUtil::AddNode(connection, "DataBits", std::to_string(c.fDataBits));
  krptUtil::AddNode(connection, "Parity", EncodeParity(c.fParity));
  krptUtil::AddNode(connection, "StopBits", std::to_string(c.fStopBits));
  krptUtil::AddNode(connection, "DeviceName", c.fDeviceName);
  // ProgID is written only when it is set, while the other connection fields are always written.
  if (!c.fProgId.empty()) krptUtil::AddNode(connection, "ProgID", c.fProgId);
  krptUtil::AddNode(connection, "LibraryName", c.fLibraryName);
  krptUtil::AddNode(connection, "PrinterName", c.fPrinterName);
  pugi::xml_node parameters = root.append_child("Parameters");
  // Names come out in lower case, as stored. An entry with an empty name, such as "=x", is
  // skipped, since an element needs a name.
  for (const std::string& entry : fParameters) {
    const auto equals = entry.find('=');
    const std::string name = entry.substr(0, equals);
    if (name.empty()) continue;
    krptUtil::AddNode(parameters, name.c_str(),
                      equals == std::string::npos ? std::string() : entry.substr(equals + 1));
  }
  return SerializeXmlDocument(document);
}

}  // namespace zqrp
