#include "layout/Substitute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

namespace zqrp::layout {
namespace {

VariableList SampleVariables() {
  VariableList variables;
  variables.Set("Description", "CAFFE ESPRESSO");
  variables.Set("Qty", "2");
  variables.Set("Price", "1.50");
  variables.Set("AB", "X");
  variables.Set("A", "1");
  variables.Set("City", "Città di Forlì");
  return variables;
}

TEST(VariableListTest, OnlyLettersMatchInTheOtherCase) {
  VariableList variables;
  // Pairs of names whose bytes differ only in the bit that tells the cases of letters apart.
  const std::vector<std::pair<std::string, std::string>> different = {
      {"a-b", std::string("a\rb")},
      {"a@", "a`"},
      {"x[1]", "x{1]"},
      {"long.name_with^x", "long.name_with~x"},
      {"#line", std::string("\x03line")}};
  for (const auto& [first, second] : different) {
    variables.Clear();
    variables.Set(first, "1");
    EXPECT_EQ(variables.Get(second), "") << first;
    variables.Set(second, "2");
    EXPECT_EQ(variables.Get(first), "1") << first;
    EXPECT_EQ(variables.Get(second), "2") << first;
  }
  variables.Clear();
  variables.Set("References.OriginalReceipt.ReceiptNumber", "7");
  EXPECT_EQ(variables.Get("REFERENCES.originalreceipt.RECEIPTNUMBER"), "7");
  EXPECT_EQ(variables.Get("References.OriginalReceipt.ReceiptNumbe"), "");
}

TEST(VariableListTest, ClearForgetsEveryVariableAndTheOrderStartsAgain) {
  VariableList variables;
  variables.Set("Qty", "2");
  variables.Set("Description", "CAFFE");
  variables.Clear();
  EXPECT_TRUE(variables.Empty());
  EXPECT_TRUE(variables.Entries().empty());
  EXPECT_FALSE(variables.Contains("Qty"));
  variables.Set("Description", "TE");
  variables.Set("QTY", "3");
  const auto entries = variables.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"description", "TE"}));
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"qty", "3"}));
  variables.Remove("qty");
  EXPECT_EQ(variables.Entries().size(), 1u);
  EXPECT_FALSE(variables.Empty());
}

// A handle reads and writes the same variable as its name in any case, and keeps working
// across Clear; resolving a name adds no variable.
TEST(VariableListTest, HandlesAreTheirVariable) {
  VariableList variables;
  const VariableList::Handle quantity = variables.Resolve("Qty");
  EXPECT_TRUE(variables.Empty());
  EXPECT_EQ(variables.Get(quantity), "");
  variables.Set("Description", "CAFFE");
  variables.Set(quantity, "2");
  EXPECT_EQ(variables.Get("QTY"), "2");
  variables.Set("qty", "3");
  EXPECT_EQ(variables.Get(quantity), "3");
  const auto entries = variables.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1], (std::pair<std::string, std::string>{"qty", "3"}));
  variables.Remove(quantity);
  EXPECT_FALSE(variables.Contains("Qty"));
  EXPECT_EQ(variables.Entries().size(), 1u);
  variables.Set(quantity, "4");
  variables.Set(quantity, "");  // an empty value removes it, as by name
  EXPECT_EQ(variables.Entries().size(), 1u);
  variables.Clear();
  EXPECT_TRUE(variables.Empty());
  variables.Set(quantity, "5");
  EXPECT_EQ(variables.Get("qty"), "5");
  EXPECT_EQ(variables.Entries().size(), 1u);
}

// Clear empties every variable set since the last one, also in copies and moved lists, and
// after a variable has been set and removed many times.
TEST(VariableListTest, ClearReachesEveryVariableSet) {
  VariableList variables;
  for (int i = 0; i < 1000; ++i) {
    variables.Set("Value", "x");
    variables.Remove("Value");
  }
  variables.Set("Value", "kept");
  variables.Set("Other", "1");
  VariableList copy(variables);
  VariableList assigned;
  assigned = variables;
  VariableList moved(std::move(copy));
  variables.Clear();
  EXPECT_TRUE(variables.Empty());
  EXPECT_FALSE(variables.Contains("Value"));
  EXPECT_EQ(moved.Get("Value"), "kept");
  EXPECT_EQ(assigned.Get("Other"), "1");
  moved.Clear();
  assigned.Clear();
  for (const VariableList* list : {&moved, &assigned}) {
    EXPECT_TRUE(list->Empty());
    EXPECT_EQ(list->Get("Value"), "");
    EXPECT_EQ(list->Get("Other"), "");
    EXPECT_TRUE(list->Entries().empty());
  }
}

