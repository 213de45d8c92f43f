/*
 * The designer's HTTP service. Answer first passes each request through Refusal, which checks the
 * Host, the Origin and the token, then routes it by method and path to an embedded page file,
 * State, Redraw or Save. State, Redraw and Save share fFiles and fRedrawer under fMutex. Redraw
 * parses and checks its form before taking the lock, so only the drawing itself is serialized.
 * Save replaces the held text only after the file is written, so a later State shows what is on
 * disk. Answers that pass Refusal get the same caching and content-policy headers.
 */
#include "designer/DesignerService.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <random>
#include <string_view>

#include "base/Base64.h"
#include "base/Exception.h"
#include "base/TextFunctions.h"
#include "designer/WebText.h"
#include "platform/EmbeddedResources.h"
#include "validate/Validate.h"

namespace zqrp::designer {

// The page's files and the sample requests, compiled in.
extern const platform::EmbeddedResource kDesignerPage[];
// Each sample's text is looked up here as its id followed by ".xml".
extern const platform::EmbeddedResource kDesignerSamples[];

namespace {

using printer::HttpAnswer;
using printer::HttpRequest;

// A sample request the page offers: id names its embedded file, and exportName is the export the
// page is told to draw it with.
struct Sample {
  const char* id;
  const char* label;
  const char* exportName;
};

// Both "sales" and "refund" draw as PRINTFR, so two samples share one export.
constexpr std::array<Sample, 5> kSamples = {{
    {"sales", "Fiscal sales receipt (every line kind)", "PRINTFR"},
    {"refund", "Refund", "PRINTFR"},
    {"nonfiscal", "Non-fiscal receipt", "PRINTNFR"},
    {"xreport", "X report", "PRINTXR"},
    {"zreport", "Z report", "PRINTZR"},
}};

// The line lengths the page may pick from. State reports kDefaultLineLength as the initial choice,
// which is also the last entry.
constexpr std::array<int, 4> kLineLengths = {32, 42, 46, 48};
constexpr int kDefaultLineLength = 48;

// Scans a table that ends at the first entry whose name is null. A name that is absent gives an
// empty view, so a missing page file is served as an empty 200 body and a missing sample as an
// empty text. The view points into the compiled-in data and is not copied.
std::string_view FileOf(const platform::EmbeddedResource* aTable, std::string_view aName) {
  for (const platform::EmbeddedResource* file = aTable; file->name; ++file) {
    if (aName == file->name) {
      return {reinterpret_cast<const char*>(file->data), file->size};
    }
  }
  return {};
}

// Plain-text answers get a trailing newline; Json bodies are sent exactly as built.
HttpAnswer Text(int aStatus, std::string aReason, std::string aText) {
  HttpAnswer answer;
  answer.status = aStatus;
  answer.reason = std::move(aReason);
  answer.contentType = "text/plain; charset=utf-8";
  answer.body = std::move(aText) + "\n";
  return answer;
}

HttpAnswer Json(int aStatus, std::string aReason, std::string aJson) {
  HttpAnswer answer;
  answer.status = aStatus;
  answer.reason = std::move(aReason);
  answer.contentType = "application/json";
  answer.body = std::move(aJson);
  return answer;
}

// savable is false exactly when path is empty, the same rule Save uses to refuse built-in layouts.
std::string FileJson(const EditedFile& aFile) {
  return "{\"name\":" + JsonString(aFile.name) + ",\"path\":" + JsonString(aFile.path) +
         ",\"text\":" + JsonString(aFile.text) +
         ",\"savable\":" + (aFile.path.empty() ? "false" : "true") + "}";
}

// The value of the query field aName of a target ("/x?a=1&token=..."), or empty.
std::string QueryField(std::string_view aTarget, const std::string& aName) {
  // A target with no '?' gives an empty value, exactly as a missing field does.
  const auto query = aTarget.find('?');
  if (query == std::string_view::npos) return {};
  // ParseForm keeps the first of repeated names, so "?token=a&token=b" yields "a".
  const auto fields = ParseForm(aTarget.substr(query + 1));
  const auto found = fields.find(aName);
  return found == fields.end() ? std::string() : found->second;
}

// Compares without stopping at the first difference, so that the time taken does not tell how
// much of a guessed token was right.
bool SameSecret(std::string_view aGiven, std::string_view aSecret) {
  // A length mismatch sets a difference up front. The loop always runs over the secret's full
  // length and pads a shorter guess with 0; bytes of a longer guess beyond the secret are never
  // read. For example, "ab" against "abc" starts at 1 and stays nonzero, so it is false.
  unsigned difference = aGiven.size() == aSecret.size() ? 0 : 1;
  for (std::size_t i = 0; i < aSecret.size(); ++i) {
    difference |= static_cast<unsigned char>(i < aGiven.size() ? aGiven[i] : 0) ^
                  static_cast<unsigned char>(aSecret[i]);
  }
  return difference == 0;
}

// Returning a pointer tells a missing field (null) from one that is present but empty. The pointer
// is valid only while aFields lives.
const std::string* Field(const std::map<std::string, std::string>& aFields, const char* aName) {
  const auto found = aFields.find(aName);
  return found == aFields.end() ? nullptr : &found->second;
}

}  // namespace

// Four 32-bit draws, each printed as 8 zero-padded hex digits, make the 32 characters. part holds
// 8 digits plus the terminator.
std::string NewToken() {
  std::random_device device;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(device()));
    token += part;
  }
  return token;
}

