/*
 * Parses DocumentLayout XML into a shared, read-only kDocumentLayoutContent and caches it for the
 * whole process. kDocumentLayout::Load tries a name as an embedded resource first, then as a file,
 * and asks LayoutCache for an entry keyed by that source. On a miss it parses a fresh content:
 * Parse pulls in the style layout through LoadStyles and builds the formats with the recursive
 * ParseItems. The result is stored with stamps of every file read, and a later Find reuses it only
 * while those stamps still match, so edited files are parsed again.
 */
#include "layout/DocumentLayout.h"

#include <filesystem>
#include <mutex>
#include <unordered_map>

#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "layout/DocumentLayoutSource.h"
#include "platform/AtomicFile.h"
#include "platform/EmbeddedResources.h"
#include "platform/Utf8Path.h"
#include "receipt/krptUtil.h"

namespace zqrp {

namespace {

namespace fs = std::filesystem;

std::string ReadLayoutFile(const std::string& aPath) {
  return layout::DecodeLayoutText(platform::ReadWholeFile(aPath));
}

using layout::FileStamp;
using layout::StampOf;

bool IsCurrent(const FileStamp& aStamp) {
  // A file that can no longer be stamped, for example a deleted one, counts as changed.
  const auto now = StampOf(aStamp.path);
  return now && *now == aStamp;
}

// Parsed layouts by source: a resource (immutable) or a file path. An entry is used while the
// files it was read from keep their size and modification time.
class LayoutCache {
 public:
  static LayoutCache& Instance() {
    static LayoutCache cache;
    return cache;
  }

  std::shared_ptr<const kDocumentLayoutContent> Find(const std::string& aKey) {
    std::vector<FileStamp> files;
    std::shared_ptr<const kDocumentLayoutContent> content;
    {
      const std::lock_guard lock(fMutex);
      const auto position = fEntries.find(aKey);
      if (position == fEntries.end()) return nullptr;
      // With no stamps (a resource layout whose styles also came from a resource) there is nothing
      // to check.
      if (position->second.files.empty()) return position->second.content;
      // The stamps and the pointer are copied under the lock and checked after it is released.
      // File-system calls therefore never hold the mutex, and the copied pointer keeps the content
      // alive even if another thread clears the cache meanwhile.
      files = position->second.files;
      content = position->second.content;
    }
    for (const FileStamp& file : files) {
      if (!IsCurrent(file)) return nullptr;
    }
    return content;
  }

  void Store(std::string aKey, std::shared_ptr<const kDocumentLayoutContent> aContent,
             std::vector<FileStamp> aFiles) {
    const std::lock_guard lock(fMutex);
    // A full cache is emptied whole rather than trimmed: storing a 65th distinct key leaves just
    // that entry, while replacing an existing key never clears.
    if (fEntries.size() >= kMaxEntries && !fEntries.contains(aKey)) fEntries.clear();
    fEntries.insert_or_assign(std::move(aKey), Entry{std::move(aContent), std::move(aFiles)});
  }

  void Clear() {
    const std::lock_guard lock(fMutex);
    fEntries.clear();
  }

