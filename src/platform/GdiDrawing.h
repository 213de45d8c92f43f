#pragma once

// Owners of GDI's objects and a memory picture to draw on, for the Windows implementations of
// the platform's drawing (the canvas, bitmap text, text pictures).
#include <windows.h>
// windows.h makes DrawText a macro for DrawTextW, which would rename the platform's own.
#undef DrawText

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace zqrp::platform {

struct GdiObjectDelete {
  void operator()(HGDIOBJ aObject) const { DeleteObject(aObject); }
};
struct GdiDcDelete {
  void operator()(HDC aDc) const { DeleteDC(aDc); }
};

using GdiFontPtr = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDelete>;
using GdiObjectPtr = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiObjectDelete>;
using GdiDcPtr = std::unique_ptr<std::remove_pointer_t<HDC>, GdiDcDelete>;

// Selects an object into a device context for a scope and puts the previous one back.
class GdiSelection {
 public:
  GdiSelection(HDC aDc, HGDIOBJ aObject) : fDc(aDc), fPrevious(SelectObject(aDc, aObject)) {}
  ~GdiSelection() { SelectObject(fDc, fPrevious); }
  GdiSelection(const GdiSelection&) = delete;
  GdiSelection& operator=(const GdiSelection&) = delete;

 private:
  HDC fDc;
  HGDIOBJ fPrevious;
};

// A font of aPixelSize pixels per em (GDI's negative height), with the rendering of aQuality
// (NONANTIALIASED_QUALITY, ANTIALIASED_QUALITY). A face name longer than GDI keeps is cut; null
// when GDI makes no font.
inline GdiFontPtr MakeGdiFont(const std::wstring& aFace, int aPixelSize, bool aBold, bool aItalic,
                              BYTE aQuality) {
  LOGFONTW font{};
  font.lfHeight = -aPixelSize;
  font.lfWeight = aBold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = aItalic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = aQuality;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  aFace.copy(font.lfFaceName, LF_FACESIZE - 1);
  return GdiFontPtr(CreateFontIndirectW(&font));
}

// A white picture of 32 bits per pixel (blue, green, red, unused), rows from the top without
// padding, in a memory device context that draws on it: black text on white (transparent text
// background, text aligned on its baseline).
class GdiPicture {
 public:
  // Null Dc() when GDI cannot make the picture.
  GdiPicture(int aWidth, int aHeight) : fWidth(aWidth), fHeight(aHeight) {
    fDc.reset(CreateCompatibleDC(nullptr));
    if (!fDc || aWidth <= 0 || aHeight <= 0) {
      fDc.reset();
      return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = aWidth;
    info.bmiHeader.biHeight = -aHeight;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    fBitmap.reset(CreateDIBSection(fDc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!fBitmap || !bits) {
      fDc.reset();
      return;
    }
    fBits = static_cast<std::uint8_t*>(bits);
    fPrevious = SelectObject(fDc.get(), fBitmap.get());
    PatBlt(fDc.get(), 0, 0, aWidth, aHeight, WHITENESS);
    SetBkMode(fDc.get(), TRANSPARENT);
    SetTextColor(fDc.get(), RGB(0, 0, 0));
    SetTextAlign(fDc.get(), TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
  }
  ~GdiPicture() {
    if (fDc) SelectObject(fDc.get(), fPrevious);
  }
  GdiPicture(const GdiPicture&) = delete;
  GdiPicture& operator=(const GdiPicture&) = delete;

  HDC Dc() const { return fDc.get(); }
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  // Makes GDI finish its drawing before the pixels are read.
  void Flush() const { GdiFlush(); }
  // The pixel's gray level: (77 R + 150 G + 29 B + 128) / 256.
  std::uint8_t Gray(int aX, int aY) const {
    const std::uint8_t* pixel = fBits + (static_cast<std::size_t>(aY) * fWidth + aX) * 4;
    return static_cast<std::uint8_t>((77 * pixel[2] + 150 * pixel[1] + 29 * pixel[0] + 128) >> 8);
  }
  // Whether GDI drew on the pixel: it is darker than half.
  bool Inked(int aX, int aY) const { return Gray(aX, aY) < 128; }

 private:
  int fWidth;
  int fHeight;
  GdiDcPtr fDc;
  GdiObjectPtr fBitmap;
  HGDIOBJ fPrevious = nullptr;
  std::uint8_t* fBits = nullptr;
};

}  // namespace zqrp::platform
