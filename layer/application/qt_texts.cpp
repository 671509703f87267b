#include "qt_texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The translator is a child of the application object, found again by its name: it goes
// with Qt, and nothing of it is left to destroy after main.
const QLatin1StringView kTranslatorName("QtTexts");

// A language (with underscores) whose texts Qt has already: English, and the C locale.
bool isQtsOwn(const QString &name)
{
    const QString language = name.section(QLatin1Char('_'), 0, 0);
    return language == QLatin1String("C") || language == QLatin1String("POSIX")
        || language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0;
}

} // namespace

QString QtTexts::install(const QStringList &languages)
{
    QCoreApplication *application = QCoreApplication::instance();
    // Deleting it takes it out of the application's translators.
    delete application->findChild<QTranslator *>(kTranslatorName, Qt::FindDirectChildrenOnly);

    // The embedded one first: the window's users get the translation that was tested with
    // the program, and nothing is read from the disk for them.
    const QString folders[] = {QStringLiteral(":/layer/translations"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &language : languages) {
        // "ru-RU", then "ru": the whole tag first, then shorter and shorter.
        QString name = language;
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (isQtsOwn(name))
            return {};
        for (;;) {
            for (const QString &folder : folders) {
                const QString file = folder + QLatin1String("/qtbase_") + name + QLatin1String(".qm");
                if (!QFileInfo::exists(file))
                    continue;
                auto *translator = new QTranslator(application);
                translator->setObjectName(kTranslatorName);
                if (translator->load(file) && QCoreApplication::installTranslator(translator))
                    return name;
                delete translator;
            }
            const qsizetype cut = name.lastIndexOf(QLatin1Char('_'));
            if (cut <= 0)
                break;
            name.truncate(cut);
        }
    }
    return {};
}