 private:
  static constexpr std::size_t kMaxEntries = 64;
  struct Entry {
    std::shared_ptr<const kDocumentLayoutContent> content;
    std::vector<FileStamp> files;
  };
  std::mutex fMutex;
  std::unordered_map<std::string, Entry> fEntries;
};

const std::shared_ptr<const kDocumentLayoutContent>& EmptyContent() {
  // A single shared empty content means fContent is never null, so the lookups can dereference it
  // before any Load or after a failed one.
  static const auto empty = std::make_shared<const kDocumentLayoutContent>();
  return empty;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<std::string_view> kDocumentLayoutContent::GetConst(std::string_view aName) const {
  for (const std::string& entry : fConsts) {
    // The first '=' ends the name, so a value may itself contain '=': "tax=a=b" gives name "tax"
    // and value "a=b".
    const std::size_t equals = entry.find('=');
    if (SameText(std::string_view(entry).substr(0, equals), aName)) {
      return std::string_view(entry).substr(equals + 1);
    }
  }
  return std::nullopt;
}

std::string kDocumentLayoutContent::ApplyConst(std::string_view aText) const {
  if (!aText.empty() && aText.front() == '@') {
    // An unknown name keeps the text as written: "@Shop" stays "@Shop" when no constant shop
    // exists.
    if (const auto value = GetConst(aText.substr(1))) return std::string(*value);
  }
  return std::string(aText);
}

void kDocumentLayoutContent::LoadStyles(const std::string& aName, const std::string& aDocumentName,
                                        std::vector<layout::FileStamp>* aStyleFiles) {
  // A style layout taken from a resource is never stamped.
  if (const auto resource = platform::FindResource(aName)) {
    fAspect.fStyles.Deserialize(layout::DecodeLayoutText(*resource));
    return;
  }
  const std::string name = layout::NormalizeLayoutPath(aName);
  std::string fileName;
  if (layout::IsAbsoluteLayoutPath(name)) {
    fileName = name + ".veltos";
  } else {
    // Relative names resolve beside the layout document: document /layouts/shop.xml with
    // normalized name common/base gives /layouts/common/base.veltos. A document name with no
    // folder uses the name as it stands.
    const fs::path folder = platform::Utf8Path(aDocumentName).parent_path();
    fileName =
        (folder.empty() ? name : platform::PathText(folder / platform::Utf8Path(name))) + ".veltos";
  }
  // The stamp is taken before reading, so a change made while the file is read leaves a stamp that
  // no longer matches, and the next Find parses again.
  auto stamp = layout::StampOf(fileName);
  if (!stamp) throw Exception("Document " + fileName + " does not exist");
  if (aStyleFiles) aStyleFiles->push_back(std::move(*stamp));
  fAspect.fStyles.Deserialize(ReadLayoutFile(fileName));
}

void kDocumentLayoutContent::Parse(std::string_view aXml, const std::string& aDocumentName,
                                   std::vector<layout::FileStamp>* aStyleFiles) {
  fConsts.clear();
  fFormats.Clear();
  fAspect.fFontMaps.Clear();
  fAspect.fDefaultStyle = nullptr;
  fAspect.fLineLength = 0;
  fAspect.fCharset.clear();

  const auto document = layout::ParseLayoutXml(aXml);
  const pugi::xml_node root = document->document_element();
  if (std::string_view(root.name()) != "DocumentLayout") {
    throw Exception("Document is not a DocumentLayout Document");
  }

  const pugi::xml_node aspect = layout::FirstElement(root, "Aspect");
  if (!aspect) throw Exception("Aspect Node missing");
  const pugi::xml_node styles = layout::FirstElement(aspect, "Styles");
  if (!styles) throw Exception("Styles Node missing");
  // Styles must be loaded before DefaultStyle and the formats are read, since both resolve their
  // names through GetStyle.
  LoadStyles(layout::ElementText(styles), aDocumentName, aStyleFiles);

  if (const pugi::xml_node node = layout::FirstElement(aspect, "DefaultStyle")) {
    const std::string name = layout::ElementText(node);
    if (!name.empty()) {
      fAspect.fDefaultStyle = GetStyle(name);
      if (!fAspect.fDefaultStyle) throw Exception("Default Style Name [" + name + " ] not found");
    }
  }
  if (const pugi::xml_node node = layout::FirstElement(aspect, "LineLength")) {
    std::int32_t length = 0;
    // A LineLength that is present but not an integer becomes 46; when the node is absent, the
    // length stays 0.
    fAspect.fLineLength =
        krptUtil::TryTextToInteger(layout::ElementText(node), length) ? length : 46;
  }
  if (const pugi::xml_node node = layout::FirstElement(aspect, "Charset")) {
    fAspect.fCharset = layout::ElementText(node);
  }
  const pugi::xml_node fontMaps = layout::FirstElement(aspect, "FontMaps");
  if (!fontMaps) throw Exception("FontMaps Node missing");
  for (pugi::xml_node node = fontMaps.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element || std::string_view(node.name()) != "Font") continue;
    auto map = std::make_unique<kFontMap>();
    map->fFontSourceName = node.attribute("Name").value();
    map->fMapKey = node.attribute("MapKey").value();
    map->fFontMappedName = layout::ElementText(node);
    // MapKey "ESCPOS" with Name "A" gives "escpos-a"; a second Font with the same pair, in any
    // case, raises.
    std::string key = LowerCase(map->fMapKey) + "-" + LowerCase(map->fFontSourceName);
    if (!fAspect.fFontMaps.Add(std::move(key), std::move(map))) {
      throw Exception("Duplicates not allowed");
    }
  }

  // Constants are read before the formats because format names and styles pass through ApplyConst.
  if (const pugi::xml_node consts = layout::FirstElement(root, "Consts")) {
    for (pugi::xml_node node = consts.first_child(); node; node = node.next_sibling()) {
      if (node.type() != pugi::node_element || std::string_view(node.name()) != "Const") continue;
      for (const pugi::xml_attribute attribute : node.attributes()) {
        // Every attribute of a Const element is one constant: <Const Shop="Main" Till="3"/> adds
        // "shop=Main" and "till=3".
        fConsts.push_back(LowerCase(attribute.name()) + "=" + attribute.value());
      }
    }
  }

  const pugi::xml_node formats = layout::FirstElement(root, "Formats");
  if (!formats) throw Exception("Formats Node missing");
  for (pugi::xml_node node = formats.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element || std::string_view(node.name()) != "Format") continue;
    auto format = std::make_unique<kDocumentFormat>();
    format->fOwner = this;
    format->fName = ApplyConst(node.attribute("Name").value());
    if (format->fName.empty()) throw Exception("Format Name is mandatory");
    const std::string style = ApplyConst(node.attribute("Style").value());
    // An empty Style attribute takes the default style, which is null when no non-empty
    // DefaultStyle was given.
    if (style.empty()) {
      format->fStyle = fAspect.fDefaultStyle;
    } else {
      format->fStyle = GetStyle(style);
      if (!format->fStyle) throw Exception("Style Name [" + style + " ] not found");
    }
    std::string key = LowerCase(format->fName);
    if (fFormats.Find(key)) throw Exception("Format [" + format->fName + "] is not unique");
    // The reference taken before the move stays valid because the dictionary takes over the same
    // heap object, so the items are parsed straight into the stored format.
    kDocumentFormat& added = *format;
    fFormats.Add(std::move(key), std::move(format));
    ParseItems(node, &added.fItems, added, 0);
  }
}

// Non-element nodes and elements with any name other than the seven handled below are skipped
// without error.
void kDocumentLayoutContent::ParseItems(const pugi::xml_node& aParent,
                                        kDocumentFormatItems* aTarget, kDocumentFormat& aFormat,
                                        int aDepth) const {
  for (pugi::xml_node node = aParent.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = node.name();
    std::unique_ptr<kDocumentFormatItem> item;
    if (name == "Text") {
      item = std::make_unique<kDocumentFormatItemText>();
    } else if (name == "Barcode") {
      item = std::make_unique<kDocumentFormatItemBarcode>();
    } else if (name == "Image") {
      item = std::make_unique<kDocumentFormatItemImage>();
    } else if (name == "NVImage") {
      item = std::make_unique<kDocumentFormatItemNVImage>();
    } else if (name == "Line") {
      item = std::make_unique<kDocumentFormatItemLine>();
    } else if (name == "If") {
      // Nested items are read, copied, printed and freed by recursion: the depth is bounded so
      // that no layout can exhaust the stack.
      if (aDepth >= kMaxIfDepth) {
        throw Exception("If items of Format [" + aFormat.fName + "] are nested deeper than " +
                        std::to_string(kMaxIfDepth) + " levels");
      }
      auto condition = std::make_unique<kDocumentFormatItemIf>();
      condition->Create(aFormat, node);
      kDocumentFormatItemIf& added = *condition;
      aTarget->push_back(std::move(condition));
      // Children go to the true list one level deeper: with the limit of 100, an If that already
      // sits inside 100 Ifs raises.
      ParseItems(node, &added.fItemsTrue, aFormat, aDepth + 1);
      continue;
    } else if (name == "Else") {
      // The false list of the format's last top-level item, which must be an If.
      if (aFormat.fItems.empty() || aFormat.fItems.back()->Kind() != dfik_If) {
        throw Exception("Else without a preceding If in Format [" + aFormat.fName + "]");
      }
      // Else has no children of its own; it redirects the rest of this loop, so in
      // <If/><Else/><Text/> the Text lands in the If's false list.
      aTarget = &static_cast<kDocumentFormatItemIf&>(*aFormat.fItems.back()).fItemsFalse;
      continue;
    } else {
      continue;
    }
    item->Create(aFormat, node);
    aTarget->push_back(std::move(item));
  }
}

// ---------------------------------------------------------------------------------------------

kDocumentLayout::kDocumentLayout() : fContent(EmptyContent()) {}

bool kDocumentLayout::Load(std::string_view aName) {
  // Resetting first means that if parsing raises, the layout holds the empty content rather than
  // the previous one.
  fContent = EmptyContent();
  fDocumentName.clear();
  LayoutCache& cache = LayoutCache::Instance();

  // Resources are tried first, so a resource name hides a file of the same name.
  if (const auto resource = platform::FindResource(aName)) {
    fDocumentName = std::string(aName);
    fDocumentSource = ds_resource;
    // Resources never change: the address of the data names the source.
    std::string key = "R:" + std::to_string(reinterpret_cast<std::uintptr_t>(resource->data()));
    if (auto content = cache.Find(key)) {
      fContent = std::move(content);
      return true;
    }
    auto content = std::make_shared<kDocumentLayoutContent>();
    std::vector<FileStamp> stamps;
    content->Parse(layout::DecodeLayoutText(*resource), fDocumentName, &stamps);
    // Only a fully parsed content is stored; an exception in Parse leaves the cache untouched.
    cache.Store(std::move(key), content, std::move(stamps));
    fContent = std::move(content);
    return true;
  }

  fDocumentSource = ds_filesystem;
  // The key uses the resolved path, so two spellings that resolve to the same path share one
  // entry.
  fDocumentName = layout::ResolveLayoutPath(aName);
  std::string key = "F:" + fDocumentName;
  if (auto content = cache.Find(key)) {
    fContent = std::move(content);
    return true;
  }
  const auto stamp = StampOf(fDocumentName);
  if (!stamp) throw Exception("Document " + fDocumentName + " does not exist");
  auto content = std::make_shared<kDocumentLayoutContent>();
  // The layout file's own stamp goes first and LoadStyles appends the style file's, so the entry
  // expires when either file changes.
  std::vector<FileStamp> stamps{*stamp};
  content->Parse(ReadLayoutFile(fDocumentName), fDocumentName, &stamps);
  cache.Store(std::move(key), content, std::move(stamps));
  fContent = std::move(content);
  return true;
}

// Layouts already loaded keep their shared content; only later Loads parse again.
void kDocumentLayout::ClearCache() {
  LayoutCache::Instance().Clear();
}

}  // namespace zqrp
