// Qt's own texts in the desktop's language: the context menus of the real window's text
// fields (the memo, an edit, a combo box's field, the tree's in-place editor), a scroll
// bar's menu and the buttons of message boxes; and how the layer chooses a translation.
// CTest runs this program once per desktop locale, with LANG alone set
// (tst_qt_texts:ru_RU.UTF-8, tst_qt_texts:C.UTF-8), so that the translation comes in
// through the layer's set-up from the environment, as in the program; the rows of the
// other locale are skipped.
#include "layer_test.h"
#include "main_form.h"
#include "qt_texts.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <functional>

namespace {

enum class Field { Memo, Edit1, ComboBox1, TreeEditor };

// A menu item's text without its accelerator mark and without the shortcut after the tab.
QString itemText(const QAction *action)
{
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

// The items of the popup menu that `open` opens, in order, separators left out, or none if
// no menu opened; the menu is closed again. Qt's text fields pop theirs up and return, a
// scroll bar runs its own loop until the menu closes: a timer reads the menu inside that loop.
QStringList popupItems(const std::function<void()> &open)
{
    QStringList items;
    bool read = false;
    auto readMenu = [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (read || !menu)
            return;
        read = true;
        for (const QAction *action : menu->actions())
            if (!action->isSeparator())
                items << itemText(action);
        menu->close();
    };
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, readMenu);
    timer.start();
    open();
    if (!QTest::qWaitFor([&] {
            readMenu();
            return read;
        }))
        return {};
    return items;
}

// A right click at the middle of `widget`, as Qt sends it.
void rightClick(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, middle, widget->mapToGlobal(middle));
    QCoreApplication::sendEvent(widget, &event);
}

// The widget of `field` that takes the right click, shown on its page and with the focus.
QWidget *openField(TForm1 &form, Field field)
{
    if (field == Field::Edit1 || field == Field::ComboBox1) {
        QTabBar *bar = form.PageControl1->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    }
    QWidget *widget = nullptr;
    switch (field) {
    case Field::Memo:
        form.Memo1->textEdit()->setFocus();
        return form.Memo1->textEdit()->viewport();
    case Field::Edit1:
        widget = form.Edit1->lineEdit();
        break;
    case Field::ComboBox1:
        widget = form.ComboBox1->comboBox()->lineEdit();
        break;
    case Field::TreeEditor: {
        // F2 on a node, as the user opens the in-place editor.
        QTreeWidget *tree = form.TreeView1->treeWidget();
        tree->setFocus();
        tree->setCurrentItem(tree->topLevelItem(0));
        QTest::keyClick(tree, Qt::Key_F2);
        QLineEdit *editor = nullptr;
        if (!QTest::qWaitFor([&] { return (editor = tree->viewport()->findChild<QLineEdit *>()) && editor->isVisible(); }))
            return nullptr;
        return editor;
    }
    }
    widget->setFocus();
    return widget;
}

const QStringList kEnglishTextMenu = {"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"};
const QStringList kRussianTextMenu = {"Отменить действие", "Повторить действие", "Вырезать", "Копировать",
                                      "Вставить", "Удалить", "Выделить всё"};

// The locale this run's desktop has, as CTest gives it.
QString desktopLocale() { return qEnvironmentVariable("LANG"); }

} // namespace

// A row of the other desktop language is the other CTest entry's.
#define SKIP_OTHER_LOCALE(locale)                                                                 \
    do {                                                                                          \
        if ((locale) != desktopLocale())                                                          \
            QSKIP(qPrintable(QStringLiteral("the row of the CTest entry with LANG=%1").arg(locale))); \
    } while (false)

Q_DECLARE_METATYPE(Field)

class tst_QtTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textFieldMenu_data();
    void textFieldMenu();
    void scrollBarMenu_data();
    void scrollBarMenu();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void installChoosesTheFirstLanguageThatHasTexts_data();
    void installChoosesTheFirstLanguageThatHasTexts();
};

void tst_QtTexts::initTestCase()
{
    // What follows is meant for an environment with LANG alone, as CTest gives it.
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
        QVERIFY2(!qEnvironmentVariableIsSet(name), qPrintable(QStringLiteral("%1 is set").arg(QLatin1String(name))));
    QVERIFY2(desktopLocale() == QLatin1String("ru_RU.UTF-8") || desktopLocale() == QLatin1String("C.UTF-8"),
             "runs under LANG=ru_RU.UTF-8 or LANG=C.UTF-8, as its CTest entries do");
}

void tst_QtTexts::textFieldMenu_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Field>("field");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QStringList>("otherItems");
    const struct {
        const char *name;
        Field field;
    } fields[] = {{"memo", Field::Memo}, {"Edit1", Field::Edit1}, {"ComboBox1's field", Field::ComboBox1},
                  {"the tree's in-place editor", Field::TreeEditor}};
    for (const auto &f : fields) {
        QTest::addRow("%s, ru_RU.UTF-8", f.name) << "ru_RU.UTF-8" << f.field << kRussianTextMenu << kEnglishTextMenu;
        QTest::addRow("%s, C.UTF-8", f.name) << "C.UTF-8" << f.field << kEnglishTextMenu << kRussianTextMenu;
    }
}

