// zqrp designer's web service: who it answers, what it draws, what it saves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's count of the bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <atomic>
#include <mutex>
#include <thread>

#include "LoopbackHttpClient.h"
#include "PngPicture.h"
#include "TestSupport.h"
#include "base/Base64.h"
#include "base/TextFunctions.h"
#include "counters/CounterFiles.h"
#include "designer/Designer.h"
#include "designer/DesignerFiles.h"
#include "designer/DesignerService.h"
#include "designer/WebText.h"
#include "platform/EmbeddedResources.h"

namespace zqrp::designer {
namespace {

namespace fs = std::filesystem;

// The service is built with this port and every default Host names it, so the 8124 case differs
// from it by one.
constexpr std::uint16_t kPort = 8123;
// Thirty-two characters, the length the HTTP test expects of the token the designer prints; the
// refusal cases change its last character or drop it.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

// A small layout: a bold centred title and the lines of a non-fiscal receipt.
constexpr const char* kLayout = R"(<DocumentLayout>
  <Aspect>
    <Styles>Shop</Styles>
    <DefaultStyle>Plain</DefaultStyle>
    <FontMaps />
  </Aspect>
  <Formats>
    <Format Name="NFReceiptH" Style="Title">
      <Text>BAR ROMA</Text>
    </Format>
    <Format Name="NFLine">
      <Text>{{Value}}</Text>
    </Format>
  </Formats>
</DocumentLayout>
)";

// Written beside the layout as Shop.veltos, the name the layout's Styles element gives, so the
// designer finds it unasked; Title must be centred for the drawn title to start after twelve
// spaces in 32 columns.
constexpr const char* kStyle = R"(<StyleLayout>
  <Styles>
    <Style><Name>Plain</Name><Align>left</Align>
      <Font><Name>A</Name><Height>1</Height><Width>1</Width><Color>black</Color></Font></Style>
    <Style><Name>Title</Name><Align>center</Align>
      <Font><Name>A</Name><Height>1</Height><Width>1</Width><Attributes>bold</Attributes>
        <Color>black</Color></Font>
    </Style>
  </Styles>
</StyleLayout>
)";

// One non-fiscal receipt of one line: it suits PRINTNFR, and the PRINTFR case expects it to be
// refused.
constexpr const char* kRequest = R"(<ReceiptPrinterManager>
  <Handle>1</Handle>
  <NFReceipt>
    <Lines><Text><Value>Caffe 1,20</Value><Alignment>left</Alignment></Text></Lines>
  </NFReceipt>
</ReceiptPrinterManager>
)";

// Without explicit headers the request carries a Host of the service's own address and port;
// passing an empty list sends no Host at all, which the service refuses.
printer::HttpRequest Request(std::string aMethod, std::string aTarget, std::string aBody = {},
                             std::vector<std::pair<std::string, std::string>> aHeaders = {
                                 {"Host", "127.0.0.1:8123"}}) {
  printer::HttpRequest request;
  request.method = std::move(aMethod);
  request.target = std::move(aTarget);
  request.version = "HTTP/1.1";
  request.headers = std::move(aHeaders);
  request.body = std::move(aBody);
  return request;
}

// Joins the fields in the given order as name=value pairs separated by '&', escaping each value
// but not the names; an empty list gives an empty body.
std::string Form(const std::vector<std::pair<std::string, std::string>>& aFields) {
  std::string form;
  for (const auto& [name, value] : aFields) {
    if (!form.empty()) form += '&';
    form += name + '=' + test::FormEscaped(value);
  }
  return form;
}

// The fields /api/render reads; the empty code page is the id the state lists as UTF-8 text, and
// 32 is the line length the expected texts below are laid out in.
std::string RenderForm(const std::string& aLayout, const std::string& aStyle,
                       const std::string& aRequest, const std::string& aExport = "PRINTNFR") {
  return Form({{"layout", aLayout},
               {"style", aStyle},
               {"request", aRequest},
               {"export", aExport},
               {"lineLength", "32"},
               {"codePage", ""}});
}

