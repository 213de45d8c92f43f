#include "platform/PdfWriter.h"

#include <hpdf.h>
#include <hpdf_pdfa.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "base/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/EmbeddedResources.h"
#include "platform/PdfWriterSystem.h"
#include "platform/Utf8Path.h"

namespace zqrp::platform {

namespace {

bool IsFile(const std::filesystem::path& aPath) {
  std::error_code ec;
  return std::filesystem::is_regular_file(aPath, ec);
}

const char* Describe(HPDF_STATUS aError) {
  switch (aError) {
    case HPDF_FAILD_TO_ALLOC_MEM:
      return "out of memory";
    case HPDF_FILE_IO_ERROR:
    case HPDF_FILE_OPEN_ERROR:
      return "font file unreadable";
    case HPDF_INVALID_DATE_TIME:
      return "invalid date or time";
    case HPDF_PAGE_INVALID_SIZE:
      return "page size out of range";
    case HPDF_PAGE_INVALID_FONT_SIZE:
      return "font size out of range";
    case HPDF_TTF_CANNOT_EMBEDDING_FONT:
      return "the font may not be embedded";
    case HPDF_INVALID_FONTDEF_DATA:
    case HPDF_TTF_INVALID_CMAP:
    case HPDF_TTF_INVALID_FOMAT:
    case HPDF_TTF_MISSING_TABLE:
      return "invalid TrueType font";
    case HPDF_ZLIB_ERROR:
      return "compression failed";
    default:
      return "libharu failure";
  }
}

// The text of the information and of the XMP metadata, which libharu writes from the same bytes:
// the information as PDFDocEncoding, the metadata as XML in UTF-8 without escaping. Only
// printable ASCII other than the markup characters reads the same in both.
std::string MetadataText(std::string_view aUtf8) {
  std::string out;
  out.reserve(aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    const char32_t c = NextCodePoint(aUtf8, pos);
    const bool plain = c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>';
    out += plain ? static_cast<char>(c) : '?';
  }
  return out;
}

// A local time with the offset from UTC the host's time zone has at that time.
HPDF_Date ToPdfDate(const LocalTime& aTime) {
  const long offset = UtcOffsetSeconds(aTime);
  const long minutes = std::labs(offset) / 60;
  return HPDF_Date{aTime.year,
                   aTime.month,
                   aTime.day,
                   aTime.hour,
                   aTime.minute,
                   aTime.second,
                   offset < 0 ? '-' : '+',
                   static_cast<HPDF_INT>(minutes / 60),
                   static_cast<HPDF_INT>(minutes % 60)};
}

// The gray profile's texts.
constexpr char kIccDescription[] = "Gray gamma 2.2";
constexpr char kIccCopyright[] = "No copyright, use freely";

constexpr std::size_t Align4(std::size_t aSize) {
  return (aSize + 3) & ~std::size_t{3};
}

// Tag sizes: textDescriptionType is its type and reserved bytes, the ASCII count and text with its
// NUL, an empty Unicode text (language, count), an empty ScriptCode text (code, count, 67 bytes);
// textType the type, reserved bytes and text with its NUL; XYZType one XYZ number; curveType a
// count of 1 and one u8Fixed8 gamma.
constexpr std::size_t kDescSize = 12 + sizeof kIccDescription + 8 + 3 + 67;
constexpr std::size_t kCprtSize = 8 + sizeof kIccCopyright;
constexpr std::size_t kWtptSize = 20;
constexpr std::size_t kTrcSize = 14;
// Tags start on 4-byte boundaries after the 128-byte header and the table of 4 tags.
constexpr std::size_t kDescAt = 128 + 4 + 4 * 12;
constexpr std::size_t kCprtAt = kDescAt + Align4(kDescSize);
constexpr std::size_t kWtptAt = kCprtAt + Align4(kCprtSize);
constexpr std::size_t kTrcAt = kWtptAt + Align4(kWtptSize);
constexpr std::size_t kIccSize = kTrcAt + Align4(kTrcSize);

using IccBytes = std::array<unsigned char, kIccSize>;

// Big-endian writers of the profile's fields.
constexpr void PutU16(IccBytes& aBytes, std::size_t aAt, std::uint16_t aValue) {
  aBytes[aAt] = static_cast<unsigned char>(aValue >> 8);
  aBytes[aAt + 1] = static_cast<unsigned char>(aValue);
}
constexpr void PutU32(IccBytes& aBytes, std::size_t aAt, std::uint32_t aValue) {
  PutU16(aBytes, aAt, static_cast<std::uint16_t>(aValue >> 16));
  PutU16(aBytes, aAt + 2, static_cast<std::uint16_t>(aValue));
}
constexpr void PutText(IccBytes& aBytes, std::size_t aAt, std::string_view aText) {
  for (const char c : aText) aBytes[aAt++] = static_cast<unsigned char>(c);
}
// D50 as s15Fixed16 numbers: 0.9642, 1.0, 0.8249.
constexpr void PutD50(IccBytes& aBytes, std::size_t aAt) {
  PutU32(aBytes, aAt, 0x0000F6D6);
  PutU32(aBytes, aAt + 4, 0x00010000);
  PutU32(aBytes, aAt + 8, 0x0000D32D);
}

// An ICC version 2 monochrome display profile, big-endian, zero where not written:
//   0    header: size, preferred CMM 0, version 2.1.0, class 'mntr', colour space 'GRAY',
//        PCS 'XYZ ', created 2025-01-01 00:00:00, 'acsp', rendering intent 0 (perceptual),
//        D50 illuminant, creator 0
//   128  tag table: count, then signature, offset and size of each tag
//   180  'desc' textDescriptionType "Gray gamma 2.2"
//   288  'cprt' textType
//   324  'wtpt' XYZType D50
//   344  'kTRC' curveType, gamma 2.2 (u8Fixed8 0x0233)
//   360  end
constexpr IccBytes MakeGrayIccProfile() {
  IccBytes b{};
  PutU32(b, 0, kIccSize);
  PutU32(b, 8, 0x02100000);
  PutText(b, 12, "mntrGRAYXYZ ");
  constexpr std::uint16_t kCreated[] = {2025, 1, 1, 0, 0, 0};
  for (std::size_t i = 0; i < std::size(kCreated); ++i) PutU16(b, 24 + 2 * i, kCreated[i]);
  PutText(b, 36, "acsp");
  PutD50(b, 68);

  struct Tag {
    std::string_view signature;
    std::size_t at;
    std::size_t size;
  };
  constexpr Tag kTags[] = {{"desc", kDescAt, kDescSize},
                           {"cprt", kCprtAt, kCprtSize},
                           {"wtpt", kWtptAt, kWtptSize},
                           {"kTRC", kTrcAt, kTrcSize}};
  PutU32(b, 128, std::size(kTags));
  for (std::size_t i = 0; i < std::size(kTags); ++i) {
    PutText(b, 132 + 12 * i, kTags[i].signature);
    PutU32(b, 136 + 12 * i, kTags[i].at);
    PutU32(b, 140 + 12 * i, kTags[i].size);
  }

  PutText(b, kDescAt, "desc");
  PutU32(b, kDescAt + 8, sizeof kIccDescription);
  PutText(b, kDescAt + 12, kIccDescription);
  PutText(b, kCprtAt, "text");
  PutText(b, kCprtAt + 8, kIccCopyright);
  PutText(b, kWtptAt, "XYZ ");
  PutD50(b, kWtptAt + 8);
  PutText(b, kTrcAt, "curv");
  PutU32(b, kTrcAt + 8, 1);
  PutU16(b, kTrcAt + 12, 0x0233);
  return b;
}

constexpr IccBytes kGrayIccProfile = MakeGrayIccProfile();
static_assert(kIccSize == 360 && kDescAt == 180 && kCprtAt == 288 && kWtptAt == 324 &&
              kTrcAt == 344);

}  // namespace

std::span<const unsigned char> GrayIccProfile() {
  return kGrayIccProfile;
}

void PdfFontMissing(const std::filesystem::path& aPath) {
  throw Exception("PDF font file missing [" + platform::PathText(aPath) + "]");
}

// libharu reports a failure through a C callback and the return value of the call: the callback
// only records the failure (no exception may cross libharu's frames) and Check raises it once
// the call has returned. The state lives on the heap, where the callback finds it while the
// writer itself may move.
struct PdfWriter::Document {
  HPDF_Doc doc = nullptr;
  HPDF_Page page = nullptr;
  HPDF_Font font = nullptr;
  std::filesystem::path fontFile;  // read when the font is first used
  std::string_view builtInFont;    // or the copy compiled into the library
  HPDF_STATUS error = HPDF_OK;
  HPDF_STATUS detail = HPDF_OK;
  int pages = 0;
  bool infoSet = false;
  bool saved = false;

  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  ~Document() {
    if (doc) HPDF_Free(doc);
  }