TEST(VariableListTest, CopiesAndMovesKeepTheirOwnVariables) {
  VariableList first;
  first.Set("Qty", "2");
  VariableList copy = first;
  copy.Set("Qty", "3");
  EXPECT_EQ(first.Get("Qty"), "2");
  EXPECT_EQ(copy.Get("Qty"), "3");
  VariableList moved = std::move(first);
  EXPECT_EQ(moved.Get("Qty"), "2");
  first.Set("Qty", "4");  // NOLINT: a moved-from list is empty and usable
  EXPECT_EQ(first.Get("Qty"), "4");
  EXPECT_EQ(moved.Get("Qty"), "2");
  copy = moved;
  moved.Set("Qty", "5");
  EXPECT_EQ(copy.Get("Qty"), "2");
  // A name in a buffer that later holds another name.
  std::string name = "Price";
  copy.Set(name, "1.50");
  name = "Qtx";
  EXPECT_EQ(copy.Get(name), "");
  name = "Qty";
  EXPECT_EQ(copy.Get(name), "2");
}

TEST(VariableListTest, ManyNamesKeepTheirValues) {
  // More names than the list remembers lookups for: every lookup stays right.
  std::vector<std::string> names;
  for (int i = 0; i < 1500; ++i) names.push_back("Name" + std::to_string(i));
  VariableList variables;
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      variables.Set(names[i], std::to_string(i + round));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      ASSERT_EQ(variables.Get(names[i]), std::to_string(i + round)) << names[i];
    }
  }
  variables.Remove(names[7]);
  EXPECT_EQ(variables.Get("NAME7"), "");
  EXPECT_EQ(variables.Entries().size(), names.size() - 1);
}

TEST(VariableListTest, KeepsLowerCasedNamesAndReadsThemWithoutRegardToCase) {
  VariableList variables;
  EXPECT_TRUE(variables.Empty());
  variables.Set("Description", "CAFFE");
  variables.Set("Qty", "2");
  ASSERT_EQ(variables.Entries().size(), 2u);
  EXPECT_EQ(variables.Entries()[0].first, "description");
  EXPECT_EQ(variables.Entries()[1].first, "qty");
  EXPECT_EQ(variables.Get("DESCRIPTION"), "CAFFE");
  EXPECT_EQ(variables.Get("description"), "CAFFE");
  EXPECT_TRUE(variables.Contains("QTY"));
  EXPECT_EQ(variables.Get("Missing"), "");
  EXPECT_FALSE(variables.Contains("Missing"));

  variables.Set("DESCRIPTION", "TE");  // same variable, same place
  ASSERT_EQ(variables.Entries().size(), 2u);
  EXPECT_EQ(variables.Entries()[0].first, "description");
  EXPECT_EQ(variables.Get("Description"), "TE");

  variables.Set("description", "");  // an empty value removes it
  EXPECT_FALSE(variables.Contains("Description"));
  ASSERT_EQ(variables.Entries().size(), 1u);
  variables.Set("Missing", "");
  EXPECT_EQ(variables.Entries().size(), 1u);
  variables.Remove("QTY");
  EXPECT_TRUE(variables.Empty());
  variables.Set("Size", "2");
  variables.Clear();
  EXPECT_TRUE(variables.Empty());
}