// The text of a JSON string field "aName":"..." of an answer, unescaped (enough for the
// escapes JsonString writes).
std::string JsonField(const std::string& aJson, const std::string& aName) {
  // The first match wins, wherever it sits in the nesting of the answer; a missing key gives an
  // empty string.
  const std::string key = "\"" + aName + "\":\"";
  auto at = aJson.find(key);
  if (at == std::string::npos) return {};
  std::string text;
  // Stops at the first unescaped quote, or at the end of the answer if the string is never closed.
  for (at += key.size(); at < aJson.size() && aJson[at] != '"'; ++at) {
    if (aJson[at] != '\\') {
      text += aJson[at];
      continue;
    }
    const char c = aJson[++at];
    text += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
  }
  return text;
}

// Each test gets its own temporary folder holding bar.xml, Shop.veltos and an empty work folder
// the service writes into.
class DesignerServiceTest : public ::testing::Test {
 protected:
  DesignerServiceTest() : fFolder("designer_") {
    fs::create_directories(fFolder.Path() / "work");
    fLayoutPath = (fFolder.Path() / "bar.xml").string();
    fStylePath = (fFolder.Path() / "Shop.veltos").string();
    test::WriteFile(fLayoutPath, kLayout);
    test::WriteFile(fStylePath, kStyle);
  }

  // Built on first use rather than in the constructor, so a test can change the files before the
  // service reads them, or call this early to have the service made while the work folder still
  // exists.
  DesignerService& Service() {
    if (!fService) {
      fService = std::make_unique<DesignerService>(LoadDesignerFiles(fLayoutPath, "", ""), kPort,
                                                   kToken, (fFolder.Path() / "work").string());
    }
    return *fService;
  }

  // Puts the token in the query, which together with the default Host is all a request needs to be
  // answered.
  printer::HttpAnswer Post(const std::string& aPath, const std::string& aBody) {
    return Service().Answer(Request("POST", aPath + "?token=" + kToken, aBody));
  }

  test::TemporaryFolder fFolder;
  std::string fLayoutPath;
  std::string fStylePath;
  std::unique_ptr<DesignerService> fService;
};

TEST(DesignerWebText, JsonStringsAndForms) {
  EXPECT_EQ(JsonString("a\"b\\c\nd\re\tf\x01g\x1f€"),
            "\"a\\\"b\\\\c\\nd\\re\\tf\\u0001g\\u001f€\"");
  EXPECT_EQ(JsonString(""), "\"\"");
  // ParseForm turns + into a space and decodes escapes of either case; of a repeated name the
  // first value stays, a name without '=' gets an empty value, an empty pair is skipped and a
  // malformed or cut escape is kept as written.
  const auto fields = ParseForm("a=1+2&b=%3C%2fx%3E&a=again&c&d=%zz&&e=%4");
  const std::map<std::string, std::string> expected = {
      {"a", "1 2"}, {"b", "</x>"}, {"c", ""}, {"d", "%zz"}, {"e", "%4"}};
  EXPECT_EQ(fields, expected);
}

