// The text pictures drawn with GDI, encoded with the Windows Imaging Component.
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "platform/CodePage.h"
#include "platform/GdiDrawing.h"
#include "platform/TextImage.h"
#include "platform/TextImageDrawing.h"

namespace zqrp::platform {

namespace {

// "Courier" of Windows is a bitmap font of a few sizes; its TrueType face is "Courier New",
// which fontconfig's "Courier" stands for on Linux too (Liberation Mono, its metric twin).
constexpr const wchar_t* kFace = L"Courier New";
constexpr int kPoints = 10;
constexpr int kResolution = 96;  // dots per inch: 10 points are 13 pixels per em
constexpr int kBandRows = 256;   // drawn at a time

// A line as UTF-16 for GDI: malformed UTF-8 and NUL become U+FFFD, one per byte.
std::wstring LineText(std::string_view aUtf8) {
  std::wstring text;
  // Each UTF-8 sequence takes at least as many bytes as the UTF-16 units it becomes: 4 bytes give
  // 2 units and shorter sequences give 1. So the reserve covers the whole line.
  text.reserve(aUtf8.size());
  for (std::size_t pos = 0; pos < aUtf8.size();) {
    char32_t c = NextCodePoint(aUtf8, pos);
    if (c == 0) c = 0xFFFD;
    // Code points from U+10000 up become a surrogate pair. For example, U+1F600 less 0x10000 is
    // 0xF600; its high ten bits give 0xD800 + 0x3D = 0xD83D, and its low ten bits give 0xDC00 +
    // 0x200 = 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      text += static_cast<wchar_t>(0xD800 + (c >> 10));
      text += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      text += static_cast<wchar_t>(c);
    }
  }
  return text;
}

GdiFontPtr LineFont() {
  // The height is MulDiv(10, 96, 72) = 13 pixels, since 960 / 72 = 13.33 rounds to 13. Each call
  // makes a new font, so the measurer and the drawing context each select their own.
  GdiFontPtr font =
      MakeGdiFont(kFace, MulDiv(kPoints, kResolution, 72), false, false, ANTIALIASED_QUALITY);
  if (!font) throw Exception("Cannot draw the receipt image: GDI cannot make the font");
  return font;
}

// A memory context with the font selected, for measuring.
class Measurer {
 public:
  // The members are declared as font, context, selection, so the selection is destroyed first,
  // before the context and font it refers to.
  Measurer() : fFont(LineFont()), fDc(CreateCompatibleDC(nullptr)) {
    if (!fDc) throw Exception("Cannot draw the receipt image: GDI cannot measure");
    fSelection = std::make_unique<GdiSelection>(fDc.get(), fFont.get());
    // The metrics are read once, with the font selected; their tmHeight is the height every
    // Measure returns.
    GetTextMetricsW(fDc.get(), &fMetrics);
  }

  // The height is the font's cell height whatever the text. An empty text skips the GDI call and
  // measures 0 wide.
  TextSize Measure(const std::wstring& aText) const {
    SIZE size{};
    if (!aText.empty()) {
      GetTextExtentPoint32W(fDc.get(), aText.c_str(), static_cast<int>(aText.size()), &size);
    }
    return {static_cast<int>(size.cx), static_cast<int>(fMetrics.tmHeight)};
  }
  const TEXTMETRICW& Metrics() const { return fMetrics; }

