#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/Connection.h"

namespace zqrp {

class kIOHandler;

// The device part of a request: driver, handle, connection and named parameters.
class kDeviceHandler {
 public:
  kDeviceHandler() = default;
  virtual ~kDeviceHandler() = default;

  // Parses the device part of aXml; returns the parsed document for the document readers.
  // Raises Exception with the parser's message when the text is not well-formed.
  std::unique_ptr<pugi::xml_document> Deserialize(std::string_view aXml);

  // Value of the first parameter named aName (any case); empty when absent.
  std::string GetParameter(std::string_view aName) const;
  bool ParameterExists(std::string_view aName) const;
  // A parameter given as "true" in any case.
  bool GetBooleanParameter(std::string_view aName) const;
  // Sets or adds the parameter; an empty value removes it.
  void SetParameter(std::string_view aName, std::string_view aValue);

  // The device part as an XML document.
  std::string Serialize() const;

  // The transport of the connection type, logging to aLogDir under the name Driver + "_" +
  // LogId. Raises Exception when that name could leave the folder or the type is not available.
  std::unique_ptr<kIOHandler> CreateIOHandler(const std::string& aLogDir) const;

  std::string fType;
  std::string fDriver;
  std::string fMethod;
  kConnection fConnection;
  std::int32_t fDeviceHandle = 0;
  std::vector<std::string> fParameters;  // "name=value", name in lower case, request order
  std::string fLogId;

 private:
  // Index of the first entry named aName, or -1.
  int FindParameter(std::string_view aName) const;
};

}  // namespace zqrp
