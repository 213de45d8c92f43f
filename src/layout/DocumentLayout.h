#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/DocumentLayoutDictionary.h"
#include "layout/DocumentLayoutItems.h"
#include "layout/DocumentLayoutSource.h"
#include "layout/StyleLayouts.h"

namespace zqrp {

class kDocumentLayoutContent;

// A font translation: a style's font name to the name one print protocol understands.
struct kFontMap {
  std::string fFontSourceName;  // as used in styles ("A")
  std::string fMapKey;          // protocol, optionally "protocol.devicemodel"
  std::string fFontMappedName;  // as sent to the protocol ("font_a")
};

// The aspect section: styles, default style, font maps, line length and character set.
class kDocumentLayoutAspect {
 public:
  // The map under "mapkey-fontname" (compared without regard to case); null when absent.
  const kFontMap* FindFontMap(std::string_view aKey) const { return fFontMaps.FindNoCase(aKey); }

  kStyleLayouts fStyles;
  const kStyleLayout* fDefaultStyle = nullptr;
  kLayoutDictionary<kFontMap> fFontMaps;  // key: lower-cased map key + "-" + lower-cased name
  std::int32_t fLineLength = 0;
  std::string fCharset;
};

// A named, ordered list of items.
class kDocumentFormat {
 public:
  std::string fName;
  const kStyleLayout* fStyle = nullptr;
  kDocumentFormatItems fItems;
  const kDocumentLayoutContent* fOwner = nullptr;
};

// The parsed content of a layout: aspect, constants and formats. Immutable once read, so one
// instance is shared by every kDocumentLayout that loaded the same unchanged source.
class kDocumentLayoutContent {
 public:
  // The deepest nesting of If items a format may have.
  static constexpr int kMaxIfDepth = 100;

  kDocumentLayoutContent() = default;
  kDocumentLayoutContent(const kDocumentLayoutContent&) = delete;
  kDocumentLayoutContent& operator=(const kDocumentLayoutContent&) = delete;

  // Reads a DocumentLayout document. aDocumentName (a resource name or a file path) locates
  // style-layout files named relative to the layout. aStyleFiles receives the style-layout file
  // read, if any, stamped before reading. Raises Exception.
  void Parse(std::string_view aXml, const std::string& aDocumentName,
             std::vector<layout::FileStamp>* aStyleFiles = nullptr);

  const kDocumentFormat* GetFormat(std::string_view aFormatName) const {
    return fFormats.FindNoCase(aFormatName);
  }
  const kStyleLayout* GetStyle(std::string_view aStyleName) const {
    return fAspect.fStyles.Find(aStyleName);
  }
  // The constant of that name (without regard to case, first match); none when absent.
  std::optional<std::string_view> GetConst(std::string_view aName) const;
  // aText, or the constant it names when it is "@Name" and the constant exists.
  std::string ApplyConst(std::string_view aText) const;

  kDocumentLayoutAspect fAspect;
  std::vector<std::string> fConsts;  // "lower-cased name=value"
  kLayoutDictionary<kDocumentFormat> fFormats;

 private:
  void LoadStyles(const std::string& aName, const std::string& aDocumentName,
                  std::vector<layout::FileStamp>* aStyleFiles);
  // Reads the items of aParent into aTarget; aDepth counts the If items around them.
  void ParseItems(const pugi::xml_node& aParent, kDocumentFormatItems* aTarget,
                  kDocumentFormat& aFormat, int aDepth) const;
};

// A document layout as the driver uses it: Load fills it from a resource or a file, the
// lookups read it. Copies are cheap and share the parsed content.
class kDocumentLayout {
 public:
  kDocumentLayout();

  // Reads the layout named aName: a built-in resource (name or stem, any case), else a file
  // (relative names under ZQRP_HOME). Replaces the whole content; raises Exception, leaving
  // the layout empty. An unchanged source is parsed once per process and then shared.
  bool Load(std::string_view aName);

  const kDocumentFormat* GetFormat(std::string_view aFormatName) const {
    return fContent->GetFormat(aFormatName);
  }
  const kStyleLayout* GetStyle(std::string_view aStyleName) const {
    return fContent->GetStyle(aStyleName);
  }

  const std::string& DocumentName() const { return fDocumentName; }
  zqDocumentSource DocumentSource() const { return fDocumentSource; }
  const kDocumentLayoutAspect& Aspect() const { return fContent->fAspect; }
  const std::vector<std::string>& Consts() const { return fContent->fConsts; }
  const kLayoutDictionary<kDocumentFormat>& Formats() const { return fContent->fFormats; }
  const std::shared_ptr<const kDocumentLayoutContent>& Content() const { return fContent; }

  // Forgets every parsed layout of the process.
  static void ClearCache();

 private:
  std::string fDocumentName;
  zqDocumentSource fDocumentSource = ds_filesystem;
  std::shared_ptr<const kDocumentLayoutContent> fContent;
};

}  // namespace zqrp
