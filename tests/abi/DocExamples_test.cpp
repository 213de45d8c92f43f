// The examples of the reference in docs/ are run: each Markdown file's requests (fenced blocks
// "xml request EXPORT") go, in their order, through one `zqrp call` process with a home folder
// of its own and a printer on a loopback port (the examples' port 9100 is replaced by it), and
// each answer shown (a block "xml result EXPORT" after its request) must be what the library
// answers. Log file paths and the date-times the library takes from the clock are left out of
// the comparison. An example that stops working fails here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Library.h"
#include "RecordingPrinter.h"
#include "SchemaCheck.h"
#include "ShellCommand.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;

// A fenced block of a Markdown text: the words of its info string ("xml", "request",
// "PRINTFR"), its text, the line of its opening fence, and whether a fence closed it.
struct Fenced {
  std::vector<std::string> info;
  std::string text;
  int line = 0;
  bool closed = false;
};

std::vector<Fenced> FencedBlocks(const std::string& aMarkdown) {
  std::vector<Fenced> blocks;
  std::istringstream in(aMarkdown);
  std::string line;
  int number = 0;
  bool inside = false;
  while (std::getline(in, line)) {
    ++number;
    if (inside) {
      if (line.starts_with("```")) {
        blocks.back().closed = true;
        inside = false;
      } else {
        blocks.back().text += line + "\n";
      }
    } else if (line.starts_with("```")) {
      Fenced& block = blocks.emplace_back();
      std::istringstream words(line.substr(3));
      for (std::string word; words >> word;) block.info.push_back(word);
      block.line = number;
      inside = true;
    }
  }
  return blocks;
}

// The text of every closed block whose info string is exactly aLanguage ("xml", "c").
std::vector<std::string> PlainBlocks(const std::string& aMarkdown, const std::string& aLanguage) {
  std::vector<std::string> texts;
  for (const Fenced& block : FencedBlocks(aMarkdown)) {
    EXPECT_TRUE(block.closed) << "the block at line " << block.line << " has no closing fence";
    if (block.closed && block.info == std::vector<std::string>{aLanguage}) {
      texts.push_back(block.text);
    }
  }
  return texts;
}

struct Block {
  std::string kind;  // "request" or "result"
  std::string exportName;
  std::string text;
  int line = 0;  // of the opening fence
};

// The fenced blocks "```xml request EXPORT" and "```xml result EXPORT" of a Markdown text.
std::vector<Block> ExampleBlocks(const std::string& aMarkdown) {
  std::vector<Block> blocks;
  for (const Fenced& block : FencedBlocks(aMarkdown)) {
    const auto& info = block.info;
    if (info.size() >= 3 && info[0] == "xml" && (info[1] == "request" || info[1] == "result")) {
      blocks.push_back(Block{info[1], info[2], block.text, block.line});
    }
  }
  return blocks;
}

// A result as compared: lines without CR, the log file's path and the clock's date-times left out.
std::string Comparable(std::string aResult) {
  aResult = std::regex_replace(aResult, std::regex("\r"), "");
  aResult = std::regex_replace(aResult, std::regex("<LogFileName>[^<]*</LogFileName>"),
                               "<LogFileName>(log file)</LogFileName>");
  aResult = std::regex_replace(aResult,
                               std::regex("(<(NFReceiptDateTime|DateTime|XReportDateTime|"
                                          "ZReportDateTime|PaymentDateTime)>)[0-9T:-]{19}<"),
                               "$1(now)<");
  while (!aResult.empty() && aResult.back() == '\n') aResult.pop_back();
  return aResult;
}

// The answers of a `zqrp call` run: "== EXPORT: status N" starts each, then its result text and,
// on failure, a line "-- error: text".
struct Answer {
  int status = 0;
  std::string text;
};

std::vector<Answer> Answers(const std::string& aOutput) {
  std::vector<Answer> answers;
  std::istringstream in(aOutput);
  std::string line;
  bool inError = false;  // the error text, which may take several lines, ends an answer
  while (std::getline(in, line)) {
    if (line.starts_with("== ")) {
      const auto status = line.rfind("status ");
      answers.push_back(
          {status == std::string::npos ? 0 : std::atoi(line.c_str() + status + 7), ""});
      inError = false;
    } else if (line.starts_with("-- error: ")) {
      inError = true;
    } else if (!answers.empty() && !inError) {
      answers.back().text += line + "\n";
    }
  }
  return answers;
}

class DocExamples : public ::testing::TestWithParam<std::string> {};

