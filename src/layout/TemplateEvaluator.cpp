/*
 * Turns the items of a document layout's formats into print-driver calls. PrintFormat finds a
 * format through a small table of earlier lookups, keyed by the addresses of the name texts.
 * ProcessItems then walks the format's items. Text items are substituted and rendered directly.
 * Every other item goes through a processor from CreateItemProcessor, which fills a copy and hands
 * it to the render callback of its kind. Text items build a line in fLineBuffer, placed by column
 * and justification, and only an item with NewLine sends that line to the print driver and the
 * text copy; If items choose a branch with Compare and process it through ProcessItems again.
 */
#include "layout/TemplateEvaluator.h"

#include <charconv>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "layout/DocumentLayoutSource.h"
#include "layout/Pictures.h"
#include "platform/Bitmap.h"
#include "platform/EmbeddedResources.h"
#include "platform/Settings.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

// Whether aText holds the lower-case aName in any case: what a search of the lower-cased text
// finds, without the lower-cased copy.
bool ContainsTextInAnyCase(std::string_view aText, std::string_view aName) {
  // Each window of aName's length is compared with SameText, moving one byte at a time; a name
  // longer than the text leaves no window and gives false.
  for (std::size_t pos = 0; pos + aName.size() <= aText.size(); ++pos) {
    if (SameText(aText.substr(pos, aName.size()), aName)) return true;
  }
  return false;
}

template <class T>
const T& As(const kDocumentFormatItem& aItem) {
  return static_cast<const T&>(aItem);
}

// Processors work on a copy of the item's own class.
template <class T>
std::unique_ptr<T> CopyOf(const kDocumentFormatItem& aItem) {
  // The caller must pass an item whose dynamic class is T: the duplicate is released from its
  // base-class pointer and cast without a check.
  return std::unique_ptr<T>(static_cast<T*>(aItem.Duplicate().release()));
}

zqPDJustification ToJustification(zqStyleAlign aAlign) {
  // Only center and right are mapped; every other alignment prints left.
  switch (aAlign) {
    case sa_center:
      return pdj_center;
    case sa_right:
      return pdj_right;
    default:
      return pdj_left;
  }
}

zqPDColor ToColor(zqStyleFontColor aColor) {
  // Only white prints white; any other font color prints black.
  return aColor == fc_white ? pdc_White : pdc_Black;
}

zqPDTextEffectSet ToEffects(zqStyleFontAttributes aAttributes) {
  // Only bold, underline and italic carry over; other attributes have no effect.
  zqPDTextEffectSet effects;
  if (aAttributes.Contains(fa_bold)) effects.Include(pdte_bold);
  if (aAttributes.Contains(fa_underline)) effects.Include(pdte_underline);
  if (aAttributes.Contains(fa_italic)) effects.Include(pdte_italic);
  return effects;
}

zqPDBarcodeType ToBarcodeType(zqBarcodeType aType) {
  switch (aType) {
    case zqBarcodeType::bt_EAN8:
      return pdbt_Ean8;
    case zqBarcodeType::bt_EAN13:
      return pdbt_Ean13;
    case zqBarcodeType::bt_Code128:
      return pdbt_Code128;
    case zqBarcodeType::bt_Code39:
      return pdbt_Code39;
    case zqBarcodeType::bt_UPCA:
      return pdbt_UpcA;
    case zqBarcodeType::bt_UPCE:
      return pdbt_UpcE;
    case zqBarcodeType::bt_Interleaved2of5:
      return pdbt_Interleaved2of5;
    case zqBarcodeType::bt_QRCODE:
      return pdbt_QrCode;
  }
  // Reached only by a value outside the listed enumerators, which then prints as EAN-13.
  return pdbt_Ean13;
}

// A decimal integer, aDefault when the text is not one.
int IntegerOr(std::string_view aText, int aDefault) {
  std::int32_t value = 0;
  // Whatever TryTextToInteger leaves in value on failure is discarded, and aDefault is returned
  // instead.
  return krptUtil::TryTextToInteger(aText, value) ? value : aDefault;
}

// The text of aFields up to the first ':', which it then drops with the ':' (empty once none is
// left).
std::string_view NextField(std::string_view& aFields) {
  // Example: for "10:8:R" the calls return "10", "8" and "R" and leave aFields empty; a further
  // call returns the empty text, as it does for a field absent from "10".
  const std::size_t end = aFields.find(':');
  const std::string_view field = aFields.substr(0, end);
  aFields = end == std::string_view::npos ? std::string_view() : aFields.substr(end + 1);
  return field;
}