  void Start() {
    doc = HPDF_New(&Document::OnError, this);
    if (!doc) throw Exception("PDF error creating the document: out of memory");
    // Page contents are compressed; the embedded font is not: deflating its 55 KB would take
    // three times as long as making the rest of a receipt's document.
    Check(HPDF_SetCompressionMode(doc, HPDF_COMP_TEXT) == HPDF_OK, "creating the document");
  }

  static void OnError(HPDF_STATUS aError, HPDF_STATUS aDetail, void* aDocument) {
    auto* document = static_cast<Document*>(aDocument);
    if (document->error != HPDF_OK) return;  // the first failure is the cause
    document->error = aError;
    document->detail = aDetail;
  }

  // Raises the failure of the call just made, if any; aDoing names it for the message.
  void Check(bool aSucceeded, const char* aDoing) {
    if (error == HPDF_OK && doc) {
      // Some failures are only recorded in the document, without the callback.
      error = HPDF_GetError(doc);
      detail = HPDF_GetErrorDetail(doc);
    }
    if (aSucceeded && error == HPDF_OK) return;
    char code[48];
    std::snprintf(code, sizeof code, " (libharu 0x%04X/%u)", static_cast<unsigned>(error),
                  static_cast<unsigned>(detail));
    const std::string message = std::string("PDF error ") + aDoing + ": " + Describe(error) + code;
    error = detail = HPDF_OK;
    if (doc) HPDF_ResetError(doc);
    throw Exception(message);
  }

