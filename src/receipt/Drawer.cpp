/*
 * Reads the drawer number from the request's Drawer element, which must be present.
 */
#include "receipt/Drawer.h"

#include "receipt/DocumentReaders.h"
#include "receipt/krptUtil.h"

namespace zqrp {

void kDrawer::Deserialize(const pugi::xml_document& aXmlDocument) {
  Number = krptUtil::GetNodeValueAsInteger(RequireDocumentNode(aXmlDocument, "Drawer"), "Number");
}

}  // namespace zqrp