void tst_QtTexts::textFieldMenu()
{
    QFETCH(QString, locale);
    QFETCH(Field, field);
    QFETCH(QStringList, items);
    QFETCH(QStringList, otherItems);
    SKIP_OTHER_LOCALE(locale);
    MainFormPtr form = showMainForm();
    QWidget *widget = openField(*form, field);
    QVERIFY(widget);

    const QStringList shown = popupItems([&] { rightClick(widget); });
    QCOMPARE(shown, items);
    for (const QString &other : otherItems)
        QVERIFY2(!shown.contains(other), qPrintable(other));
}

void tst_QtTexts::scrollBarMenu_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("ru_RU.UTF-8") << "ru_RU.UTF-8"
                                 << QStringList{"Прокрутить сюда", "К левой границе", "К правой границе", "На страницу влево",
                                                "На страницу вправо", "Прокрутить влево", "Прокрутить вправо"};
    QTest::newRow("C.UTF-8") << "C.UTF-8"
                             << QStringList{"Scroll here", "Left edge", "Right edge", "Page left", "Page right",
                                            "Scroll left", "Scroll right"};
}

// The tree's horizontal scroll bar, which shows when a node's text is wider than the tree.
void tst_QtTexts::scrollBarMenu()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, items);
    SKIP_OTHER_LOCALE(locale);
    MainFormPtr form = showMainForm();
    QTreeWidget *tree = form->TreeView1->treeWidget();
    tree->topLevelItem(0)->setText(0, QString(60, QLatin1Char('W')));
    QScrollBar *bar = tree->horizontalScrollBar();
    QTRY_VERIFY(bar->isVisible());

    QCOMPARE(popupItems([&] { rightClick(bar); }), items);
}

void tst_QtTexts::messageBoxButtons_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("layersBox");
    QTest::addColumn<QStringList>("buttons");
    // Qt's Russian for "OK" is "OK".
    QTest::newRow("the layer's error box, ru_RU.UTF-8") << "ru_RU.UTF-8" << true << QStringList{"OK"};
    QTest::newRow("the layer's error box, C.UTF-8") << "C.UTF-8" << true << QStringList{"OK"};
    QTest::newRow("a question box, ru_RU.UTF-8") << "ru_RU.UTF-8" << false << QStringList{"Да", "Нет", "Отмена"};
    QTest::newRow("a question box, C.UTF-8") << "C.UTF-8" << false << QStringList{"Yes", "No", "Cancel"};
}

// The box the layer shows for an error, with its one button, and a standard box with three.
void tst_QtTexts::messageBoxButtons()
{
    QFETCH(QString, locale);
    QFETCH(bool, layersBox);
    QFETCH(QStringList, buttons);
    SKIP_OTHER_LOCALE(locale);
    TApplication::setMessageBoxHandler(nullptr);
    const auto restore = qScopeGuard(
        [] { TApplication::setMessageBoxHandler([](const MessageBoxRequest &r) { LayerTest::shownBoxes().push_back(r); }); });

    QStringList shown;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            for (const QAbstractButton *b : box->buttons())
                shown << b->text().remove(QLatin1Char('&'));
            box->close();
        }
    });
    timer.start();
    if (layersBox) {
        TApplication::showMessageBox({QStringLiteral("Project1"), QStringLiteral("Кадры не загружены.")});
    } else {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Project1"), QStringLiteral("Сохранить?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.exec();
    }
    shown.sort();
    buttons.sort();
    QCOMPARE(shown, buttons);
}

void tst_QtTexts::installChoosesTheFirstLanguageThatHasTexts_data()
{
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("copy");
    QTest::newRow("Russian") << QLocale(QLocale::Russian, QLocale::Russia).uiLanguages() << "ru" << "Копировать";
    QTest::newRow("C") << QLocale::c().uiLanguages() << "" << "Copy";
    QTest::newRow("English first, then Russian") << QStringList{"en-US", "en", "ru-RU", "ru"} << "" << "Copy";
    QTest::newRow("German, from Qt's folder") << QStringList{"de-DE", "de"} << "de" << "Kopieren";
    QTest::newRow("none there, then Russian") << QStringList{"xx-YY", "xx", "ru"} << "ru" << "Копировать";
    QTest::newRow("none at all") << QStringList{"xx"} << "" << "Copy";
    QTest::newRow("nothing") << QStringList{} << "" << "Copy";
}

// The layer's choice of a translation from a list of languages, then the desktop's again.
void tst_QtTexts::installChoosesTheFirstLanguageThatHasTexts()
{
    QFETCH(QStringList, languages);
    QFETCH(QString, installed);
    QFETCH(QString, copy);
    const auto restore = qScopeGuard([] { QtTexts::install(QLocale::system().uiLanguages()); });
    QCOMPARE(QtTexts::install(languages), installed);
    QCOMPARE(QCoreApplication::translate("QLineEdit", "&Copy").remove(QLatin1Char('&')), copy);
    // One translator at most: a second call replaces the first.
    QCOMPARE(QtTexts::install(languages), installed);
    QCOMPARE(QCoreApplication::instance()->findChildren<QTranslator *>().size(), installed.isEmpty() ? 0 : 1);
}

LAYER_TEST_MAIN(tst_QtTexts)
#include "tst_qt_texts.moc"
