// Writes the fuzzer's dictionary of description words, as the layer knows them: the
// structure of a description, every registered class, every property of each (and of the
// objects and items within), every identifier a property takes, and the main form's class
// with its published handlers.
//
//   form_dictionary > form.dict
#include "class_registry.h"
#include "standard_controls.h"
#include "unit1.h"

#include <QApplication>
#include <QSet>
#include <QStringList>

#include <cstdio>

namespace {

// A tree node's items are tree nodes: each table is read once.
void addTable(const PropertyTable &table, QSet<QString> &words, QSet<const PropertyTable *> &read)
{
    if (read.contains(&table))
        return;
    read.insert(&table);
    for (const PropertyInfo *p : table.all()) {
        words.insert(p->name);
        for (const QString &identifier : p->identifiers)
            words.insert(identifier);
        if (p->itemProperties)
            addTable(p->itemProperties(), words, read);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerStandardControls();
    QSet<QString> words = {QStringLiteral("class"), QStringLiteral("name"), QStringLiteral("properties"),
                           QStringLiteral("children")};
    QSet<const PropertyTable *> read;
    for (const QString &className : ClassRegistry::names()) {
        words.insert(className);
        addTable(*ClassRegistry::properties(className), words, read);
    }
    const TForm1 form(nullptr);
    words.insert(QString::fromLatin1(form.formClass().className()));
    for (const FormClass::Handler &handler : form.formClass().handlers())
        words.insert(handler.name);

    QStringList sorted(words.begin(), words.end());
    sorted.sort();
    std::puts("# Words of form descriptions, written by form_dictionary from the layer's classes.");
    for (const QString &word : sorted)
        std::printf("\"\\\"%s\\\"\"\n", qUtf8Printable(word));
    // The structure and the values that make the reader's limits.
    for (const char *token : {"{", "}", "[", "]", ":", ",", "true", "false", "null", "-1", "0", "1e9", "2147483647",
                              "-2147483648", "[]", "{}"})
        std::printf("\"%s\"\n", token);
    return 0;
}