// Only a request to its own address, from its own page or no page, with its token is answered.
TEST_F(DesignerServiceTest, RefusesRequestsThatAreNotItsPages) {
  // A request and the answer expected to it; the body is compared only for refusals.
  struct Case {
    const char* name;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
    std::string body;
  };
  // A target with the right token, so the cases that use it pass or fail on their headers alone.
  const std::string state = std::string("/api/state?token=") + kToken;
  const Case cases[] = {
      {"no token",
       "/api/state",
       {{"Host", "127.0.0.1:8123"}},
       403,
       "Forbidden: the token is missing or wrong\n"},
      {"a wrong token",
       "/api/state?token=0123456789abcdef0123456789abcdee",
       {{"Host", "127.0.0.1:8123"}},
       403,
       "Forbidden: the token is missing or wrong\n"},
      {"a token one character short",
       "/api/state?token=0123456789abcdef0123456789abcde",
       {{"Host", "127.0.0.1:8123"}},
       403,
       "Forbidden: the token is missing or wrong\n"},
      {"another host",
       state,
       {{"Host", "attacker.example:8123"}},
       403,
       "Forbidden: the Host is not this designer's address\n"},
      {"another port",
       state,
       {{"Host", "127.0.0.1:8124"}},
       403,
       "Forbidden: the Host is not this designer's address\n"},
      {"no host", state, {}, 403, "Forbidden: the Host is not this designer's address\n"},
      {"another site's page",
       state,
       {{"Host", "127.0.0.1:8123"}, {"Origin", "http://attacker.example"}},
       403,
       "Forbidden: the request comes from another site\n"},
      {"an https origin",
       state,
       {{"Host", "127.0.0.1:8123"}, {"Origin", "https://127.0.0.1:8123"}},
       403,
       "Forbidden: the request comes from another site\n"},
      {"the page itself",
       state,
       {{"Host", "127.0.0.1:8123"}, {"Origin", "http://127.0.0.1:8123"}},
       200,
       ""},
      {"localhost",
       state,
       {{"Host", "LOCALHOST:8123"}, {"Origin", "http://localhost:8123"}},
       200,
       ""},
      {"the token in a header",
       "/api/state",
       {{"Host", "127.0.0.1:8123"}, {"X-Designer-Token", kToken}},
       200,
       ""},
      {"an unknown path",
       std::string("/etc/passwd?token=") + kToken,
       {{"Host", "127.0.0.1:8123"}},
       404,
       "Not Found\n"},
  };
  // The unknown-path case carries the right token and Host, so its 404 only comes once the checks
  // that answer 403 have passed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const printer::HttpAnswer answer = Service().Answer(Request("GET", c.target, {}, c.headers));
    EXPECT_EQ(answer.status, c.status);
    if (c.status != 200) {
      EXPECT_EQ(answer.body, c.body);
    }
  }
  // A refused request changes nothing.
  const printer::HttpAnswer save = Service().Answer(
      Request("POST", "/api/save", Form({{"file", fLayoutPath}, {"text", "<DocumentLayout/>"}})));
  // Sent without a token; beyond the 403, the layout must keep its text and no backup may appear.
  EXPECT_EQ(save.status, 403);
  EXPECT_EQ(test::ReadFile(fLayoutPath), kLayout);
  EXPECT_FALSE(fs::exists(fLayoutPath + ".bak"));
}

// The page and its assets are the files of the page's folder, the page with its token.
TEST_F(DesignerServiceTest, ServesThePageWithItsToken) {
  // The expected bodies are read from the source tree, so the test follows any edit of the page's
  // files.
  const std::string folder = std::string(ZQRP_SOURCE_DIR) + "/tools/designer/page/";
  const struct {
    const char* path;
    std::string body;
    const char* type;
  } files[] = {
      {"/", ReplaceAll(test::ReadFile(folder + "index.html"), "{{TOKEN}}", kToken),
       "text/html; charset=utf-8"},
      {"/designer.js", test::ReadFile(folder + "designer.js"), "text/javascript; charset=utf-8"},
      {"/designer.css", test::ReadFile(folder + "designer.css"), "text/css; charset=utf-8"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.path);
    const printer::HttpAnswer answer =
        Service().Answer(Request("GET", std::string(file.path) + "?token=" + kToken));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body, file.body);
    EXPECT_EQ(answer.contentType, file.type);
  }
  // The page refers to its script with the token, so the request for the script passes the token
  // check as well.
  EXPECT_NE(files[0].body.find(std::string("designer.js?token=") + kToken), std::string::npos);
  // The page answers only GET; another method on a known path gives 405 rather than 404.
  EXPECT_EQ(Service().Answer(Request("POST", std::string("/?token=") + kToken)).status, 405);
}