// aCount characters of a UTF-8 text from character aStart (0-based).
std::string_view MidCharacters(std::string_view aText, std::size_t aStart, std::size_t aCount) {
  // The byte length of the first aStart characters is the offset to skip, so multi-byte characters
  // are never split; in "héllo", start 2 skips the three bytes of "hé" and count 2 then gives
  // "ll".
  return LeftCharacters(aText.substr(LeftCharacters(aText, aStart).size()), aCount);
}

// A number written with "." as decimal separator, when IsDecimalNumber holds.
double ToDouble(std::string_view aText) {
  while (!aText.empty() && aText.front() == ' ') aText.remove_prefix(1);
  while (!aText.empty() && aText.back() == ' ') aText.remove_suffix(1);
  // std::from_chars accepts neither leading blanks nor a '+' sign, hence the trimming above.
  if (!aText.empty() && aText.front() == '+') aText.remove_prefix(1);
  double value = 0;
  // The result of from_chars is ignored, so text it cannot read leaves value at 0.
  static_cast<void>(std::from_chars(aText.data(), aText.data() + aText.size(), value));
  return value;
}

template <class T>
bool Holds(const T& aLeft, zqDocumentFormatOperator aOperator, const T& aRight) {
  // Used with doubles and with string_views, which compare in byte order; fc_in, fc_ni and any
  // other operator give false here, and Compare handles the first two before it calls this.
  switch (aOperator) {
    case fc_eq:
      return aLeft == aRight;
    case fc_ne:
      return aLeft != aRight;
    case fc_gt:
      return aLeft > aRight;
    case fc_ge:
      return aLeft >= aRight;
    case fc_lt:
      return aLeft < aRight;
    case fc_le:
      return aLeft <= aRight;
    default:
      return false;
  }
}

// The pixels of a BMP resource or file; an empty picture when there is none.
platform::Bitmap LoadImage(zqDocumentSource aSource, const std::string& aName) {
  // Resource pictures are looked up by name among the embedded resources, and their bytes are
  // copied into a vector for the BMP decoder; a missing resource gives an empty picture.
  if (aSource == ds_resource) {
    if (const auto data = platform::FindResource(aName)) {
      return platform::Bitmap::FromBmp(std::vector<std::uint8_t>(data->begin(), data->end()));
    }
    return {};
  }
  if (aName.empty()) return {};
  // Relative names are read under the home folder, like layout files.
  const std::string path = layout::ResolveLayoutPath(aName);
  std::error_code error;
  // The error_code overload reports a missing or unreadable path without throwing, so such a name
  // gives an empty picture.
  if (!std::filesystem::is_regular_file(platform::Utf8Path(path), error)) return {};
  return platform::Bitmap::LoadBmp(path);
}

constexpr std::string_view kEuro = "\xE2\x82\xAC";
constexpr std::string_view kCCedilla = "\xC3\x87";

}  // namespace

// Processors.

void kDocumentItemProcessorText::Process(const kDocumentFormatItem& aItem,
                                         const layout::VariableList& aVars,
                                         const zqDFIProcessEvent& aOnProcess) {
  auto copy = aItem.Duplicate();
  // Only the value is substituted, and only the copy reaches the callback, so the layout's item
  // stays as written.
  copy->fValue = layout::SubstituteVariables(copy->fValue, aVars);
  aOnProcess(*copy);
}

void kDocumentItemProcessorBarcode::Process(const kDocumentFormatItem& aItem,
                                            const layout::VariableList& aVars,
                                            const zqDFIProcessEvent& aOnProcess) {
  auto copy = CopyOf<kDocumentFormatItemBarcode>(aItem);
  copy->fValue = layout::SubstituteVariables(copy->fValue, aVars);
  // The type is re-read only when a formula is given: its substituted text goes through
  // StringToBarcodeType, otherwise the type stored in the layout is kept.
  if (!copy->fBarcodeTypeFormula.empty()) {
    copy->fBarcodeType = kDocumentFormatItemBarcode::StringToBarcodeType(
        layout::SubstituteVariables(copy->fBarcodeTypeFormula, aVars));
  }
  aOnProcess(*copy);
}

