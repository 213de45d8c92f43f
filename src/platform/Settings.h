#pragma once

#include <string>

#include "platform/Regional.h"

namespace zqrp::platform {

// What the library takes from its environment, read once.
struct Settings {
  std::string home;      // ZQRP_HOME: log files, counters, relative layout and image files
  std::string homeNote;  // why home is not the program's folder when ZQRP_HOME is not set
  // ZQRP_ANSI_CODEPAGE, else the system's (1252 on Linux): the "system" code page of requests
  int ansiCodePage = 1252;
  std::string mailQueue;  // ZQRP_MAILQUEUE: root of the e-mail queue folders
  std::string caFile;     // ZQRP_CA_FILE: the certificate authorities HTTPS peers are checked
                          // against; empty: the system's trust store
  RegionalSettings regional;

  static Settings FromEnvironment();
  // The process's settings, read from the environment at first use (at library load).
  static const Settings& Current();
};

}  // namespace zqrp::platform
