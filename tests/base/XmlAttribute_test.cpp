/*
 * Checks AppendXmlAttributeValue against pugixml's own raw printing of an attribute. StringWriter
 * collects what pugixml prints, and PrintedByPugixml builds a one-attribute element and prints it.
 * Written wraps the appended value in the same element text by hand, so the two strings compare
 * directly. The tests cover every non-zero byte, fixed escape expectations, stopping at an
 * embedded NUL, and appending to text that already exists.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/Xml.h"

namespace zqrp {
namespace {

class StringWriter : public pugi::xml_writer {
 public:
  // pugixml may call write more than once per print; each chunk is appended in the order it
  // arrives.
  void write(const void* aData, size_t aSize) override {
    fText.append(static_cast<const char*>(aData), aSize);
  }
  std::string fText;
};

// An element with one attribute whose value is aValue (set as a C string), printed raw by
// pugixml, as documents built with it were.
std::string PrintedByPugixml(const std::string& aValue) {
  pugi::xml_document document;
  document.append_child("e").append_attribute("a").set_value(aValue.c_str());
  StringWriter writer;
  document.document_element().print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  return writer.fText;
}

// Built by hand in the same "<e a=\"...\"/>" form that PrintedByPugixml returns, so equal escaping
// gives equal strings byte for byte.
std::string Written(std::string_view aValue) {
  std::string text = "<e a=\"";
  AppendXmlAttributeValue(text, aValue);
  return text + "\"/>";
}

TEST(XmlAttributeValue, EveryByteAsPugixmlPrintsIt) {
  // Byte 0 is left out because c_str() ends there; EndsAtNul covers it. Each byte sits between "x"
  // and "y", so an escape that spills onto its neighbours would show.
  for (int byte = 1; byte < 256; ++byte) {
    const std::string value = "x" + std::string(1, static_cast<char>(byte)) + "y";
    EXPECT_EQ(Written(value), PrintedByPugixml(value)) << byte;
  }
}

TEST(XmlAttributeValue, Escapes) {
  EXPECT_EQ(Written("A&B <C> \"D\" 'E'"), "<e a=\"A&amp;B &lt;C> &quot;D&quot; 'E'\"/>");
  // Control characters below 0x20 become two-digit numeric references, such as &#09; for tab,
  // while 0x7F passes through unchanged.
  EXPECT_EQ(Written("\t\n\r\x01\x1F\x7F"), "<e a=\"&#09;&#10;&#13;&#01;&#31;\x7F\"/>");
  EXPECT_EQ(Written("caff\xC3\xA8 \xE2\x82\xAC"), "<e a=\"caff\xC3\xA8 \xE2\x82\xAC\"/>");
  EXPECT_EQ(Written(""), "<e a=\"\"/>");
  EXPECT_EQ(Written("&&<<\"\""), "<e a=\"&amp;&amp;&lt;&lt;&quot;&quot;\"/>");
  const std::string mixed = "<a href=\"x&y\">\x02 'z' &amp;</a>\x1B";
  EXPECT_EQ(Written(mixed), PrintedByPugixml(mixed));
  EXPECT_EQ(Written(mixed),
            "<e a=\"&lt;a href=&quot;x&amp;y&quot;>&#02; 'z' &amp;amp;&lt;/a>&#27;\"/>");
}

TEST(XmlAttributeValue, EndsAtNul) {
  // The 14-byte value has a NUL at index 7, and both writers stop there, so only "before<" is
  // written.
  const std::string value("before<\0after&", 14);
  EXPECT_EQ(Written(value), "<e a=\"before&lt;\"/>");
  EXPECT_EQ(Written(value), PrintedByPugixml(value));
  EXPECT_EQ(Written(std::string("\0x", 2)), "<e a=\"\"/>");
}

TEST(XmlAttributeValue, Appends) {
  std::string text = "<e";
  // No quote or separator is added: each call only appends the escaped value to whatever text
  // already holds, and an empty value appends nothing.
  AppendXmlAttributeValue(text, "1 < 2");
  AppendXmlAttributeValue(text, "");
  AppendXmlAttributeValue(text, "&");
  EXPECT_EQ(text, "<e1 &lt; 2&amp;");
}

}  // namespace
}  // namespace zqrp