// The state names the files being edited: the layout and the style file it names beside it.
TEST_F(DesignerServiceTest, StateShowsTheFilesAndTheSamples) {
  const printer::HttpAnswer answer =
      Service().Answer(Request("GET", std::string("/api/state?token=") + kToken));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.contentType, "application/json");
  const std::string expectedStart =
      "{\"layout\":{\"name\":\"bar.xml\",\"path\":" + JsonString(fLayoutPath) +
      ",\"text\":" + JsonString(kLayout) +
      ",\"savable\":true},\"style\":{\"name\":\"Shop.veltos\","
      "\"path\":" +
      JsonString(fStylePath) + ",\"text\":" + JsonString(kStyle) +
      ",\"savable\":true},\"request\":null,\"samples\":[";
  // Compared exactly, which also fixes the order of the fields and that no request file was named,
  // hence request is null.
  EXPECT_EQ(answer.body.substr(0, expectedStart.size()), expectedStart);
  // The samples' contents are not fixed here, only that each of the five ids appears.
  for (const char* id : {"sales", "refund", "nonfiscal", "xreport", "zreport"}) {
    EXPECT_NE(answer.body.find("{\"id\":\"" + std::string(id) + "\""), std::string::npos) << id;
  }
  const std::string expectedEnd =
      "],\"lineLengths\":[32,42,46,48],\"lineLength\":48,\"codePages\":[{\"id\":\"\",\"label\":"
      "\"UTF-8 text\"},{\"id\":\"gr\",\"label\":\"Greek written in a Western code page (CP "
      "gr)\"}]}";
  // Without this guard a short body would make the substr below throw, since its start would wrap
  // around to a huge value.
  ASSERT_GE(answer.body.size(), expectedEnd.size());
  EXPECT_EQ(answer.body.substr(answer.body.size() - expectedEnd.size()), expectedEnd);
}

TEST_F(DesignerServiceTest, RedrawsTheReceiptThroughTheEditedTexts) {
  const printer::HttpAnswer first = Post("/api/render", RenderForm(kLayout, kStyle, kRequest));
  ASSERT_EQ(first.status, 200);
  // The first 41 characters are exactly the ok flag, an empty problem list and the line length
  // that was sent.
  EXPECT_EQ(first.body.substr(0, 41), "{\"ok\":true,\"problems\":[],\"lineLength\":32,");
  const std::string expectedText =
      "\n"
      "[B      ]             BAR ROMA\n"
      "          Caffe 1,20\n"
      "          ----- cut -----\n";
  // The title is centred in 32 columns: 32 minus its 8 characters leaves 24, so 12 spaces follow
  // the ten-column mark, which here reads bold.
  EXPECT_EQ(JsonField(first.body, "text"), expectedText);
  // The page is a PNG in Base64; an answer whose page is not valid Base64 fails here rather than
  // inside the picture reader.
  const auto page = Base64Decode(JsonField(first.body, "page"));
  ASSERT_TRUE(page);
  const platform::MonoBitmap picture = test::ReadPngPicture(
      std::string_view(reinterpret_cast<const char*>(page->data()), page->size()));
  EXPECT_EQ(picture.Width(), 944);

  // The edit is drawn, and nothing of the files on disk is read or written.
  std::string layout = ReplaceAll(kLayout, "BAR ROMA", "CAFFE TORINO");
  // Right alignment puts the 12 characters of CAFFE TORINO after 20 spaces, filling the 32 columns
  // exactly.
  std::string style = ReplaceAll(kStyle, "<Align>center</Align>", "<Align>right</Align>");
  const printer::HttpAnswer second = Post("/api/render", RenderForm(layout, style, kRequest));
  EXPECT_EQ(JsonField(second.body, "text"),
            "\n"
            "[B      ]                     CAFFE TORINO\n"
            "          Caffe 1,20\n"
            "          ----- cut -----\n");
  // The picture must change with the texts, so it is drawn from them on each request.
  EXPECT_NE(JsonField(second.body, "page"), JsonField(first.body, "page"));
  // The posted texts are drawn; the files keep what the fixture wrote.
  EXPECT_EQ(test::ReadFile(fLayoutPath), kLayout);
  EXPECT_EQ(test::ReadFile(fStylePath), kStyle);
}

