// Devices whose printer is reached through a library of their own (connection type DLL),
// through the built library: a stand-in library built by the tests records its loading.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Library.h"

namespace zqrp_abi {
namespace {

namespace fs = std::filesystem;

Result OpenWith(const std::string& aLibrary) {
  return Call("OPEN",
              "<r><Driver>ZQRP_GENERIC_10</Driver><LogId>Dll</LogId><Connection><Type>DLL</Type>"
              "<LibraryName>" +
                  aLibrary +
                  "</LibraryName></Connection><Parameters><Protocol>escpos</Protocol>"
                  "</Parameters></r>");
}

TEST(DllTransport, LoadsTheLibraryForTheDevicesLife) {
  const fs::path trace =
      fs::temp_directory_path() / ("dll_trace_" + std::to_string(::getpid()) + ".txt");
  fs::remove(trace);
  setenv("ZQRP_STANDIN_TRANSPORT_TRACE", PathUtf8(trace).c_str(), 1);
  const std::string library = std::string(ZQRP_PLUGIN_DIR) + "/StandInTransport" + kPluginSuffix;

  const Result opened = OpenWith(library);
  ASSERT_EQ(opened.status, 0) << opened.error;
  EXPECT_EQ(ReadFileBytes(trace), "load\n");
  const std::string handle = Between(opened.output, "<Handle>", "</Handle>");
  const std::string logFile = Between(opened.output, "<LogFileName>", "</LogFileName>");
  const Result printed =
      Call("PRINTNFR", "<r><Handle>" + handle +
                           "</Handle><NFReceipt><Lines><Text><Value>CIAO</Value><Alignment>left"
                           "</Alignment></Text></Lines></NFReceipt></r>");
  EXPECT_EQ(printed.status, 0) << printed.error;
  EXPECT_EQ(ReadFileBytes(trace), "load\n");
  EXPECT_EQ(Call("CLOSE", "<r><Handle>" + handle + "</Handle></r>").status, 0);
  EXPECT_EQ(ReadFileBytes(trace), "load\nunload\n");
  const std::string log = ReadFileBytes(logFile);
  for (const std::string& entry :
       {" - kIOHandler_Dll.Create:Loading DLL " + library + "\r\n",
        std::string(" - kIOHandler_Dll.Create:DLL Loaded successfully\r\n"),
        std::string(" - kIOHandler_Dll.Destroy:Unloading DLL\r\n"),
        std::string(" - kIOHandler_Dll.Destroy:DLL Unloaded Successfully\r\n")}) {
    EXPECT_NE(log.find(entry), std::string::npos) << entry << log;
  }
  unsetenv("ZQRP_STANDIN_TRANSPORT_TRACE");
  fs::remove(trace);
}

#ifdef _WIN32
// The system's message for an error code, without its full stop and line end.
std::string SystemMessage(DWORD aCode) {
  char text[512] = "";
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                aCode, 0, text, sizeof text, nullptr);
  while (length > 0 &&
         (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == '.')) {
    --length;
  }
  return std::string(text, length);
}
#endif

TEST(DllTransport, LibrariesThatCannotBeLoaded) {
  const fs::path folder = fs::temp_directory_path() / ("dll_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string missing = PathUtf8(folder / ("none" + std::string(kPluginSuffix)));
  const std::string text = PathUtf8(folder / ("text" + std::string(kPluginSuffix)));
  std::ofstream(Utf8Path(text)) << std::string(4096, 'x');
  struct Case {
    std::string library, error;
  };
  // The reason (the system's own but for a missing file, which reads as on Linux), then the
  // code (126: not found, 193: not a library).
#ifdef _WIN32
  const Case cases[] = {
      {missing, "Unable to Load Library " + missing + ". No such file or directory [126]"},
      {text, "Unable to Load Library " + text + ". " + SystemMessage(193) + " [193]"},
  };
#else
  const Case cases[] = {
      {missing, "Unable to Load Library " + missing + ". " + missing +
                    ": cannot open shared object file: No such file or directory [126]"},
      {text, "Unable to Load Library " + text + ". " + text + ": invalid ELF header [193]"},
  };
#endif
  for (const Case& c : cases) {
    const Result result = OpenWith(c.library);
    EXPECT_EQ(result.status, -1) << c.library;
    EXPECT_EQ(result.error, c.error);
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zqrp_abi