  // Gives the catalog the output intent PDF/A-1 wants for device-dependent colour, GTS_PDFA1,
  // with GrayIccProfile() as its profile stream. Each object goes to its owner as soon as it is
  // made (the stream to the document's objects), so that none is lost when a later call fails.
  // libharu's own HPDF_PDFA_AppendOutputIntents names the profile's key "DestOutputProfile " with a
  // trailing space.
  void AddOutputIntent() {
    const char* doing = "adding the output intent";
    const HPDF_Dict profile = HPDF_DictStream_New(doc->mmgr, doc->xref);
    Check(profile != nullptr, doing);
    const auto icc = GrayIccProfile();
    Check(HPDF_Dict_AddNumber(profile, "N", 1) == HPDF_OK &&
              HPDF_Stream_Write(profile->stream, icc.data(), static_cast<HPDF_UINT>(icc.size())) ==
                  HPDF_OK,
          doing);
    const HPDF_Array intents = HPDF_Array_New(doc->mmgr);
    Check(intents != nullptr && HPDF_Dict_Add(doc->catalog, "OutputIntents", intents) == HPDF_OK,
          doing);
    const HPDF_Dict intent = HPDF_Dict_New(doc->mmgr);
    Check(intent != nullptr && HPDF_Array_Add(intents, intent) == HPDF_OK, doing);
    Check(HPDF_Dict_AddName(intent, "Type", "OutputIntent") == HPDF_OK &&
              HPDF_Dict_AddName(intent, "S", "GTS_PDFA1") == HPDF_OK &&
              HPDF_Dict_Add(intent, "OutputConditionIdentifier",
                            HPDF_String_New(doc->mmgr, "Custom", nullptr)) == HPDF_OK &&
              HPDF_Dict_Add(intent, "Info", HPDF_String_New(doc->mmgr, kIccDescription, nullptr)) ==
                  HPDF_OK &&
              HPDF_Dict_Add(intent, "DestOutputProfile", profile) == HPDF_OK,
          doing);
  }

