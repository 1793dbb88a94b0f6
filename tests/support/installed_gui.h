#pragma once
// This build's converter, laid out as the installation lays it out. Tests that run gui as
// another user run such a copy: the build folder lies inside the checkout, which that user may
// not be able to enter (a checkout under root's 0700 home, or in a `mktemp -d` folder).
#include <string>

namespace nimbra::test_support {

// Makes `appFolder` (mode 0755) an application folder: this build's gui and, beside it, its
// desktop module and the PDF/A definition, readable by every user. False when that cannot be
// done.
bool InstallGui(const std::string& appFolder);

}  // namespace nimbra::test_support
