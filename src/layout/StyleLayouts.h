#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "layout/DocumentLayoutDictionary.h"

namespace zqrp {

enum zqStyleAlign : std::uint8_t { sa_none, sa_left, sa_center, sa_right };
enum zqStyleFontAttribute : std::uint8_t { fa_none, fa_bold, fa_underline, fa_italic };
enum zqStyleFontColor : std::uint8_t { fc_white, fc_black };

// Set of zqStyleFontAttribute (fa_none may be a member; it has no effect on printing).
class zqStyleFontAttributes {
 public:
  constexpr zqStyleFontAttributes() = default;
  constexpr zqStyleFontAttributes(std::initializer_list<zqStyleFontAttribute> aItems) {
    for (auto item : aItems) Include(item);
  }
  constexpr void Include(zqStyleFontAttribute aValue) {
    fBits = static_cast<std::uint8_t>(fBits | (1u << aValue));
  }
  constexpr bool Contains(zqStyleFontAttribute aValue) const {
    return (fBits & (1u << aValue)) != 0;
  }
  constexpr void Clear() { fBits = 0; }
  constexpr bool Empty() const { return fBits == 0; }
  friend constexpr bool operator==(zqStyleFontAttributes, zqStyleFontAttributes) = default;

 private:
  std::uint8_t fBits = 0;
};

// The font part of a style.
struct kStyleFont {
  std::string fName;
  std::int8_t fHeight = 0;
  std::int8_t fWidth = 0;
  zqStyleFontAttributes fAttributes;
  zqStyleFontColor fColor = fc_white;
};

// One named style: alignment and font.
class kStyleLayout {
 public:
  explicit kStyleLayout(std::string aName) : fName(std::move(aName)) {}

  std::string fName;
  zqStyleAlign fAlign = sa_none;
  kStyleFont fFont;
};

// The styles of a style-layout document, by lower-cased name, in document order.
class kStyleLayouts {
 public:
  // Replaces the styles with those of a StyleLayout document. Raises Exception; the styles read
  // before the failing one stay.
  bool Deserialize(std::string_view aXml);

  // A new style named aDestName with the alignment and the font of aSource.
  static std::unique_ptr<kStyleLayout> CloneStyle(const kStyleLayout& aSource,
                                                  std::string aDestName);

  // The style of that name, without regard to case; null when there is none.
  const kStyleLayout* Find(std::string_view aName) const { return fStyles.FindNoCase(aName); }
  std::size_t Count() const { return fStyles.Count(); }
  const kLayoutDictionary<kStyleLayout>& Styles() const { return fStyles; }
  void Clear() { fStyles.Clear(); }

  // Text conversions (also used for render variables).
  static zqStyleAlign StringToAlign(std::string_view aText);
  static zqStyleFontAttribute StringToFontAttribute(std::string_view aText);
  // Fields between "," up to the first empty one; fa_none results are left out.
  static zqStyleFontAttributes StringToFontAttributes(std::string_view aText);
  // Raises "Invalid Font Color [text]" for anything but black and white.
  static zqStyleFontColor StringToFontColor(std::string_view aText);

 private:
  kLayoutDictionary<kStyleLayout> fStyles;
};

}  // namespace zqrp
