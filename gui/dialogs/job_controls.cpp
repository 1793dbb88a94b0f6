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
  const bool restricted = form.Checked("chkPermissions") && form.Enabled("chkPermissions");
  form.SetEnabled("cbPermissionsPrint", restricted);
  form.SetEnabled("chkPermissionsCopy", restricted);
}

}  // namespace nimbra