// Each problem is told with its text and place; the reader's message is the one validate gives.
TEST_F(DesignerServiceTest, ProblemsAreShownAtTheirLines) {
  // Each case breaks one of the three texts, or asks for an export the request cannot give, and
  // names the single problem expected.
  struct Case {
    const char* name;
    std::string layout, style, request, exportName;
    std::string problems;
  };
  const Case cases[] = {
      {"a layout tag left open", ReplaceAll(kLayout, "</Format>\n    <Format", "\n    <Format"),
       kStyle, kRequest, "PRINTNFR",
       R"([{"source":"layout","line":14,"column":5,"message":"XML parse error: Start-end tags mismatch"}])"},
      {"a style that is not there", ReplaceAll(kLayout, "Style=\"Title\"", "Style=\"Titel\""),
       kStyle, kRequest, "PRINTNFR",
       R"([{"source":"layout","line":8,"column":5,"message":"Style Name [Titel ] not found"}])"},
      {"a broken style layout", kLayout, ReplaceAll(kStyle, "</Name><Align>left", "<Align>left"),
       kRequest, "PRINTNFR",
       R"([{"source":"style","line":4,"column":90,"message":"XML parse error: Start-end tags mismatch"}])"},
      {"a style layout of another kind", kLayout, kLayout, kRequest, "PRINTNFR",
       R"([{"source":"style","line":0,"column":0,"message":"the document element must be StyleLayout, not DocumentLayout"}])"},
      {"a request left open", kLayout, kStyle, ReplaceAll(kRequest, "</NFReceipt>", ""), "PRINTNFR",
       R"([{"source":"request","line":6,"column":3,"message":"XML parse error: Start-end tags mismatch"}])"},
      {"a receipt drawn from a non-fiscal request", kLayout, kStyle, kRequest, "PRINTFR",
       R"([{"source":"request","line":1,"column":1,"message":"Receipt node not found"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const printer::HttpAnswer answer =
        Post("/api/render", RenderForm(c.layout, c.style, c.request, c.exportName));
    // A problem in the texts is still a 200 with ok false; an error status is kept for a request
    // that cannot be served at all, as the OPENDR case below shows.
    EXPECT_EQ(answer.status, 200);
    // The whole body is compared: source, line and column are those the reader reports, and a
    // document of the wrong kind has line and column 0.
    EXPECT_EQ(answer.body, "{\"ok\":false,\"problems\":" + c.problems + "}");
  }
  const printer::HttpAnswer wrongExport =
      Post("/api/render", RenderForm(kLayout, kStyle, kRequest, "OPENDR"));
  // An export outside the four that are drawn gets a 400 with a plain text, not a JSON list of
  // problems.
  EXPECT_EQ(wrongExport.status, 400);
  EXPECT_EQ(wrongExport.body, "Only PRINTFR, PRINTNFR, PRINTXR and PRINTZR are drawn\n");
}

// A redraw whose working folder is gone answers the reason; the next one, with the folder
// back, draws again.
TEST_F(DesignerServiceTest, ARedrawThatCannotWriteSaysWhy) {
  // Makes the service while the work folder still exists, so only the redraw meets its absence.
  Service();
  fs::remove_all(fFolder.Path() / "work");
  const printer::HttpAnswer failed = Post("/api/render", RenderForm(kLayout, kStyle, kRequest));
  EXPECT_EQ(failed.status, 500);
  // rfind from position 0 only checks that the body starts with this text.
  EXPECT_EQ(failed.body.rfind("Unable to write [", 0), 0u) << failed.body;
  fs::create_directories(fFolder.Path() / "work");
  const printer::HttpAnswer drawn = Post("/api/render", RenderForm(kLayout, kStyle, kRequest));
  // Recreating the folder is enough: the failed redraw leaves nothing behind that stops the next
  // one.
  EXPECT_EQ(drawn.body.substr(0, 25), "{\"ok\":true,\"problems\":[],");
}

// Reports are drawn from a totals store of the designer's own: no till's day is read or closed.
TEST_F(DesignerServiceTest, ReportsTouchNoTillsTotals) {
  // The tills' totals store; its files and their sizes are listed before and after.
  const fs::path counters = counters::DefaultFolder();
  const auto listing = [&counters] {
    std::vector<std::string> names;
    // With an error code, a missing folder gives an empty list instead of an exception, so the
    // test also runs where no till has ever written totals.
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(counters, error)) {
      names.push_back(entry.path().string() + " " +
                      std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
    }
    return names;
  };
  const auto before = listing();
  const std::string zReport =
      "<ReceiptPrinterManager><Handle>1</Handle><ZReport><StoreCode>0042</StoreCode>"
      "<TillCode>01</TillCode></ZReport></ReceiptPrinterManager>";
  // Two Z reports in a row; both must be report 0001, so no totals carry over from one draw to the
  // next.
  for (int i = 0; i < 2; ++i) {
    const printer::HttpAnswer answer =
        Post("/api/render", RenderForm(kLayout, kStyle, zReport, "PRINTZR"));
    EXPECT_EQ(answer.body.substr(0, 25), "{\"ok\":true,\"problems\":[],");
    // Each draw starts from an empty store: always the first Z report.
    EXPECT_NE(JsonField(answer.body, "text").find("Report #: 0001"), std::string::npos);
  }
  // Equal names and sizes: no file of the tills' store was created, removed or resized.
  EXPECT_EQ(listing(), before);
}

TEST_F(DesignerServiceTest, SavesOnlyItsOwnFilesKeepingTheLastVersion) {
  const std::string edited = ReplaceAll(kLayout, "BAR ROMA", "BAR MILANO");
  // A path in the same folder that the designer was not started with is refused and the file is
  // not created.
  const printer::HttpAnswer other = Post(
      "/api/save", Form({{"file", (fFolder.Path() / "other.xml").string()}, {"text", edited}}));
  EXPECT_EQ(other.status, 403);
  EXPECT_EQ(other.body,
            "{\"ok\":false,\"message\":" +
                JsonString("Only the layouts this designer was started with are "
                           "saved; " +
                           (fFolder.Path() / "other.xml").string() + " is not one of them") +
                "}");
  EXPECT_FALSE(fs::exists(fFolder.Path() / "other.xml"));
  // A path that reaches the layout another way is not the layout's path either.
  const std::string roundabout = (fFolder.Path() / "work" / ".." / "bar.xml").string();
  // A path through work/.. names bar.xml too, yet it is refused like any other path.
  EXPECT_EQ(Post("/api/save", Form({{"file", roundabout}, {"text", edited}})).status, 403);

  // Saving the layout moves its previous text to the same path plus .bak.
  const printer::HttpAnswer saved =
      Post("/api/save", Form({{"file", fLayoutPath}, {"text", edited}}));
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, "{\"ok\":true,\"message\":" +
                            JsonString("Saved " + fLayoutPath + " (the previous version is " +
                                       fLayoutPath + ".bak)") +
                            "}");
  EXPECT_EQ(test::ReadFile(fLayoutPath), edited);
  EXPECT_EQ(test::ReadFile(fLayoutPath + ".bak"), kLayout);
  // The state shows the saved text; a second save keeps the first edit as the backup.
  EXPECT_EQ(Post("/api/save", Form({{"file", fStylePath}, {"text", "x"}})).status, 200);
  // The style file found beside the layout can be saved as well, with a backup of its own.
  EXPECT_EQ(test::ReadFile(fStylePath + ".bak"), kStyle);
  // Only one backup is kept: the second save of the layout replaces the backup with the first
  // edit, and kLayout is gone.
  EXPECT_EQ(Post("/api/save", Form({{"file", fLayoutPath}, {"text", "y"}})).status, 200);
  EXPECT_EQ(test::ReadFile(fLayoutPath + ".bak"), edited);
}

