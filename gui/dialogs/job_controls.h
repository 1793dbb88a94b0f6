#pragma once
// Controls of the per-job settings dialog that depend on others. Run after loading and on
// every change of the append name, either password or the permissions check box.
//  - The append position is usable only with an append name (blanks count as a name).
//  - The key length needs an owner password; the user password, the permissions frame and its
//    check box follow the key length.
//  - How printing and copying are allowed is usable only while permissions are set and usable.
// The rules only enable what their fields allow; a control the administrator disabled is
// disabled again by the dialog after every run of the rules.
namespace nimbra {

class FormControls;

void UpdateJobControls(FormControls& form);

}  // namespace nimbra
