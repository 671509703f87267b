// Qt's own texts in the desktop's language: the standard context menus of the text fields
// and of the scroll bars, the buttons of standard message boxes, and whatever else Qt itself
// writes. The window's captions are the program's own, from its description, and are never
// translated.
#pragma once

#include <QString>
#include <QStringList>

namespace QtTexts {

// Installs Qt's translation of its base texts (qtbase) for the first of `languages` (most
// preferred first, as QLocale::uiLanguages() lists them) that there is one for, in place of
// the one an earlier call installed. English and C end the search: their texts are Qt's own.
// Russian is embedded in the executable; any other language is read from Qt's translations
// folder, when it is there (Debian's qt6-translations-l10n). Needs the application object.
// Returns the name of the translation installed ("ru"), or an empty string for none.
QString install(const QStringList &languages);

} // namespace QtTexts