void kDocumentItemProcessorImage::Process(const kDocumentFormatItem& aItem,
                                          const layout::VariableList& aVars,
                                          const zqDFIProcessEvent& aOnProcess) {
  auto copy = CopyOf<kDocumentFormatItemImage>(aItem);
  // The source formula is handled the same way, picking the source from its substituted text; the
  // value, which is the picture's name, is substituted after it.
  if (!copy->fSourceFormula.empty()) {
    copy->fSource = kDocumentFormatItemImage::StringToSource(
        layout::SubstituteVariables(copy->fSourceFormula, aVars));
  }
  copy->fValue = layout::SubstituteVariables(copy->fValue, aVars);
  aOnProcess(*copy);
}

void kDocumentItemProcessorIf::Process(const kDocumentFormatItem& aItem,
                                       const layout::VariableList& aVars,
                                       const zqDFIProcessEvent& aOnProcess) {
  auto copy = CopyOf<kDocumentFormatItemIf>(aItem);
  // Both operands are substituted before the callback, so RenderIf and Compare see final texts;
  // the branches' items are substituted later, when their branch is processed.
  copy->fValue1 = layout::SubstituteVariables(copy->fValue1, aVars);
  copy->fValue2 = layout::SubstituteVariables(copy->fValue2, aVars);
  aOnProcess(*copy);
}

void kDocumentItemProcessorNVImage::Process(const kDocumentFormatItem& aItem,
                                            const layout::VariableList&,
                                            const zqDFIProcessEvent& aOnProcess) {
  // NVImage and Line items hold nothing to substitute, so the layout's own item is passed on
  // without a copy.
  aOnProcess(aItem);
}

void kDocumentItemProcessorLine::Process(const kDocumentFormatItem& aItem,
                                         const layout::VariableList&,
                                         const zqDFIProcessEvent& aOnProcess) {
  aOnProcess(aItem);
}

std::unique_ptr<kDocumentItemProcessor> CreateItemProcessor(const kDocumentFormatItem& aItem) {
  // Each listed kind gets a fresh processor; a kind missing from the switch falls out of it and
  // raises the Exception below with the item's class name.
  switch (aItem.Kind()) {
    case dfik_Text:
      return std::make_unique<kDocumentItemProcessorText>();
    case dfik_Barcode:
      return std::make_unique<kDocumentItemProcessorBarcode>();
    case dfik_Image:
      return std::make_unique<kDocumentItemProcessorImage>();
    case dfik_NVImage:
      return std::make_unique<kDocumentItemProcessorNVImage>();
    case dfik_Line:
      return std::make_unique<kDocumentItemProcessorLine>();
    case dfik_If:
      return std::make_unique<kDocumentItemProcessorIf>();
  }
  throw Exception("No Processor defined for class [" + std::string(aItem.ClassName()) + "]");
}

const platform::RegionalSettings& kTemplateHost::Regional() const {
  // The default reads the current platform settings on every call.
  return platform::Settings::Current().regional;
}

// Evaluation.