  // Loads the TrueType font from its bytes, embedded, and returns its name. libharu reads a font
  // from a file it opens by a narrow name; from memory the same font takes any path.
  const char* LoadFont() {
    const char* doing = "loading the font";
    std::string fileBytes;
    std::string_view bytes = builtInFont;
    if (bytes.empty()) {
      try {
        fileBytes = ReadWholeFile(fontFile);
      } catch (const Exception& e) {
        throw Exception(std::string("PDF error ") + doing + ": " + e.what());
      }
      bytes = fileBytes;
    }
    const HPDF_Stream stream = HPDF_MemStream_New(doc->mmgr, static_cast<HPDF_UINT>(bytes.size()));
    Check(stream != nullptr, doing);
    if (HPDF_Stream_Write(stream, reinterpret_cast<const HPDF_BYTE*>(bytes.data()),
                          static_cast<HPDF_UINT>(bytes.size())) != HPDF_OK) {
      HPDF_Stream_Free(stream);
      Check(false, doing);
    }
    // The definition owns the stream from here, and frees it when it fails.
    const HPDF_FontDef definition = HPDF_TTFontDef_Load(doc->mmgr, stream, HPDF_TRUE);
    Check(definition != nullptr, doing);
    if (HPDF_List_Add(doc->fontdef_list, definition) != HPDF_OK) {
      HPDF_FontDef_Free(definition);
      Check(false, doing);
    }
    // The embedded font's name gets the subset tag libharu's own loader gives it: HPDFAA for a
    // document's first font, counting up for the next ones.
    if (doc->ttfont_tag[0] == 0) {
      std::memcpy(doc->ttfont_tag, "HPDFAA", 6);
    } else {
      for (int i = 5; i >= 0; --i) {
        if (++doc->ttfont_tag[i] <= 'Z') break;
        doc->ttfont_tag[i] = 'A';
      }
    }
    HPDF_TTFontDef_SetTagName(definition, reinterpret_cast<char*>(doc->ttfont_tag));
    return definition->base_font;
  }

  void RequirePage(const char* aDoing) const {
    if (!page) throw Exception(std::string("PDF error ") + aDoing + ": no page");
  }
};

// A library with the font compiled in uses that copy; otherwise the system's file is read.
PdfWriter::PdfWriter() : fDocument(std::make_unique<Document>()) {
  Document& d = *fDocument;
  if (const auto builtIn = FindResource(kPdfFontName)) {
    d.builtInFont = *builtIn;
  } else {
    d.fontFile = PdfFontFile();
  }
  d.Start();
}

PdfWriter::PdfWriter(std::filesystem::path aFontFile) : fDocument(std::make_unique<Document>()) {
  if (!IsFile(aFontFile)) PdfFontMissing(aFontFile);
  fDocument->fontFile = std::move(aFontFile);
  fDocument->Start();
}

PdfWriter::~PdfWriter() = default;
PdfWriter::PdfWriter(PdfWriter&&) noexcept = default;
PdfWriter& PdfWriter::operator=(PdfWriter&&) noexcept = default;

void PdfWriter::SetInfo(std::string_view aTitle, std::string_view aAuthor,
                        std::string_view aCreator, const LocalTime& aCreated) {
  Document& d = *fDocument;
  d.Check(
      HPDF_SetInfoAttr(d.doc, HPDF_INFO_TITLE, MetadataText(aTitle).c_str()) == HPDF_OK &&
          HPDF_SetInfoAttr(d.doc, HPDF_INFO_AUTHOR, MetadataText(aAuthor).c_str()) == HPDF_OK &&
          HPDF_SetInfoAttr(d.doc, HPDF_INFO_CREATOR, MetadataText(aCreator).c_str()) == HPDF_OK &&
          HPDF_SetInfoDateAttr(d.doc, HPDF_INFO_CREATION_DATE, ToPdfDate(aCreated)) == HPDF_OK,
      "setting the document information");
  d.infoSet = true;
}

void PdfWriter::AddPage(double aWidthPt, double aHeightPt) {
  Document& d = *fDocument;
  const HPDF_Page page = HPDF_AddPage(d.doc);
  d.Check(page != nullptr, "adding a page");
  d.page = page;
  ++d.pages;
  d.Check(HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(aWidthPt)) == HPDF_OK &&
              HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(aHeightPt)) == HPDF_OK,
          "sizing a page");
}

