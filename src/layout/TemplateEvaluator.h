#pragma once

#include <array>
#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "layout/DocumentLayout.h"
#include "layout/Substitute.h"
#include "platform/Regional.h"
#include "printdrivers/PrintDriver.h"

namespace zqrp {

// Receives the processed copy of an item, to render it.
using zqDFIProcessEvent = std::function<void(const kDocumentFormatItem&)>;

// Fills the placeholders of a copy of an item from the variables and hands the copy to the
// callback; the layout's own item is never changed.
class kDocumentItemProcessor {
 public:
  virtual ~kDocumentItemProcessor() = default;
  virtual void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
                       const zqDFIProcessEvent& aOnProcess) = 0;
};

// The value.
class kDocumentItemProcessorText : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

// The value and, when it is a formula, the barcode type.
class kDocumentItemProcessorBarcode : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

// The value and, when it is a formula, the source.
class kDocumentItemProcessorImage : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

// Both operands.
class kDocumentItemProcessorIf : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

// Nothing to fill: the item itself goes to the callback.
class kDocumentItemProcessorNVImage : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

class kDocumentItemProcessorLine : public kDocumentItemProcessor {
 public:
  void Process(const kDocumentFormatItem& aItem, const layout::VariableList& aVars,
               const zqDFIProcessEvent& aOnProcess) override;
};

// The processor of an item's class; raises "No Processor defined for class [name]".
std::unique_ptr<kDocumentItemProcessor> CreateItemProcessor(const kDocumentFormatItem& aItem);

// What the evaluator needs from the driver that prints with it.
class kTemplateHost {
 public:
  virtual ~kTemplateHost() = default;

  // The layout and the variables of the document being printed.
  virtual const kDocumentLayoutContent& Layout() const = 0;
  // The same layout shared, when the host holds it so: the evaluator then keeps what it found
  // in it across documents. Null: found formats are forgotten with each document.
  virtual std::shared_ptr<const kDocumentLayoutContent> SharedLayout() const { return nullptr; }
  virtual const layout::VariableList& Variables() const = 0;
  // The driver of the print protocol.
  virtual kPrintDriver& PrintDriver() = 0;
  // The text copy of the document; null when the protocol is itself the text protocol.
  virtual kPrintDriver* TextDriver() = 0;
  // "epos", "escpos", "image", "toshiba4610"; empty for the text protocol.
  virtual std::string ProtocolName() const = 0;
  // The DeviceModel parameter, lower-cased.
  virtual std::string DeviceModel() const = 0;
  // Characters per line when the layout gives none.
  virtual int DefaultLineLength() const = 0;
  // Regional settings for pictures: the host's by default.
  virtual const platform::RegionalSettings& Regional() const;
  // An information entry of the connection's log.
  virtual void LogInfo(std::string_view aTag, std::string_view aText) = 0;
};

// Prints formats of a document layout: each item goes through its processor, then through the
// render callback of its class, which draws on the print driver (and on the text copy). Text
// items compose their line in the line buffer, which carries over between formats until a
// Text item ends the line.
class kTemplateEvaluator {
 public:
  explicit kTemplateEvaluator(kTemplateHost& aHost) : fHost(aHost) {}

  // Prints the format "aName.aVariant", or else "aName". A missing format prints nothing: it
  // is logged ("PrintFormat") and is no error.
  void PrintFormat(std::string_view aName, std::string_view aVariant);
  // Processes and renders a list of items in order (a format's, or a branch of an If).
  void ProcessItems(const kDocumentFormatItems& aItems);

  // The render callback for an item's class.
  zqDFIProcessEvent SelectItemCallback(const kDocumentFormatItem& aItem);

  // The render callbacks, for items already processed.
  void RenderText(const kDocumentFormatItemText& aItem);
  // The same with the item's value given already substituted.
  void RenderText(const kDocumentFormatItemText& aItem, std::string_view aValue);
  void RenderBarcode(const kDocumentFormatItemBarcode& aItem);
  void RenderImage(const kDocumentFormatItemImage& aItem);
  void RenderNVImage(const kDocumentFormatItemNVImage& aItem);
  void RenderLine(const kDocumentFormatItemLine& aItem);
  void RenderIf(const kDocumentFormatItemIf& aItem);

  // The font name the protocol knows for a style's font name (the layout's font maps).
  std::string MapFontName(std::string_view aFontName) const;
  // The layout's line length, or the host's default when the layout gives none.
  int LineLength() const;

  // The line being composed by Text items with NewLine false.
  const std::string& LineBuffer() const { return fLineBuffer; }
  // Forgets the line being composed and the fonts mapped (a new document starts, perhaps with
  // another layout).
  void ClearLineBuffer() {
    fLineBuffer.clear();
    fFontNames.clear();
    if (!fFormatsLayoutKept) ++fFormatsGeneration;
  }

  // The condition of an If item on operands already substituted: numbers compare as numbers,
  // anything else as texts; "in" and "ni" test whether aValue1 occurs in aValue2.
  static bool Compare(std::string_view aValue1, zqDocumentFormatOperator aOperator,
                      std::string_view aValue2);

 private:
  // The mapped font of a style's font name, kept for the document.
  const std::string& MappedFont(const std::string& aFontName);
  // The format of "aName.aVariant" or else "aName" (nullptr when neither exists).
  const kDocumentFormat* FindFormat(std::string_view aName, std::string_view aVariant);

  // Formats found during the document, by the address and length of the name and variant
  // texts (mostly literals of the driver), checked against copies of the texts.
  struct FoundFormat {
    const char* name = nullptr;
    const char* variant = nullptr;
    std::string nameText, variantText;
    const kDocumentFormat* format = nullptr;
    std::uint64_t generation = 0;  // found in the document of this generation
  };

  kTemplateHost& fHost;
  std::string fLineBuffer;
  std::string fValue;  // a Text item's value with its variables substituted
  std::string fText;   // the text a Text item adds to the line
  std::vector<std::pair<std::string, std::string>> fFontNames;
  static constexpr std::size_t kFormatProbes = 4;
  std::array<FoundFormat, 64> fFormats;
  std::size_t fFormatsEvict = 0;  // which of the four places a full neighbourhood gives up next
  const kDocumentLayoutContent* fFormatsLayout = nullptr;
  // The layout of the found formats, held so that its address names it as long as they are kept.
  std::shared_ptr<const kDocumentLayoutContent> fFormatsLayoutKept;
  std::uint64_t fFormatsGeneration = 1;
  // The variables every text item reads, found once in the host's list (which lives as long
  // as the evaluator).
  const layout::VariableList* fStyleVariablesOf = nullptr;
  layout::VariableList::Handle fSizeVariable, fAlignmentVariable, fEffectsVariable;
};

}  // namespace zqrp
