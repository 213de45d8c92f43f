#include "designer/DesignerFiles.h"

#include <filesystem>
#include <system_error>

#include "base/Exception.h"
#include "layout/DocumentLayoutSource.h"
#include "platform/AtomicFile.h"
#include "platform/EmbeddedResources.h"
#include "platform/Utf8Path.h"

namespace zqrp::designer {

namespace fs = std::filesystem;

namespace {

std::string BuiltIn(const char* aName) {
  const auto resource = platform::FindResource(aName);
  if (!resource) throw Exception(std::string("The built-in ") + aName + " is missing");
  return layout::DecodeLayoutText(*resource);
}

std::string AbsolutePath(const std::string& aPath) {
  return platform::PathText(fs::absolute(platform::Utf8Path(aPath)).lexically_normal());
}

// The file at aPath (absolute), else aBuiltIn's text to be saved there.
EditedFile FileOrBuiltIn(const std::string& aPath, const char* aBuiltIn) {
  EditedFile file;
  file.path = aPath;
  file.name = platform::PathText(platform::Utf8Path(aPath).filename());
  std::error_code error;
  file.text = fs::exists(platform::Utf8Path(aPath), error)
                  ? layout::DecodeLayoutText(platform::ReadWholeFile(platform::Utf8Path(aPath)))
                  : BuiltIn(aBuiltIn);
  return file;
}

EditedFile BuiltInFile(const char* aName) {
  return EditedFile{aName, {}, BuiltIn(aName)};
}

// The style file aLayout names, as the library finds it; empty for a built-in one.
std::string StylePathOf(const EditedFile& aLayout) {
  std::string name;
  try {
    const auto document = layout::ParseLayoutXml(aLayout.text);
    const pugi::xml_node aspect = layout::FirstElement(document->document_element(), "Aspect");
    name = layout::ElementText(layout::FirstElement(aspect, "Styles"));
  } catch (const Exception&) {
    return {};  // the page shows what is wrong with the layout
  }
  if (name.empty() || platform::FindResource(name)) return {};
  name = layout::NormalizeLayoutPath(name);
  if (layout::IsAbsoluteLayoutPath(name)) return name + ".veltos";
  return platform::PathText(platform::Utf8Path(aLayout.path).parent_path() /
                            platform::Utf8Path(name)) +
         ".veltos";
}

}  // namespace

DesignerFiles LoadDesignerFiles(const std::string& aLayout, const std::string& aStyle,
                                const std::string& aRequest) {
  DesignerFiles files;
  files.layout = aLayout.empty() ? BuiltInFile("DocumentLayout.xml")
                                 : FileOrBuiltIn(AbsolutePath(aLayout), "DocumentLayout.xml");
  std::string style = aStyle.empty() ? std::string() : AbsolutePath(aStyle);
  if (style.empty() && !files.layout.path.empty()) style = StylePathOf(files.layout);
  files.style =
      style.empty() ? BuiltInFile("StyleLayout.xml") : FileOrBuiltIn(style, "StyleLayout.xml");
  if (!aRequest.empty()) {
    const fs::path path = platform::Utf8Path(aRequest);
    files.request = EditedFile{platform::PathText(path.filename()), AbsolutePath(aRequest),
                               layout::DecodeLayoutText(platform::ReadWholeFile(path))};
  }
  return files;
}

void SaveWithBackup(const std::string& aPath, std::string_view aText) {
  const fs::path path = platform::Utf8Path(aPath);
  std::error_code error;
  if (fs::exists(path, error)) {
    platform::WriteFileAtomically(platform::Utf8Path(aPath + ".bak"),
                                  platform::ReadWholeFile(path));
  }
  platform::WriteFileAtomically(path, aText);
}

}  // namespace zqrp::designer
