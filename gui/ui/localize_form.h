#pragma once
// Translates a form from the language file: its caption, its tool tip and those of every control
// on it, and the entries of its lists, each through the Localize of the labels its owner hands
// over (texts without a "[Ln]" label stay as they are).
//
// Qt keeps every text as Unicode and finds a font with the glyphs of each script by itself, so
// the dialog character set of the language file (Labels::DialogCharset) needs no font change here:
// a Japanese or Korean translation shows as it is.
#include <QString>

class QWidget;

namespace nimbra {

class Labels;

// Labels::Localize for a Qt text.
QString LocalizedText(const Labels& labels, const QString& text);

void LocalizeForm(const Labels& labels, QWidget& form);

}  // namespace nimbra