 private:
  GdiFontPtr fFont;
  GdiDcPtr fDc;
  std::unique_ptr<GdiSelection> fSelection;
  TEXTMETRICW fMetrics{};
};

struct ComRelease {
  // The deleter calls Release instead of delete. unique_ptr never calls its deleter for a null
  // pointer.
  void operator()(IUnknown* aObject) const { aObject->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, ComRelease>;

// COM for the calling thread during the scope; a thread already in COM keeps its model.
class ComScope {
 public:
  // A thread already in the same model gets S_FALSE, which counts as success and is balanced by
  // CoUninitialize. A thread in the other model gets RPC_E_CHANGED_MODE, which fails, so it is not
  // uninitialized.
  ComScope() : fInitialized(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (fInitialized) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool fInitialized;
};

void CheckHr(HRESULT aResult, const char* aDoing) {
  if (FAILED(aResult)) {
    char code[16];
    // For example, E_FAIL reads "JPEG encoder: creating the encoder failed (0x80004005)".
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(aResult));
    throw Exception(std::string("JPEG encoder: ") + aDoing + " failed (" + code + ")");
  }
}

}  // namespace

TextSize MeasureTextLine(std::string_view aText) {
  // A fresh font and memory context are made for every call.
  return Measurer().Measure(LineText(aText));
}

namespace text_image {

std::vector<unsigned char> DrawGrayLines(const std::vector<std::string>& aLines,
                                         TextImageGeometry& aGeometry) {
  const Measurer measurer;
  // Measure returns tmHeight for any text, so "X" only supplies the cell height.
  const int lineHeight = LineHeight(measurer.Measure(L"X").height);
  ImageGeometry(lineHeight, aLines.size(), 0);
  std::vector<std::wstring> lines;
  lines.reserve(aLines.size());
  int widest = 0;
  for (const std::string& line : aLines) {
    // emplace_back returns the stored element, so each line is converted, kept for drawing and
    // measured in one step.
    widest = std::max(widest, measurer.Measure(lines.emplace_back(LineText(line))).width);
  }
  aGeometry = ImageGeometry(lineHeight, aLines.size(), widest);
  const auto columns = static_cast<std::size_t>(aGeometry.width);
  // One byte per pixel, row after row, each row aGeometry.width bytes.
  std::vector<unsigned char> gray(columns * static_cast<std::size_t>(aGeometry.height));

  // The picture is drawn a band of rows at a time, which keeps the memory to the gray bitmap.
  const GdiPicture band(aGeometry.width, std::min(kBandRows, aGeometry.height));
  const HDC dc = band.Dc();
  if (!dc) throw Exception("Cannot draw the receipt image: GDI cannot make a picture for it");
  const GdiFontPtr font = LineFont();
  const GdiSelection selection(dc, font.get());
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);
  // A line's ink stays within a cell's height of its box.
  const int reach = measurer.Metrics().tmHeight;
  for (int top = 0; top < aGeometry.height; top += kBandRows) {
    const int rows = std::min(kBandRows, aGeometry.height - top);
    // The whole band is whitened each pass, which erases the previous band's ink, including any
    // rows below rows on the last pass.
    PatBlt(dc, 0, 0, aGeometry.width, band.Height(), WHITENESS);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int y = LineTop(i, lineHeight);
      // A line is drawn only if its box could reach the band. For example, with reach 13 and the
      // band starting at 256, a line at y 240 is drawn (240 + 26 > 256), while one at y 225 is
      // skipped (225 + 26 <= 256). It is drawn at y - top, which may be negative, so a line
      // straddling two bands is drawn in both.
      if (lines[i].empty() || y + 2 * reach <= top || y - reach >= top + rows) continue;
      ExtTextOutW(dc, kMargin, y - top, 0, nullptr, lines[i].c_str(),
                  static_cast<UINT>(lines[i].size()), nullptr);
    }
    // The band is flushed before its pixels are read back through Gray.
    band.Flush();
    // Only rows rows are copied, because the last band may hold fewer real rows than the band
    // bitmap.
    for (int row = 0; row < rows; ++row) {
      unsigned char* to = gray.data() + static_cast<std::size_t>(top + row) * columns;
      for (int x = 0; x < aGeometry.width; ++x) to[x] = band.Gray(x, row);
    }
  }
  return gray;
}

std::vector<unsigned char> EncodeGrayJpeg(const std::vector<unsigned char>& aPixels, int aWidth,
                                          int aHeight) {
  // com is declared first, so it is destroyed last: every COM object below is released before
  // CoUninitialize.
  const ComScope com;
  IWICImagingFactory* factoryRaw = nullptr;
  CheckHr(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, reinterpret_cast<void**>(&factoryRaw)),
          "creating the imaging factory");
  const ComPtr<IWICImagingFactory> factory(factoryRaw);
  IStream* streamRaw = nullptr;
  // With the second argument TRUE, the stream allocates its own memory and frees it on release.
  // The bytes are therefore copied out before the function returns.
  CheckHr(CreateStreamOnHGlobal(nullptr, TRUE, &streamRaw), "creating the memory stream");
  const ComPtr<IStream> stream(streamRaw);
  IWICBitmapEncoder* encoderRaw = nullptr;
  CheckHr(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoderRaw),
          "creating the encoder");
  const ComPtr<IWICBitmapEncoder> encoder(encoderRaw);
  CheckHr(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "starting the encoder");
  IWICBitmapFrameEncode* frameRaw = nullptr;
  IPropertyBag2* optionsRaw = nullptr;
  CheckHr(encoder->CreateNewFrame(&frameRaw, &optionsRaw), "creating the frame");
  const ComPtr<IWICBitmapFrameEncode> frame(frameRaw);
  const ComPtr<IPropertyBag2> options(optionsRaw);
  if (options) {
    PROPBAG2 quality{};
    quality.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value{};
    value.vt = VT_R4;
    value.fltVal = static_cast<float>(kJpegQuality) / 100.0f;
    // kJpegQuality is a percentage scaled to the 0-1 range of ImageQuality; for example, 90
    // becomes 0.9f.
    options->Write(1, &quality, &value);  // an encoder without the option keeps its own
  }
  // The options are written before the frame is initialized with them. Size and pixel format are
  // set before any pixels are written.
  CheckHr(frame->Initialize(options.get()), "starting the frame");
  CheckHr(frame->SetSize(static_cast<UINT>(aWidth), static_cast<UINT>(aHeight)),
          "sizing the frame");
  // 8-bit gray when the encoder takes it, otherwise the gray repeated in 24-bit colour.
  WICPixelFormatGUID format = GUID_WICPixelFormat8bppGray;
  // The encoder may replace the requested format with one it supports, so the result is checked
  // below.
  CheckHr(frame->SetPixelFormat(&format), "choosing the pixel format");
  const bool gray = IsEqualGUID(format, GUID_WICPixelFormat8bppGray);
  if (!gray && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    throw Exception("JPEG encoder: no gray or 24-bit pixel format");
  }
  const auto width = static_cast<std::size_t>(aWidth);
  // 24-bit rows are padded to a multiple of 4 bytes. For example, a width of 101 gives 303 bytes,
  // rounded up to 304. Gray rows are passed straight from aPixels, unpadded.
  const std::size_t stride = gray ? width : (width * 3 + 3) / 4 * 4;
  std::vector<unsigned char> band;
  // Each WritePixels call appends rows rows below the previous ones.
  for (int top = 0; top < aHeight; top += kBandRows) {
    const int rows = std::min(kBandRows, aHeight - top);
    const unsigned char* source = aPixels.data() + static_cast<std::size_t>(top) * width;
    if (!gray) {
      // assign zeroes the padding bytes. Each gray byte is then repeated into the three colour
      // bytes of its pixel.
      band.assign(stride * static_cast<std::size_t>(rows), 0);
      for (int y = 0; y < rows; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
          std::fill_n(band.begin() + static_cast<std::ptrdiff_t>(y * stride + 3 * x), 3,
                      source[static_cast<std::size_t>(y) * width + x]);
        }
      }
      source = band.data();
    }
    CheckHr(frame->WritePixels(static_cast<UINT>(rows), static_cast<UINT>(stride),
                               static_cast<UINT>(stride * static_cast<std::size_t>(rows)),
                               const_cast<BYTE*>(source)),
            "writing the pixels");
  }
  // The frame is committed before the encoder, which completes the file in the stream.
  CheckHr(frame->Commit(), "finishing the frame");
  CheckHr(encoder->Commit(), "finishing the file");
  ULARGE_INTEGER end{};
  // Seeking by zero from the current position gives the stream's position after the encoder's
  // writes. That position is used as the data length instead of the size of the memory block.
  CheckHr(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &end), "reading the file");
  HGLOBAL memory = nullptr;
  CheckHr(GetHGlobalFromStream(stream.get(), &memory), "reading the file");
  const auto* bytes = static_cast<const unsigned char*>(GlobalLock(memory));
  if (!bytes) throw Exception("JPEG encoder: reading the file failed");
  // The bytes are copied while the block is locked, then it is unlocked.
  std::vector<unsigned char> jpeg(bytes, bytes + end.QuadPart);
  GlobalUnlock(memory);
  return jpeg;
}

}  // namespace text_image

}  // namespace zqrp::platform
