/*
 * Sets up a test person's environment under one folder and scripts answers to the next modal
 * window: message box, file dialog or macro picker. Each answer is queued through WhenModalShown
 * before the click that opens the window, and it closes the window itself when the window is of
 * the wrong kind, so the blocked code under test returns and the test can go on.
 */
#include "tests/ui/qt_dialogs_support.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/files.h"
#include "settings/folders.h"
#include "settings/localisation.h"
#include "settings/log.h"
#include "tests/ui/qt_app_support.h"

namespace nimbra::test {

DialogUser::DialogUser(const std::string& folder, const std::string& language) {
  Application();
  // The language file follows the locale (settings/localisation.h); English is the C locale.
  env_.Unset("LANGUAGE");
  // The locale variables are cleared so that only LC_ALL decides the language file.
  env_.Unset("LC_MESSAGES");
  env_.Unset("LANG");
  // "en" uses the C locale; any other language becomes, for example, "de_DE.UTF-8".
  env_.Set("LC_ALL", language == "en" ? "C.UTF-8" : language + ".UTF-8");
  env_.Set("XDG_CONFIG_HOME", folder + "/config");
  env_.Set("HOME", folder + "/home");
  env_.Set("NIMBRA_APP_FOLDER", folder + "/app");
  env_.Set("NIMBRA_REGISTRY", folder + "/registry.reg");
  env_.Set("TMPDIR", folder + "/tmp");
  MkDirRecurse(folder + "/app");
  MkDirRecurse(folder + "/tmp");
  log_.SetSessionId("test");
  // Built after the environment is set, from the language files in the build's data folder.
  labels_ = Labels(std::string(NIMBRA_BINARY_DIR) + "/data");
}

void AnswerNextMessage(QMessageBox::StandardButton button, QStringList* texts) {
  WhenModalShown([button, texts](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    if (!box) {
      ADD_FAILURE() << "expected a message box, got " << window.metaObject()->className();
      // A window of the wrong kind is rejected so the blocked code under test returns.
      static_cast<QDialog&>(window).done(QDialog::Rejected);
      return;
    }
    if (texts) texts->append(box->text());
    box->button(button)->click();
  });
}

void ChooseInNextFileDialog(const QString& fileName) {
  WhenModalShown([fileName](QWidget& window) {
    auto* dialog = qobject_cast<QFileDialog*>(&window);
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) {
      ADD_FAILURE() << "expected a file dialog, got " << window.metaObject()->className();
      static_cast<QDialog&>(window).done(QDialog::Rejected);
      return;
    }
    name->setText(fileName);
    // Enter accepts the dialog with the typed name.
    QTest::keyClick(name, Qt::Key_Return);
    // A dialog that did not take the name would keep the test waiting.
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
  });
}

void ChooseInNextMacroPicker(int row) {
  WhenModalShown([row](QWidget& window) {
    auto* list = window.findChild<QListWidget*>("lstMacros");
    if (!list) {
      ADD_FAILURE() << "expected the macro picker, got " << window.metaObject()->className();
    } else if (row >= 0) {
      // The row is selected first, then Enter takes it.
      list->setCurrentRow(row);
      QTest::keyClick(list, Qt::Key_Return);
    } else {
      QTest::keyClick(list, Qt::Key_Escape);
    }
    // Closes the picker when Enter or Esc left it open, or when the window was of the wrong kind.
    if (window.isVisible()) static_cast<QDialog&>(window).done(QDialog::Rejected);
  });
}

}  // namespace nimbra::test