void PdfWriter::SetFont(double aSizePt) {
  Document& d = *fDocument;
  d.RequirePage("setting the font");
  if (!d.font) {
    // Embedded, as PDF/A wants every font; the encoder is libharu's Windows code page 1252.
    const char* name = d.LoadFont();
    d.font = HPDF_GetFont(d.doc, name, "CP1252");
    d.Check(d.font != nullptr, "loading the font");
  }
  const auto size = static_cast<HPDF_REAL>(aSizePt);
  d.Check(HPDF_Page_SetFontAndSize(d.page, d.font, size) == HPDF_OK &&
              HPDF_Page_SetTextLeading(d.page, size) == HPDF_OK,
          "setting the font");
}

void PdfWriter::TextAt(double aXPt, double aYPt, std::string_view aUtf8) {
  Document& d = *fDocument;
  d.RequirePage("writing text");
  if (!d.font) throw Exception("PDF error writing text: no font");
  const std::string text = EncodeToCodePage(aUtf8, 1252);
  d.Check(HPDF_Page_BeginText(d.page) == HPDF_OK &&
              HPDF_Page_TextOut(d.page, static_cast<HPDF_REAL>(aXPt), static_cast<HPDF_REAL>(aYPt),
                                text.c_str()) == HPDF_OK &&
              HPDF_Page_EndText(d.page) == HPDF_OK,
          "writing text");
}

int PdfWriter::PageCount() const {
  return fDocument->pages;
}

std::string PdfWriter::SaveToMemory() {
  Document& d = *fDocument;
  if (d.saved) throw Exception("PDF error saving the document: saved already");
  d.saved = true;
  if (!d.infoSet) {
    d.Check(HPDF_SetInfoDateAttr(d.doc, HPDF_INFO_CREATION_DATE, ToPdfDate(CurrentLocalTime())) ==
                HPDF_OK,
            "setting the document information");
  }
  // libharu writes the XMP metadata, with the PDF/A identification, when conformance is asked
  // for, from the information the document has then: so only now.
  d.Check(HPDF_PDFA_SetPDFAConformance(d.doc, HPDF_PDFA_1B) == HPDF_OK, "making it PDF/A");
  d.AddOutputIntent();
  // It names the metadata stream's Subtype key "SubType", with which readers do not know the
  // stream for XML metadata.
  if (auto* metadata =
          static_cast<HPDF_Dict>(HPDF_Dict_GetItem(d.doc->catalog, "Metadata", HPDF_OCLASS_DICT));
      metadata && HPDF_Dict_RemoveElement(metadata, "SubType") == HPDF_OK) {
    d.Check(HPDF_Dict_AddName(metadata, "Subtype", "XML") == HPDF_OK, "making it PDF/A");
  }
  d.Check(HPDF_SaveToStream(d.doc) == HPDF_OK, "saving the document");
  HPDF_UINT32 size = HPDF_GetStreamSize(d.doc);
  std::string bytes(size, '\0');
  d.Check(HPDF_GetContents(d.doc, reinterpret_cast<HPDF_BYTE*>(bytes.data()), &size) == HPDF_OK,
          "saving the document");
  bytes.resize(size);
  return bytes;
}

void PdfWriter::SaveTo(const std::filesystem::path& aPath) {
  std::string bytes;
  try {
    bytes = SaveToMemory();
  } catch (const Exception& e) {
    throw Exception("Unable to write [" + platform::PathText(aPath) + "]: " + e.what());
  }
  WriteFileAtomically(aPath, bytes);
}

}  // namespace zqrp::platform
