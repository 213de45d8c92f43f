/*
 * Loads a transport library from the plugin folder through kIOHandler_Dll and checks both how
 * exported procedures are looked up and what each transport operation of the handler returns.
 */
#include "io/IOHandlerDll.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace zqrp {
namespace {

TEST(IOHandlerDll, EntryPointsAndTheTransportOperations) {
  kConnection connection;
  connection.fConnectionType = zqConnectionType::DLL;
#ifdef _WIN32
  connection.fLibraryName = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport.dll";
#else
  connection.fLibraryName = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport.so";
#endif
  kIOHandler_Dll handler(connection, "", "");
  using Version = int (*)();
  // GetAddress returns an untyped address; it is cast to the procedure's function type and called,
  // and must report version 1.
  EXPECT_EQ(reinterpret_cast<Version>(handler.GetAddress("TRANSPORTVERSION"))(), 1);
  // An unknown procedure name raises an exception naming it.
  EXPECT_EQ(test::ErrorOf([&] { handler.GetAddress("MISSING"); }),
            "Unable to get address for procedure MISSING");
  EXPECT_TRUE(handler.Write("anything"));
  EXPECT_TRUE(handler.GetConnected());
  EXPECT_TRUE(handler.Disconnect());
  EXPECT_EQ(handler.ReadChars(10), "");
  EXPECT_EQ(handler.ReadUpTo({'\n'}), "");
  EXPECT_EQ(handler.DecodeError(5), "");
  EXPECT_EQ(test::ErrorOf([&] { handler.ReadAll(); }), "ReadAll Unsupported");
  EXPECT_EQ(test::ErrorOf([&] { handler.InputBufferContainsData(); }),
            "InputBufferContainsData Unsupported");
}

}  // namespace
}  // namespace zqrp
