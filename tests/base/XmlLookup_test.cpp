/*
 * Tests kXmlLookup, which returns a node's first child element of a given name, in both its plain
 * form and the form built by kXmlLookup::Indexed. Lookups run out of document order and repeat,
 * against documents with duplicate names, a comment node, twenty children and sixty children.
 * Every answer must be the first element of that name, or an empty node when there is none.
 */
#include "base/XmlLookup.h"

#include <gtest/gtest.h>

#include <string>

namespace zqrp {
namespace {

// text().get() yields an empty string for an empty node, so a missing child reads as "".
std::string TextOf(const pugi::xml_node& aNode) {
  return aNode.text().get();
}

TEST(XmlLookupTest, FindsTheFirstElementOfANameInAnyOrderOfLookups) {
  pugi::xml_document document;
  ASSERT_TRUE(
      document.load_string("<r><a>1</a><b>2</b><a>3</a><c>4</c><b>5</b><!-- x --><d>6</d></r>"));
  const pugi::xml_node root = document.document_element();
  for (const bool indexed : {true, false}) {
    // Both forms must give identical answers, so the same checks run once with each.
    const kXmlLookup lookup = indexed ? kXmlLookup::Indexed(root) : kXmlLookup(root);
    // Out of document order, repeated and absent names: always the first of its name.
    for (const char* name : {"d", "a", "c", "b", "a", "d", "b", "missing", "c"}) {
      const pugi::xml_node found = lookup.child(name);
      // Expected texts are the first occurrences: a gives "1", not "3", and b gives "2", not "5".
      const std::string expected = std::string(name) == "missing" ? ""
                                   : std::string(name) == "a"     ? "1"
                                   : std::string(name) == "b"     ? "2"
                                   : std::string(name) == "c"     ? "4"
                                                                  : "6";
      EXPECT_EQ(TextOf(found), expected) << name << (indexed ? " indexed" : "");
      // An absent name yields a null node, which converts to false.
      EXPECT_EQ(static_cast<bool>(found), std::string(name) != "missing") << name;
    }
  }
}

TEST(XmlLookupTest, ChildrenBeyondTheDirectScanAreFoundByTheirHashes) {
  std::string xml = "<r>";
  for (int i = 0; i < 20; ++i) {
    xml += "<f" + std::to_string(i) + ">" + std::to_string(i) + "</f" + std::to_string(i) + ">";
  }
  // A second f3 after the twenty children must not shadow the first one, whose text is "3".
  xml += "<f3>again</f3></r>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(xml.c_str()));
  const kXmlLookup lookup = kXmlLookup::Indexed(document.document_element());
  EXPECT_EQ(TextOf(lookup.child("f19")), "19");
  EXPECT_EQ(TextOf(lookup.child("f3")), "3");
  EXPECT_EQ(TextOf(lookup.child("f0")), "0");
  EXPECT_FALSE(lookup.child("f20"));
  // Names are matched case-sensitively: "F1" finds nothing although f1 exists.
  EXPECT_FALSE(lookup.child("F1"));
}

TEST(XmlLookupTest, ManyChildrenAreLookedUpWithoutTheIndex) {
  std::string xml = "<r>";
  for (int i = 0; i < 60; ++i)
    xml += "<e" + std::to_string(i) + ">" + std::to_string(i) + "</e" + std::to_string(i) + ">";
  // e5 is repeated after sixty children, to check that the first one still wins at this size.
  xml += "<e5>again</e5></r>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(xml.c_str()));
  const kXmlLookup lookup = kXmlLookup::Indexed(document.document_element());
  EXPECT_EQ(TextOf(lookup.child("e59")), "59");
  EXPECT_EQ(TextOf(lookup.child("e5")), "5");
  EXPECT_FALSE(lookup.child("e60"));
}

}  // namespace
}  // namespace zqrp
