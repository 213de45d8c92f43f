/*
 * Fills an electronic-journal export request from the EJRequest element: the request type, an
 * optional date range and the output folder.
 */
#include "receipt/EJFilesRequest.h"

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

void kEJFilesRequest::Deserialize(const pugi::xml_document& aXmlDocument) {
  const pugi::xml_node request = RequireDocumentNode(aXmlDocument, "EJRequest");
  ReqType = krptUtil::DecodeEJRequestType(krptUtil::GetNodeValueAsString(request, "RequestType"));
  // A date left empty yields 0 instead of a parse of empty text.
  StartDate = ReadOptionalDateTime(request, "StartDate");
  EndDate = ReadOptionalDateTime(request, "EndDate");
  OutputDir = krptUtil::GetNodeValueAsString(request, "OutputDir");
}

}  // namespace zqrp
