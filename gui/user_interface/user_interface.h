#pragma once
// The one way the job reaches the person at the screen: messages, dialogs and progress. The
// implementations are the headless one (gui/driver: no display), the Qt one (gui/ui) and the
// scripted fakes of the tests; nothing here knows which toolkit is behind it. README.md says how
// the job and the toolkit's event loop meet.
#include "gui/user_interface/dialogs.h"
#include "gui/user_interface/messages.h"
#include "gui/user_interface/progress.h"

namespace nimbra {

class UserInterface : public Messages, public Dialogs, public Progress {};

}  // namespace nimbra