// The work folder goes to the Redrawer, which writes its layouts and totals store there.
DesignerService::DesignerService(DesignerFiles aFiles, std::uint16_t aPort, std::string aToken,
                                 std::string aWorkFolder)
    : fFiles(std::move(aFiles)),
      fPort(aPort),
      fToken(std::move(aToken)),
      fRedrawer(std::move(aWorkFolder)) {}

// The token rides in the query so that the first GET / passes Refusal before the page can send the
// header.
std::string DesignerService::Address() const {
  return "http://127.0.0.1:" + std::to_string(fPort) + "/?token=" + fToken;
}

std::string DesignerService::Refusal(const HttpRequest& aRequest) const {
  const std::string port = std::to_string(fPort);
  const auto host = aRequest.Header("Host");
  if (!host || !(*host == "127.0.0.1:" + port || SameText(*host, "localhost:" + port))) {
    return "Forbidden: the Host is not this designer's address";
  }
  // A request without an Origin header skips this check and still needs the right Host and token.
  if (const auto origin = aRequest.Header("Origin")) {
    if (!(*origin == "http://127.0.0.1:" + port || SameText(*origin, "http://localhost:" + port))) {
      return "Forbidden: the request comes from another site";
    }
  }
  std::string token = QueryField(aRequest.target, "token");
  // When both are given, the header wins, even if the query token was right and the header's is
  // wrong.
  if (const auto header = aRequest.Header("X-Designer-Token")) token = std::string(*header);
  if (!SameSecret(token, fToken)) return "Forbidden: the token is missing or wrong";
  return {};
}