// What the designer edits when files are named, missing or not named.
TEST_F(DesignerServiceTest, LoadsTheNamedFilesOrTheBuiltInLayouts) {
  // The built-in layout resource begins with a three-byte byte-order mark that the loaded text
  // does not keep.
  const std::string builtInLayout =
      std::string(*platform::FindResource("DocumentLayout.xml")).substr(3);  // no byte-order mark
  const std::string builtInStyle = std::string(*platform::FindResource("StyleLayout.xml"));

  const DesignerFiles named = LoadDesignerFiles(fLayoutPath, "", "");
  EXPECT_EQ(named.layout.text, kLayout);
  EXPECT_EQ(named.style.path, fStylePath);
  EXPECT_EQ(named.style.text, kStyle);

  const std::string fresh = (fFolder.Path() / "new.xml").string();
  // A named layout that does not exist is edited from the built-in text but keeps its path, so a
  // save would write it there.
  const DesignerFiles created = LoadDesignerFiles(fresh, "", "");
  EXPECT_EQ(created.layout.path, fresh);
  EXPECT_EQ(created.layout.text, builtInLayout);
  EXPECT_EQ(created.style.path, "");  // the built-in layout names the built-in styles
  EXPECT_EQ(created.style.name, "StyleLayout.xml");
  EXPECT_EQ(created.style.text, builtInStyle);

  // With no layout named, the built-in layout is edited with no path, and a style file given as
  // the second argument replaces its styles.
  const DesignerFiles none = LoadDesignerFiles("", fStylePath, "");
  EXPECT_EQ(none.layout.name, "DocumentLayout.xml");
  EXPECT_EQ(none.layout.path, "");
  EXPECT_EQ(none.style.text, kStyle);
}