TEST(SubstituteVariablesTest, ReplacesPlaceholders) {
  const VariableList variables = SampleVariables();
  struct Case {
    const char* text;
    const char* result;
  };
  const std::vector<Case> cases = {
      {"{{Description}}", "CAFFE ESPRESSO"},
      {"{{description}}", "CAFFE ESPRESSO"},
      {"{{DESCRIPTION}}", "CAFFE ESPRESSO"},
      {"{{Missing}}", ""},
      {"[{{Missing}}]", "[]"},
      // Start and length, in characters.
      {"{{Description:7}}", "ESPRESSO"},
      {"{{Description:1:5}}", "CAFFE"},
      {"{{Description:7:3}}", "ESP"},
      {"{{Description:7:0}}", "ESPRESSO"},
      {"{{Description:7:-1}}", "ESPRESSO"},
      {"{{Description:7:100}}", "ESPRESSO"},
      {"{{Description:1}}", "CAFFE ESPRESSO"},
      {"{{Description:1:0}}", "CAFFE ESPRESSO"},
      {"{{Description:0:5}}", "CAFFE"},
      {"{{Description:-3:5}}", "CAFFE"},
      {"{{Description:14}}", "O"},
      {"{{Description:15}}", ""},
      {"{{Description:20:2}}", ""},
      {"{{Description::5}}", "CAFFE"},
      {"{{Description:x:5}}", "CAFFE"},
      {"{{Description:7:x}}", "ESPRESSO"},
      {"{{Description: 7: 3}}", "ESP"},
      {"{{Description:7 :3}}", "CAF"},
      {"{{Description:+7:+3}}", "ESP"},
      {"{{Description:7:3:9}}", "ESP"},
      {"{{Description:99999999999}}", "CAFFE ESPRESSO"},
      {"{{City:5:1}}", "à"},
      {"{{City:10}}", "Forlì"},
      {"{{City:1:5}}", "Città"},
      // Text around and several placeholders.
      {"Tot: {{Price}} EUR", "Tot: 1.50 EUR"},
      {"{{Qty}} x {{Price}}", "2 x 1.50"},
      {"{{Qty}}{{Price}}", "21.50"},
      {"{{Price}} {{Price}}", "1.50 1.50"},
      {"{{Qty:1:1}}-{{Qty}}-{{qty}}", "2-2-2"},
      {"", ""},
      {"no placeholders", "no placeholders"},
      // At least two characters between the braces.
      {"{{A}}", "{{A}}"},
      {"{{AB}}", "X"},
      {"{{A}} {{AB}}", "{{A}} X"},
      {"{{}}", "{{}}"},
      {"{{ }}", "{{ }}"},
      // Malformed braces stay as written.
      {"{{Qty}", "{{Qty}"},
      {"{Qty}}", "{Qty}}"},
      {"{ {Qty}}", "{ {Qty}}"},
      {"{{Qty} }", "{{Qty} }"},
      {"{{Desc{{Qty}}", "{{Desc2"},
      {"{{Qty{x}}", "{{Qty{x}}"},
      {"}}{{Qty}}{{", "}}2{{"},
      // The match runs to the last "}}" before the next "{", and its first character may be
      // anything, braces and line breaks included.
      {"{{Qty}} }}", ""},
      {"{{Qty}} }} {{Price}}", " 1.50"},
      {"{{{Qty}}", ""},
      {"{{\nQty}}", ""},
      {"{{}Qty}}", ""},
      {"{{ Qty}}", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SubstituteVariables(c.text, variables), c.result) << "'" << c.text << "'";
  }
}

// The view gives the same texts as the copy, and copies only what it has to compose.
TEST(SubstituteVariablesTest, ViewsCopyOnlyComposedTexts) {
  VariableList variables;
  variables.Set("Desc", "CAFFE");
  std::string storage;
  const std::string_view literal = "TOTALE";
  EXPECT_EQ(SubstituteVariablesView(literal, variables, storage).data(), literal.data());
  const std::string_view single = SubstituteVariablesView("{{Desc}}", variables, storage);
  EXPECT_EQ(single, "CAFFE");
  EXPECT_TRUE(storage.empty());
  EXPECT_EQ(SubstituteVariablesView("{{Desc:2:3}}", variables, storage), "AFF");
  EXPECT_EQ(SubstituteVariablesView("{{Other}}", variables, storage), "");
  EXPECT_EQ(SubstituteVariablesView("x {{Desc}} y", variables, storage), "x CAFFE y");
  EXPECT_EQ(storage, "x CAFFE y");
  for (const char* text : {"{{Desc}}{{Desc}}", "{{}}", "{{Desc}", "a{{Desc}}"}) {
    EXPECT_EQ(SubstituteVariablesView(text, variables, storage),
              SubstituteVariables(text, variables))
        << text;
  }
}

TEST(SubstituteVariablesTest, EachMatchReplacesEveryOccurrenceInTheResultSoFar) {
  VariableList variables;
  variables.Set("aa", "X");
  variables.Set("bb", "{{aa}}");
  // Matches come from the text as given; each one replaces its text in the result so far.
  EXPECT_EQ(SubstituteVariables("{{aa}} {{bb}}", variables), "X {{aa}}");
  EXPECT_EQ(SubstituteVariables("{{bb}} {{aa}}", variables), "X X");
  // Exact, case-sensitive replacement: each spelling is its own match.
  EXPECT_EQ(SubstituteVariables("{{AA}} {{aa}} {{Aa}}", variables), "X X X");
  variables.Set("cc", "{{CC}}");
  EXPECT_EQ(SubstituteVariables("{{cc}}", variables), "{{CC}}");
}

TEST(SubstituteVariablesTest, ValuesThatMultiplyTheTextAreStopped) {
  // Every pass of a repeated placeholder whose value holds it twice doubles the text: 40
  // passes would make a terabyte.
  VariableList variables;
  variables.Set("pp", "{{pp}}{{pp}}");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "{{pp}} ";
  EXPECT_EQ(test::ErrorOf([&] { SubstituteVariables(text, variables); }),
            "A text of more than 1 MB after its placeholders were filled");
  // A few passes stay within bounds, and are what they always were.
  EXPECT_EQ(SubstituteVariables("{{pp}}-{{pp}}", variables),
            "{{pp}}{{pp}}{{pp}}{{pp}}-{{pp}}{{pp}}{{pp}}{{pp}}");
}

}  // namespace
}  // namespace zqrp::layout