HttpAnswer DesignerService::Answer(const HttpRequest& aRequest) {
  // A refusal returns here, before the response headers at the end are added.
  if (const std::string refusal = Refusal(aRequest); !refusal.empty()) {
    return Text(403, "Forbidden", refusal);
  }
  const std::string_view path = aRequest.Path();
  const bool get = aRequest.method == "GET";
  const bool post = aRequest.method == "POST";
  HttpAnswer answer;
  if (get && (path == "/" || path == "/designer.js" || path == "/designer.css")) {
    // "/" serves index.html; the others drop their leading slash, so "/designer.css" looks up
    // "designer.css".
    const std::string_view name = path == "/" ? "index.html" : path.substr(1);
    answer.body = std::string(FileOf(kDesignerPage, name));
    // Only the HTML page has each {{TOKEN}} mark replaced with the service's token.
    if (path == "/") answer.body = ReplaceAll(answer.body, "{{TOKEN}}", fToken);
    answer.contentType = path == "/"              ? "text/html; charset=utf-8"
                         : path == "/designer.js" ? "text/javascript; charset=utf-8"
                                                  : "text/css; charset=utf-8";
  } else if (get && path == "/api/state") {
    answer = State();
  } else if (post && path == "/api/render") {
    // A redraw that cannot write its working files (a full disk) says so instead of dropping
    // the connection.
    try {
      // Only the redraw is wrapped here; Save catches its own write errors and State raises
      // nothing of its own.
      answer = Redraw(aRequest.body);
    } catch (const std::exception& error) {
      answer = Text(500, "Internal Server Error", error.what());
    }
  } else if (post && path == "/api/save") {
    answer = Save(aRequest.body);
  } else if (path == "/" || path == "/designer.js" || path == "/designer.css" ||
             path.starts_with("/api/")) {
    answer = Text(405, "Method Not Allowed", "Method Not Allowed");
  } else {
    answer = Text(404, "Not Found", "Not Found");
  }
  // Nothing is kept by the browser or shown to another site, and the token is never sent on.
  answer.headers.emplace_back("Cache-Control", "no-store");
  // Stops the browser from guessing a content type other than the one given.
  answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
  answer.headers.emplace_back("Referrer-Policy", "no-referrer");
  // Allows only the service's own scripts and inline styles, data: and blob: images (the drawn
  // PNGs), and no framing of the page.
  answer.headers.emplace_back("Content-Security-Policy",
                              "default-src 'self'; img-src 'self' data: blob:; "
                              "style-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
  return answer;
}

HttpAnswer DesignerService::State() {
  // The lock is held while the whole JSON is built, including the validation of the request.
  std::lock_guard lock(fMutex);
  std::string json = "{\"layout\":" + FileJson(fFiles.layout) +
                     ",\"style\":" + FileJson(fFiles.style) + ",\"request\":";
  if (fFiles.request) {
    // The request is validated only to learn its exportName, which tells the page what to draw it
    // as.
    const validate::Report report = validate::ValidateText(fFiles.request->text, "");
    json += "{\"name\":" + JsonString(fFiles.request->name) +
            ",\"export\":" + JsonString(report.exportName) +
            ",\"text\":" + JsonString(fFiles.request->text) + "}";
  } else {
    json += "null";
  }
  json += ",\"samples\":[";
  for (const Sample& sample : kSamples) {
    // A comma goes in only after a previous sample's closing brace; the first sample follows '['
    // and gets none.
    if (json.back() == '}') json += ',';
    json += "{\"id\":" + JsonString(sample.id) + ",\"label\":" + JsonString(sample.label) +
            ",\"export\":" + JsonString(sample.exportName) +
            ",\"text\":" + JsonString(FileOf(kDesignerSamples, std::string(sample.id) + ".xml")) +
            "}";
  }
  json += "],\"lineLengths\":[";
  for (const int length : kLineLengths) {
    // A comma goes before every number except the first, which follows '['.
    if (json.back() != '[') json += ',';
    json += std::to_string(length);
  }
  // The code page id "" means no CP parameter is set on the request.
  json += "],\"lineLength\":" + std::to_string(kDefaultLineLength) +
          ",\"codePages\":[{\"id\":\"\",\"label\":\"UTF-8 text\"},{\"id\":\"gr\",\"label\":"
          "\"Greek written in a Western code page (CP gr)\"}]}";
  return Json(200, "OK", std::move(json));
}

HttpAnswer DesignerService::Redraw(const std::string& aBody) {
  // layout, style, request, export and codePage are required; lineLength is optional.
  const auto fields = ParseForm(aBody);
  RedrawInput input;
  // Each name is paired with the member it fills. The first missing name, in this order, ends the
  // request with a 400 that names it.
  for (const auto& [name, target] :
       {std::pair{"layout", &input.layout}, std::pair{"style", &input.style},
        std::pair{"request", &input.request}, std::pair{"export", &input.exportName},
        std::pair{"codePage", &input.codePage}}) {
    const std::string* value = Field(fields, name);
    // Reached only for a missing field; an empty value is accepted and copied.
    if (!value) return Text(400, "Bad Request", std::string("The field ") + name + " is missing");
    *target = *value;
  }
  // Upper-casing first lets "printfr" through the check below.
  input.exportName = UpperCase(input.exportName);
  if (input.exportName != "PRINTFR" && input.exportName != "PRINTNFR" &&
      input.exportName != "PRINTXR" && input.exportName != "PRINTZR") {
    return Text(400, "Bad Request", "Only PRINTFR, PRINTNFR, PRINTXR and PRINTZR are drawn");
  }
  // An absent or empty lineLength leaves input.lineLength at 0, the default.
  if (const std::string* length = Field(fields, "lineLength"); length && !length->empty()) {
    int value = 0;
    // from_chars rejects leading blanks and '+', and the end check rejects trailing text. "42px"
    // and "0" give 400; "-5" parses, but fails the lower bound.
    const auto [end, error] =
        std::from_chars(length->data(), length->data() + length->size(), value);
    if (error != std::errc() || end != length->data() + length->size() || value < 1 ||
        value > 1000) {
      return Text(400, "Bad Request", "The line length must be 1 to 1000");
    }
    input.lineLength = value;
  }
  RedrawResult result;
  {
    std::lock_guard lock(fMutex);
    // The Redrawer is not thread-safe, so concurrent redraws wait here.
    result = fRedrawer.Redraw(input);
  }
  // ok is true exactly when the problem list is empty.
  std::string json = "{\"ok\":";
  json += result.problems.empty() ? "true" : "false";
  json += ",\"problems\":[";
  for (const RedrawProblem& problem : result.problems) {
    if (json.back() == '}') json += ',';
    json += "{\"source\":" + JsonString(problem.source) +
            ",\"line\":" + std::to_string(problem.line) +
            ",\"column\":" + std::to_string(problem.column) +
            ",\"message\":" + JsonString(problem.message) + "}";
  }
  json += "]";
  // The images and ESC/POS text are sent only for a clean drawing, as Base64 PNGs.
  if (result.problems.empty()) {
    json += ",\"lineLength\":" + std::to_string(result.lineLength) + ",\"page\":\"" +
            Base64Encode(result.pagePng) + "\",\"escpos\":{\"png\":\"" +
            Base64Encode(result.escPosPng) + "\",\"text\":" + JsonString(result.escPosText) + "}";
  }
  json += "}";
  return Json(200, "OK", std::move(json));
}

HttpAnswer DesignerService::Save(const std::string& aBody) {
  const auto fields = ParseForm(aBody);
  const std::string* file = Field(fields, "file");
  const std::string* text = Field(fields, "text");
  // Both fields must be present; an empty text is accepted and writes an empty file.
  if (!file || !text) return Text(400, "Bad Request", "The fields file and text are required");
  std::lock_guard lock(fMutex);
  EditedFile* target = nullptr;
  // Matching is by exact path string. A built-in layout has an empty path and never matches, even
  // when file is empty. If both layouts had the same path, the style entry would win.
  for (EditedFile* edited : {&fFiles.layout, &fFiles.style}) {
    if (!edited->path.empty() && *file == edited->path) target = edited;
  }
  if (!target) {
    // The refusal comes as JSON with ok false, so the page reads it like any save result.
    return Json(403, "Forbidden",
                "{\"ok\":false,\"message\":" +
                    JsonString("Only the layouts this designer was started with are saved; " +
                               *file + " is not one of them") +
                    "}");
  }
  try {
    // A failed write leaves the held text unchanged, so State keeps matching the file on disk.
    SaveWithBackup(target->path, *text);
  } catch (const std::exception& error) {
    return Json(500, "Internal Server Error",
                "{\"ok\":false,\"message\":" + JsonString(error.what()) + "}");
  }
  // Updating the held text lets a later State return what was just saved.
  target->text = *text;
  return Json(200, "OK",
              "{\"ok\":true,\"message\":" +
                  JsonString("Saved " + target->path + " (the previous version is " + target->path +
                             ".bak)") +
                  "}");
}

}  // namespace zqrp::designer
