// config (on PATH as nimbra-creator-config): see config_tool.h.
#include <iostream>

#include "configtool/config_tool.h"
#include "objects/object_factory.h"

int main(int argc, char** argv) {
  return nimbra::ConfigMain(argc, argv, std::cout, std::cerr,
                            [] { return nimbra::CreateObject(nimbra::kSettingsProgId); });
}
