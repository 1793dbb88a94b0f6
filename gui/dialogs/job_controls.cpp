#include "gui/dialogs/job_controls.h"

#include "gui/dialogs/form_controls.h"

namespace nimbra {

void UpdateJobControls(FormControls& form) {
  form.SetEnabled("cbAppendPosition", !form.Text("txtAppendFileName").empty());
  const bool encrypted = !form.Text("txtOwnerPassword").empty();
  for (const char* control :
       {"cbKeyLength", "txtUserPassword", "framePermissions", "chkPermissions"}) {
    form.SetEnabled(control, encrypted);
  }
  // From the rules' own inputs, not from whether the check box is enabled: the dialog may have
  // disabled it for the administrator afterwards, and that lock is not this rule's business.
  const bool restricted = encrypted && form.Checked("chkPermissions");
  form.SetEnabled("cbPermissionsPrint", restricted);
  form.SetEnabled("chkPermissionsCopy", restricted);
}

}  // namespace nimbra
