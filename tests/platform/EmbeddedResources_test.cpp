#include "platform/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace zqrp::platform {
namespace {

TEST(EmbeddedResources, FoundByNameWithoutRegardToCase) {
  const auto table = FindResource("VERSION.TXT");
  ASSERT_TRUE(table.has_value());
  EXPECT_NE(table->find("$VERSION=1.46"), std::string_view::npos);
  EXPECT_TRUE(FindResource("version").has_value());
  EXPECT_FALSE(FindResource("missing.xml").has_value());
  EXPECT_FALSE(FindResource("").has_value());
}

}  // namespace
}  // namespace zqrp::platform