namespace {

// Appends aText lower-cased (ASCII) to a buffer; false when it does not fit.
bool AppendLower(char* aBuffer, std::size_t& aLength, std::size_t aCapacity,
                 std::string_view aText) {
  // Only ASCII A to Z are lowered; every other byte, including those of multi-byte UTF-8
  // characters, is copied unchanged.
  if (aLength + aText.size() > aCapacity) return false;
  for (const char c : aText) {
    aBuffer[aLength++] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return true;
}

}  // namespace

const kDocumentFormat* kTemplateEvaluator::FindFormat(std::string_view aName,
                                                      std::string_view aVariant) {
  const kDocumentLayoutContent& layout = fHost.Layout();
  // A different layout object starts a new generation, so every remembered place counts as free.
  // The shared pointer is kept only when it names this very layout, so that layout's address
  // cannot pass to another one while the places refer to it.
  if (fFormatsLayout != &layout) {
    ++fFormatsGeneration;
    fFormatsLayout = &layout;
    fFormatsLayoutKept = fHost.SharedLayout();
    if (fFormatsLayoutKept.get() != &layout) fFormatsLayoutKept.reset();
  }
  const auto name = reinterpret_cast<std::uintptr_t>(aName.data());
  const auto variant = reinterpret_cast<std::uintptr_t>(aVariant.data());
  // The top six bits of the product give a place from 0 to 63, one of the 64 in fFormats; the
  // probes then wrap around through the modulo.
  const auto first =
      static_cast<std::size_t>(((name * 31 + variant) * 0x9E3779B97F4A7C15ull) >> 58);
  // Four neighbouring places, so that two formats whose places coincide do not keep pushing
  // each other out; a place of an earlier layout counts as free.
  FoundFormat* free = nullptr;
  for (std::size_t probe = 0; probe < kFormatProbes; ++probe) {
    FoundFormat& found = fFormats[(first + probe) % fFormats.size()];
    // Places of an earlier generation are skipped, and the first of them is remembered for reuse;
    // all four places are still searched in case a later one holds the name.
    if (found.generation != fFormatsGeneration) {
      if (!free) free = &found;
      continue;
    }
    // Addresses are compared first and the stored texts after them, so a new text at an address
    // that once held another name is not taken for that name.
    if (found.name == aName.data() && found.variant == aVariant.data() && found.nameText == aName &&
        found.variantText == aVariant) {
      return found.format;
    }
  }
  FoundFormat& found =
      free ? *free : fFormats[(first + fFormatsEvict++ % kFormatProbes) % fFormats.size()];
  // "name.variant" is composed lower-cased on the stack: format names are short.
  char key[128];
  std::size_t length = 0;
  const kDocumentFormat* format = nullptr;
  // Example: "Receipt" and "Header" compose "receipt.header", 14 characters; the fallback uses its
  // first 7, "receipt", which is the lower-cased name alone.
  if (AppendLower(key, length, sizeof key, aName) && AppendLower(key, length, sizeof key, ".") &&
      AppendLower(key, length, sizeof key, aVariant)) {
    format = layout.GetFormat(std::string_view(key, length));
    if (!format) format = layout.GetFormat(std::string_view(key, aName.size()));
  } else {
    // Names too long for the stack buffer are composed on the heap instead, in the case they were
    // given.
    format = layout.GetFormat(std::string(aName) + "." + std::string(aVariant));
    if (!format) format = layout.GetFormat(aName);
  }
  found.name = aName.data();
  found.variant = aVariant.data();
  found.nameText.assign(aName);
  found.variantText.assign(aVariant);
  // A format that was not found is remembered as null too, so the same miss is not searched for
  // again in this generation.
  found.format = format;
  found.generation = fFormatsGeneration;
  return format;
}

void kTemplateEvaluator::PrintFormat(std::string_view aName, std::string_view aVariant) {
  const kDocumentFormat* format = FindFormat(aName, aVariant);
  if (!format) {
    fHost.LogInfo("PrintFormat", "Format [" + std::string(aName) + "] not found in Layout.Formats");
    return;
  }
  ProcessItems(format->fItems);
}

void kTemplateEvaluator::ProcessItems(const kDocumentFormatItems& aItems) {
  for (const auto& item : aItems) {
    // Text items skip the processor and the item copy. The view may point into fValue, so
    // RenderText composes into fText and must leave fValue alone while it uses aValue.
    if (item->Kind() == dfik_Text) {
      // The common item: substituted and rendered without a copy of the item, nor of its
      // value when that is a literal or a single variable.
      RenderText(As<kDocumentFormatItemText>(*item),
                 layout::SubstituteVariablesView(item->fValue, fHost.Variables(), fValue));
      continue;
    }
    // Every other item gets a new processor, which substitutes a copy and hands it to the render
    // callback chosen for the same kind.
    const auto processor = CreateItemProcessor(*item);
    processor->Process(*item, fHost.Variables(), SelectItemCallback(*item));
  }
}

zqDFIProcessEvent kTemplateEvaluator::SelectItemCallback(const kDocumentFormatItem& aItem) {
  switch (aItem.Kind()) {
    case dfik_Text:
      // Each callback casts to the class of the kind it was chosen for, so a processor must hand
      // on an item of the class it received.
      return [this](const kDocumentFormatItem& i) { RenderText(As<kDocumentFormatItemText>(i)); };
    case dfik_Barcode:
      return [this](const kDocumentFormatItem& i) {
        RenderBarcode(As<kDocumentFormatItemBarcode>(i));
      };
    case dfik_Image:
      return [this](const kDocumentFormatItem& i) { RenderImage(As<kDocumentFormatItemImage>(i)); };
    case dfik_NVImage:
      return [this](const kDocumentFormatItem& i) {
        RenderNVImage(As<kDocumentFormatItemNVImage>(i));
      };
    case dfik_Line:
      return [this](const kDocumentFormatItem& i) { RenderLine(As<kDocumentFormatItemLine>(i)); };
    case dfik_If:
      return [this](const kDocumentFormatItem& i) { RenderIf(As<kDocumentFormatItemIf>(i)); };
  }
  throw Exception("No Processor defined for class [" + std::string(aItem.ClassName()) + "]");
}

std::string kTemplateEvaluator::MapFontName(std::string_view aFontName) const {
  const kDocumentLayoutAspect& aspect = fHost.Layout().fAspect;
  const std::string protocol = fHost.ProtocolName();
  const std::string font = LowerCase(aFontName);
  // Example: protocol "escpos", model "x1" and font "A" look for "escpos.x1-a" and then
  // "escpos-a"; with neither map the name is returned in its given case.
  const kFontMap* map = aspect.FindFontMap(protocol + "." + fHost.DeviceModel() + "-" + font);
  if (!map) map = aspect.FindFontMap(protocol + "-" + font);
  return map ? map->fFontMappedName : std::string(aFontName);
}

const std::string& kTemplateEvaluator::MappedFont(const std::string& aFontName) {
  // The returned reference stays valid only until another name is added, because the vector may
  // grow; RenderText takes its font before anything else could add one.
  for (const auto& [name, mapped] : fFontNames) {
    if (name == aFontName) return mapped;
  }
  fFontNames.emplace_back(aFontName, MapFontName(aFontName));
  return fFontNames.back().second;
}

int kTemplateEvaluator::LineLength() const {
  const int length = fHost.Layout().fAspect.fLineLength;
  // A layout length of zero or below counts as none given.
  return length > 0 ? length : fHost.DefaultLineLength();
}

void kTemplateEvaluator::RenderText(const kDocumentFormatItemText& aItem) {
  RenderText(aItem, aItem.fValue);
}

void kTemplateEvaluator::RenderText(const kDocumentFormatItemText& aItem, std::string_view aValue) {
  const layout::VariableList& vars = fHost.Variables();
  static const std::string kDefaultFont = "a";

  // Settings from the style.
  const std::string* font = nullptr;
  int height = 1;
  int width = 1;
  zqPDColor color = pdc_Black;
  zqPDJustification justification = pdj_left;
  zqPDTextEffectSet effects;
  if (const kStyleLayout* style = aItem.fStyle) {
    // The mapped name is kept in fFontNames until ClearLineBuffer, so a style's font is not mapped
    // again for every item.
    font = &MappedFont(style->fFont.fName);
    height = style->fFont.fHeight;
    width = style->fFont.fWidth;
    color = ToColor(style->fFont.fColor);
    justification = ToJustification(style->fAlign);
    effects = ToEffects(style->fFont.fAttributes);
  } else {
    font = &MappedFont(kDefaultFont);
  }

  // The item's text is composed in a buffer kept between items.
  std::string& text = fText;
  if (aItem.fPicture.empty()) {
    // Without a picture the value is copied into fText, reusing its storage; with one, the
    // formatted text replaces it.
    text.assign(aValue);
  } else {
    text = layout::ApplyPicture(aValue, aItem.fPicture, fHost.Regional());
  }

  // Columns: "start:width:alignment".
  int startColumn = 0;
  int columnWidth = 0;
  std::string_view columnAlign;
  if (!aItem.fCol.empty()) {
    std::string_view fields = aItem.fCol;
    // Missing fields read as empty text: a start of 0 later means right after the buffer's
    // content, and a width of 0 means the rest of the line.
    startColumn = IntegerOr(NextField(fields), 0);
    columnWidth = IntegerOr(NextField(fields), 0);
    columnAlign = NextField(fields);
  }

  // Reserved variables override the style.
  if (fStyleVariablesOf != &vars) {
    fSizeVariable = vars.Resolve("Size");
    fAlignmentVariable = vars.Resolve("Alignment");
    fEffectsVariable = vars.Resolve("Effects");
    fStyleVariablesOf = &vars;
  }
  if (const std::string_view size = vars.Get(fSizeVariable); !size.empty()) {
    // Size sets only the height, and a value that is not an integer gives 1; a height of 0 from
    // either source is raised to 1 below.
    height = IntegerOr(size, 1);
  }
  if (height == 0) height = 1;
  if (const std::string_view alignment = vars.Get(fAlignmentVariable); !alignment.empty()) {
    justification = ToJustification(kStyleLayouts::StringToAlign(alignment));
  }
  if (const std::string_view value = vars.Get(fEffectsVariable); !value.empty()) {
    effects = ToEffects(kStyleLayouts::StringToFontAttributes(value));
    // Any occurrence of "invertcolors" in Effects, in any case, prints white, on top of the
    // attributes parsed from the same value.
    if (ContainsTextInAnyCase(value, "invertcolors")) color = pdc_White;
  }

  // Code page 858 has no euro sign: the Toshiba 4610 prints it as the "Ç" of its byte 0x80.
  // Code page 1253 (Greek) has its own at 0x80 and keeps it.
  if (text.find(kEuro) != std::string::npos && fHost.ProtocolName() == "toshiba4610" &&
      !IsGreekCharset(fHost.PrintDriver().Charset())) {
    text = ReplaceAll(text, kEuro, kCCedilla);
  }

  // Placement in the line buffer.
  const int lineLength = LineLength();
  const auto bufferLength = static_cast<int>(CharacterCount(fLineBuffer));
  // Example: with 12 characters in the buffer and no column, the text starts at column 13, and
  // with an empty buffer at column 1; an explicit column always wins.
  const int start = startColumn != 0 ? startColumn : (bufferLength > 0 ? bufferLength + 1 : 1);
  // Without a column width the field reaches the end of the line: on a 40-character line, start 13
  // gives a width of 28.
  const int fieldWidth = columnWidth != 0 ? columnWidth : lineLength - start + 1;
  // Counts are in characters, not bytes, so UTF-8 text pads correctly; a buffer already past the
  // start is not cut, and the text is simply appended.
  if (bufferLength < start - 1) {
    fLineBuffer.append(static_cast<std::size_t>(start - 1 - bufferLength), ' ');
  }
  auto length = static_cast<int>(CharacterCount(text));
  // Blanks put in front count one character each.
  if (columnAlign == "R" && fieldWidth - length > 0) {
    text.insert(0, static_cast<std::size_t>(fieldWidth - length), ' ');
    length = fieldWidth;
  } else if (columnAlign == "C" && (fieldWidth - length) / 2 > 0) {
    const int blanks = (fieldWidth - length) / 2;
    text.insert(0, static_cast<std::size_t>(blanks), ' ');
    length += blanks;
  }
  const auto kept = static_cast<std::size_t>(fieldWidth > 0 ? fieldWidth : 0);
  // Text is cut only when it is longer than the whole line, and then fieldWidth characters are
  // kept. In a 10-wide field, 14 characters keep characters 4 to 13 when right-justified and 2 to
  // 11 when centered.
  if (length > lineLength) {
    // A start before the first character counts as the first.
    if (justification == pdj_right) {
      const int first = length - fieldWidth;
      text =
          std::string(MidCharacters(text, static_cast<std::size_t>(first > 0 ? first : 0), kept));
    } else if (justification == pdj_center) {
      const int first = (length - fieldWidth) / 2;
      text =
          std::string(MidCharacters(text, static_cast<std::size_t>(first > 0 ? first : 0), kept));
    } else {
      text = std::string(LeftCharacters(text, kept));
    }
  } else if (length < lineLength) {
    // A shorter text is justified in its field with leading blanks: "abc" on an empty 40-character
    // line gets 37 blanks for right and 18 for center.
    if (justification == pdj_right && fieldWidth - length > 0) {
      text.insert(0, static_cast<std::size_t>(fieldWidth - length), ' ');
    } else if (justification == pdj_center && (fieldWidth - length) / 2 > 0) {
      text.insert(0, static_cast<std::size_t>((fieldWidth - length) / 2), ' ');
    }
  }
  fLineBuffer += text;

  // Without NewLine the text waits in fLineBuffer, even across formats; the font, size, color and
  // effects of the item that ends the line apply to the whole line.
  if (!aItem.fNewLine) return;
  // Justification is already in the blanks, so the line goes out left-aligned.
  fHost.PrintDriver().AddText(0, 0, pdl_mm, fLineBuffer, *font, height, width, 0, color, pdj_left,
                              effects, true);
  if (kPrintDriver* copy = fHost.TextDriver()) {
    copy->AddText(0, 0, pdl_mm, fLineBuffer, *font, height, width, 0, color, pdj_left, effects,
                  true);
  }
  // The buffer is cleared only after both drivers have received the line.
  fLineBuffer.clear();
}

void kTemplateEvaluator::RenderBarcode(const kDocumentFormatItemBarcode& aItem) {
  const layout::VariableList& vars = fHost.Variables();
  // An HRI variable of "true", in any case, turns the readable text on, and any other value turns
  // it off; the item's own setting counts only when the variable is absent.
  const bool hri = vars.Contains("HRI") ? LowerCase(vars.Get("HRI")) == "true" : aItem.fHRI;
  const zqPDJustification justification =
      vars.Contains("Alignment")
          ? ToJustification(kStyleLayouts::StringToAlign(vars.Get("Alignment")))
          : (aItem.fStyle ? ToJustification(aItem.fStyle->fAlign) : pdj_left);
  // QRCodeMinVersion gives 1 when it is absent or not an integer.
  const int minVersion =
      vars.Contains("QRCodeMinVersion") ? IntegerOr(vars.Get("QRCodeMinVersion"), 1) : 1;
  const zqPDBarcodeType type = ToBarcodeType(aItem.fBarcodeType);
  fHost.PrintDriver().AddBarcode(0, 0, pdl_mm, 50, 12.0, type, aItem.fValue, hri, 0, justification,
                                 minVersion);
  if (kPrintDriver* copy = fHost.TextDriver()) {
    copy->AddBarcode(0, 0, pdl_mm, 50, 12.0, type, aItem.fValue, hri, 0, justification, minVersion);
  }
}

void kTemplateEvaluator::RenderImage(const kDocumentFormatItemImage& aItem) {
  const layout::VariableList& vars = fHost.Variables();
  const zqPDJustification justification =
      vars.Contains("Alignment")
          ? ToJustification(kStyleLayouts::StringToAlign(vars.Get("Alignment")))
          : (aItem.fStyle ? ToJustification(aItem.fStyle->fAlign) : pdj_left);
  const platform::Bitmap image = LoadImage(aItem.fSource, aItem.fValue);
  fHost.PrintDriver().AddBitmap(0, 0, pdl_mm, image.Width(), image.Height(), image, justification);
}

void kTemplateEvaluator::RenderNVImage(const kDocumentFormatItemNVImage& aItem) {
  fHost.PrintDriver().AddNVImage(aItem.fKey1, aItem.fKey2);
}

void kTemplateEvaluator::RenderLine(const kDocumentFormatItemLine&) {
  fHost.PrintDriver().AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
  if (kPrintDriver* copy = fHost.TextDriver()) copy->AddLine(0, 0, 800, 0, pdl_mm, 1, pdc_Black);
}

void kTemplateEvaluator::RenderIf(const kDocumentFormatItemIf& aItem) {
  // The operands arrive already substituted by the If processor. Only the chosen branch is
  // processed, its items are substituted now, and nested If items recurse through ProcessItems.
  ProcessItems(Compare(aItem.fValue1, aItem.fOperator, aItem.fValue2) ? aItem.fItemsTrue
                                                                      : aItem.fItemsFalse);
}

bool kTemplateEvaluator::Compare(std::string_view aValue1, zqDocumentFormatOperator aOperator,
                                 std::string_view aValue2) {
  if (aOperator == fc_in || aOperator == fc_ni) {
    // An empty first operand is never inside, so "in" gives false and "ni" gives true; "b" in
    // "abc" is inside.
    const bool inside = !aValue1.empty() && aValue2.find(aValue1) != std::string_view::npos;
    return aOperator == fc_in ? inside : !inside;
  }
  // Both operands must be decimal numbers to compare as numbers: then "10" > "9" holds, while as
  // texts "10" sorts before "9".
  if (layout::IsDecimalNumber(aValue1) && layout::IsDecimalNumber(aValue2)) {
    return Holds(ToDouble(aValue1), aOperator, ToDouble(aValue2));
  }
  return Holds(aValue1, aOperator, aValue2);
}

}  // namespace zqrp