// The bytes the process has allocated and not freed.
std::size_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer allocations go through the sanitizer's allocator, so its own count is
  // asked.
  return __sanitizer_get_current_allocated_bytes();
#else
  // glibc's count of the bytes in allocated blocks.
  return mallinfo2().uordblks;
#endif
}

// A thousand redraws over HTTP, as a day of editing makes: every one is answered, and once warm
// the memory the designer holds does not grow (no layout, picture or text of a redraw is kept).
TEST_F(DesignerServiceTest, AThousandRedrawsKeepNoMemory) {
  // stop ends RunDesigner through the last callback; the mutex guards address, which the server
  // thread writes and this thread reads.
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::string address;
  std::thread server([&] {
    DesignerOptions options;
    options.layout = fLayoutPath;
    // Runs the whole designer on a real socket; the second callback receives the line it prints
    // with its address.
    RunDesigner(
        options,
        [&](const std::string& aLine) {
          std::lock_guard lock(mutex);
          address = aLine;
        },
        [&stop] { return stop.load(); });
  });
  int port = 0;
  std::string token;
  for (int i = 0; i < 500 && port == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(mutex);
    std::sscanf(address.c_str(), "open http://127.0.0.1:%d/", &port);
    if (const auto at = address.find("token="); at != std::string::npos)
      token = address.substr(at + 6);
  }
  ASSERT_GT(port, 0);
  // A token of any other length stops the test before the first redraw.
  ASSERT_EQ(token.size(), 32u);
  // Measuring from redraw 100 leaves out what the first redraws allocate once and keep; the 900
  // after it may add at most 64 KiB in all, about 73 bytes each.
  constexpr int kWarm = 100;
  constexpr int kRedraws = 1000;
  constexpr std::size_t kAllowedGrowth = 64 * 1024;
  std::size_t warm = 0;
  {
    // One client for every redraw; its scope closes it before the server is told to stop.
    test::LoopbackHttpClient client(port);
    for (int i = 1; i <= kRedraws; ++i) {
      // Each redraw's text differs, as typing makes it.
      const std::string body =
          "layout=" +
          test::FormEscaped(kLayout + std::string("<!-- ") + std::to_string(i) + " -->") +
          "&style=" + test::FormEscaped(kStyle) + "&request=" + test::FormEscaped(kRequest) +
          "&export=PRINTNFR&lineLength=42&codePage=";
      const test::HttpReply reply = client.Exchange("POST", "/api/render?token=" + token, body);
      ASSERT_EQ(reply.status, 200) << "redraw " << i;
      ASSERT_EQ(reply.body.substr(0, 25), "{\"ok\":true,\"problems\":[],") << "redraw " << i;
      if (i == kWarm) warm = LiveHeapBytes();
    }
    const std::size_t last = LiveHeapBytes();
    EXPECT_LT(last, warm + kAllowedGrowth)
        << "after " << kWarm << ": " << warm << " bytes, after " << kRedraws << ": " << last;
  }
  // RunDesigner returns once the stop callback answers true, so join ends the thread.
  stop = true;
  server.join();
}

}  // namespace
}  // namespace zqrp::designer
