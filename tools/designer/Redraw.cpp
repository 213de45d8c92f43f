#include "designer/Redraw.h"

#include <filesystem>
#include <sstream>
#include <system_error>

#include "base/Exception.h"
#include "layout/DocumentLayout.h"
#include "layout/DocumentLayoutSource.h"
#include "platform/AtomicFile.h"
#include "platform/Utf8Path.h"
#include "printer/EscPosDecoder.h"
#include "printer/Paper.h"
#include "validate/Validate.h"

namespace zqrp::designer {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStyleName = "style";  // the style layout's file is style.veltos

// The problems of a report, from aSource.
void AddProblems(const validate::Report& aReport, const char* aSource,
                 std::vector<RedrawProblem>& aProblems) {
  for (const validate::Problem& problem : aReport.problems) {
    aProblems.push_back({aSource, problem.line, problem.column, problem.message});
  }
}

// aLayout with the text of its Aspect/Styles element replaced by aStyles, the rest byte for byte
// (so that the reader's lines and columns are those of the page). Unchanged when the element is
// missing, empty or the text is not well-formed: the reader tells what is wrong.
std::string WithStyles(const std::string& aLayout, const std::string& aStyles) {
  pugi::xml_document document;
  if (!document.load_buffer(aLayout.data(), aLayout.size(), pugi::parse_default,
                            pugi::encoding_utf8)) {
    return aLayout;
  }
  const pugi::xml_node styles = document.document_element().child("Aspect").child("Styles");
  const pugi::xml_node text = styles.first_child();
  if (!text || text.type() != pugi::node_pcdata || text.next_sibling()) return aLayout;
  const std::ptrdiff_t start = text.offset_debug();
  if (start < 0 || static_cast<std::size_t>(start) >= aLayout.size()) return aLayout;
  const auto end = aLayout.find('<', static_cast<std::size_t>(start));
  if (end == std::string::npos) return aLayout;
  std::string layout = aLayout;
  layout.replace(static_cast<std::size_t>(start), end - static_cast<std::size_t>(start), aStyles);
  return layout;
}

// The request to print: its document's Layout set to aLayout, its CP parameter to aCodePage.
std::string RequestToPrint(const std::string& aRequest, const std::string& aLayout,
                           const std::string& aCodePage) {
  pugi::xml_document document;
  document.load_buffer(aRequest.data(), aRequest.size(),
                       pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
  pugi::xml_node root = document.document_element();
  for (const char* name : {"Receipt", "NFReceipt", "ZReport"}) {
    pugi::xml_node element = std::string_view(root.name()) == name ? root : root.child(name);
    if (!element) continue;
    pugi::xml_node layout = element.child("Layout");
    if (!layout) layout = element.prepend_child("Layout");
    layout.text().set(aLayout.c_str());
  }
  if (!aCodePage.empty()) {
    pugi::xml_node parameters = root.child("Parameters");
    if (!parameters) parameters = root.append_child("Parameters");
    pugi::xml_node cp = parameters.child("CP");
    if (!cp) cp = parameters.append_child("CP");
    cp.text().set(aCodePage.c_str());
  }
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  return text.str();
}

// The problems of a layout text whose document element must be aRoot.
validate::Report Checked(const std::string& aText, const std::string& aPath, const char* aRoot) {
  pugi::xml_document document;
  if (document.load_buffer(aText.data(), aText.size(), pugi::parse_default, pugi::encoding_utf8) &&
      std::string_view(document.document_element().name()) != aRoot) {
    validate::Report report;
    report.problems.push_back(
        {0, 0,
         std::string("the document element must be ") + aRoot + ", not " +
             (document.document_element() ? document.document_element().name() : "none")});
    return report;
  }
  return validate::ValidateText(aText, aPath);
}

}  // namespace

Redrawer::Redrawer(std::string aFolder)
    : fFolder(std::move(aFolder)),
      fRenderer(platform::PathText(platform::Utf8Path(fFolder) / "totals")) {}

RedrawResult Redrawer::Redraw(const RedrawInput& aInput) {
  RedrawResult result;
  const fs::path folder = platform::Utf8Path(fFolder);
  const std::string layoutPath = platform::PathText(folder / "layout.xml");
  const std::string stylePath = platform::PathText(folder / kStyleName) + ".veltos";
  // The style layout first: the document layout reads it.
  AddProblems(Checked(aInput.style, stylePath, "StyleLayout"), "style", result.problems);
  const std::string layout = WithStyles(aInput.layout, platform::PathText(folder / kStyleName));
  if (result.problems.empty()) {
    platform::WriteFileAtomically(platform::Utf8Path(stylePath), aInput.style);
    platform::WriteFileAtomically(platform::Utf8Path(layoutPath), layout);
    AddProblems(Checked(layout, layoutPath, "DocumentLayout"), "layout", result.problems);
  }
  AddProblems(validate::ValidateText(aInput.request, "", aInput.exportName), "request",
              result.problems);
  if (!result.problems.empty()) return result;

  // Each redraw reads the files again, and no text drawn before stays in memory.
  kDocumentLayout::ClearCache();
  const std::string request = RequestToPrint(aInput.request, layoutPath, aInput.codePage);
  std::error_code ignored;
  fs::remove_all(folder / "totals", ignored);
  try {
    render::RenderOptions options;
    options.exportName = aInput.exportName;
    options.lineLength = aInput.lineLength;
    options.protocol = "image";
    const render::RenderedDocument page = fRenderer.Render(options, request);
    result.pagePng = page.bytes;
    result.lineLength = page.lineLength;
    fs::remove_all(folder / "totals", ignored);
    options.protocol = "escpos";
    const render::RenderedDocument job = fRenderer.Render(options, request);
    const std::vector<printer::PaperItem> paper = printer::DecodeEscPos(job.bytes);
    result.escPosText = printer::PaperText(paper);
    const std::vector<std::uint8_t> png = printer::PaperPreview(paper).ToPng(true);
    result.escPosPng.assign(png.begin(), png.end());
  } catch (const std::exception& error) {
    result.problems.push_back({"request", 0, 0, error.what()});
    result.pagePng.clear();
  }
  kDocumentLayout::ClearCache();
  return result;
}

}  // namespace zqrp::designer