TEST_P(DocExamples, RunAsShown) {
  const fs::path document = fs::path(ZQRP_SOURCE_DIR) / "docs" / GetParam();
  const std::vector<Block> blocks = ExampleBlocks(ReadFileBytes(document));
  const fs::path folder =
      fs::temp_directory_path() / ("doc_examples_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  zqrp::test::RecordingPrinter printer;
  std::string command = "cd " + zqrp::test::Quoted(folder.string()) +
                        " && ZQRP_HOME=" + zqrp::test::Quoted((folder / "home").string()) + " " +
                        zqrp::test::Quoted(ZQRP_ZQRP_PATH) + " call";
  // Each request, and the result shown after it (when one is).
  std::vector<const Block*> requests;
  std::vector<const Block*> shown;
  for (const Block& block : blocks) {
    if (block.kind == "request") {
      std::string text = block.text;
      for (auto at = text.find("<Port>9100</Port>"); at != std::string::npos;
           at = text.find("<Port>9100</Port>")) {
        text.replace(at, 17, "<Port>" + std::to_string(printer.Port()) + "</Port>");
      }
      const std::string file = "request" + std::to_string(requests.size()) + ".xml";
      std::ofstream(folder / file, std::ios::binary) << text;
      command += " " + block.exportName + " " + file;
      requests.push_back(&block);
      shown.push_back(nullptr);
    } else {
      ASSERT_FALSE(requests.empty())
          << GetParam() << ":" << block.line << ": a result before any request";
      ASSERT_EQ(block.exportName, requests.back()->exportName)
          << GetParam() << ":" << block.line << ": the result of another export";
      shown.back() = &block;
    }
  }
  ASSERT_FALSE(requests.empty()) << GetParam() << " shows no request";
  const zqrp::test::CommandResult run = zqrp::test::RunCommand(command + " 2>&1");
  const std::vector<Answer> answers = Answers(run.output);
  ASSERT_EQ(answers.size(), requests.size()) << run.output;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    // Every answer, and every request the library took, also meet their schemas.
    const std::string& name = requests[i]->exportName;
    std::string text = answers[i].text;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    EXPECT_EQ(ResultSchemaErrors(name, text), "")
        << GetParam() << ":" << requests[i]->line << ": the answer to " << name;
    if (answers[i].status == 0) {
      EXPECT_EQ(RequestSchemaErrors(name, requests[i]->text), "")
          << GetParam() << ":" << requests[i]->line << ": " << name;
    }
    if (!shown[i]) continue;
    EXPECT_EQ(Comparable(answers[i].text), Comparable(shown[i]->text))
        << GetParam() << ":" << shown[i]->line << ": the answer to " << requests[i]->exportName
        << " (request at line " << requests[i]->line << ")";
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Reference, DocExamples,
                         ::testing::Values("README.md", "calls.md", "receipts.md", "printers.md"),
                         [](const auto& aInfo) {
                           std::string name = aInfo.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// The layouts page shows the built-in layouts in full: as the library carries them.
TEST(DocLayouts, TheBuiltInLayoutsAreShownAsTheyAre) {
  const std::string page = ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "docs" / "layouts.md");
  for (const char* name : {"DocumentLayout.xml", "StyleLayout.xml"}) {
    std::string layout = ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "resources" / name);
    if (layout.starts_with("\xEF\xBB\xBF")) layout.erase(0, 3);  // the page has no mark
    layout = std::regex_replace(layout, std::regex("\r"), "");
    while (!layout.empty() && layout.back() == '\n') layout.pop_back();
    EXPECT_NE(page.find("```xml\n" + layout + "\n```"), std::string::npos) << name;
  }
}

// The built-in layouts, and every whole layout the layouts page shows (its worked example), meet
// the layout schemas.
TEST(DocLayouts, TheLayoutsMeetTheirSchemas) {
  for (const char* name : {"DocumentLayout", "StyleLayout"}) {
    EXPECT_EQ(LayoutSchemaErrors(name, ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "resources" /
                                                     (std::string(name) + ".xml"))),
              "")
        << name;
  }
  const std::string page = ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "docs" / "layouts.md");
  int layouts = 0;
  for (const std::string& block : PlainBlocks(page, "xml")) {
    for (const char* root : {"DocumentLayout", "StyleLayout"}) {
      const std::string open = std::string("<") + root + ">";
      if (block.find(open) == std::string::npos || block.find(open) > 60) continue;
      ++layouts;
      EXPECT_EQ(LayoutSchemaErrors(root, block), "") << block;
    }
  }
  EXPECT_GE(layouts, 3);  // the two built-in layouts and the worked example
}

// The minimal plug-ins of the plug-ins page (its C blocks that are whole files: those with an
// #include) compile against the public headers.
TEST(DocPlugins, TheExamplePlugInsCompile) {
  const std::string page = ReadFileBytes(fs::path(ZQRP_SOURCE_DIR) / "docs" / "plugins.md");
  const fs::path folder = fs::temp_directory_path() / ("doc_plugins_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  int compiled = 0;
  for (const std::string& code : PlainBlocks(page, "c")) {
    if (code.find("#include") == std::string::npos) continue;  // a declaration shown alone
    const fs::path file = folder / ("plugin" + std::to_string(++compiled) + ".c");
    std::ofstream(file) << code;
    const zqrp::test::CommandResult run =
        zqrp::test::RunCommand("cc -std=c11 -Wall -Werror -fsyntax-only -I " +
                               zqrp::test::Quoted(std::string(ZQRP_SOURCE_DIR) + "/include") + " " +
                               zqrp::test::Quoted(file.string()) + " 2>&1");
    EXPECT_EQ(run.status, 0) << "plug-in " << compiled << ":\n" << code << run.output;
  }
  EXPECT_GE(compiled, 4);  // the RT server, the processor, the external library, the OPOS control
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace zqrp_abi
