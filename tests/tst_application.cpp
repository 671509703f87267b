// The application object: its title, the texts of its error boxes, what happens when a
// form cannot be built or its creation handler fails, the main form, and Run.
#include "layer_test.h"
#include "main_form.h"

#include "class_registry.h"
#include "exceptions.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QTreeWidget>

#include <stdexcept>

// Lets a std::exception_ptr be a column of the startupErrorText table; addColumn and QFETCH work
// only with types known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// The main form's description, read into a form whose creation handler fails.
class TFailingForm1 : public TForm {
public:
    enum class Failure { LayerError, StandardError };
    // Static because CreateForm makes the form and runs its handler in one call, which leaves no
    // moment to set a member on the object. The value outlives a row, so the test sets it before
    // each creation.
    static inline Failure failure = Failure::LayerError;
    int handlerCalls = 0;

    using TForm::TForm;
    const FormClass &formClass() const override
    {
        // Published under the name of the main form, so that form's description is the one read,
        // while FormCreate is bound to the failing handler of this class.
        static const FormClass published = FormClass("TForm1").handler("FormCreate", &TFailingForm1::FormCreate);
        return published;
    }
    void FormCreate(TObject *)
    {
        // Counted before the throw, so a handler that fails still leaves a trace and a second call
        // would show as 2.
        ++handlerCalls;
        if (failure == Failure::LayerError)
            throw EReadError(QStringLiteral("Кадры не загружены"));
        throw std::runtime_error("out of paper!");
    }
};

// A form class whose description is not among the resources.
class TForm9 : public TForm {
public:
    using TForm::TForm;
    const FormClass &formClass() const override
    {
        // The name is what the description is looked up by; the test expects it back in "Resource
        // TForm9 not found".
        static const FormClass published("TForm9");
        return published;
    }
};

// Controls whose own code fails while `failing` says so, as a control's code may fail in the
// middle of an event Qt hands it (a value it refuses, memory running out): the page control
// when it is placed, the edit when its widget is made.
class TFailingPageControl : public TPageControl {
public:
    static inline bool failing = false;
    using TPageControl::TPageControl;

protected:
    void applyBounds() override
    {
        if (failing)
            throw EReadError(QStringLiteral("Страница не помещается"));
        TPageControl::applyBounds();
    }
};

class TFailingEdit : public TEdit {
public:
    static inline bool failing = false;
    using TEdit::TEdit;

protected:
    QWidget *createWidget() override
    {
        if (failing)
            throw EReadError(QStringLiteral("Поле не создано"));
        return TEdit::createWidget();
    }
};

// Where Qt hands the layer the event whose handling fails.
enum class Boundary { WindowResized, HeldPageMade };

// Each raises an error of its own from a place of its own.
[[gnu::noinline]] void raiseHere() { throw EReadError(QStringLiteral("here")); }
// Kept out of line so that each throw stays at a code address of its own, which
// errorRemembersWhereItWasRaised compares.
[[gnu::noinline]] void raiseThere() { throw EReadError(QStringLiteral("there")); }
[[gnu::noinline]] void raiseDerived() { throw EClassNotFound(QStringLiteral("derived")); }

// The error that `raise` throws, raised in a function of its own.
template <class Raise>
[[gnu::noinline]] std::exception_ptr caught(Raise raise)
{
    try {
        raise();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Calls through a pointer, so the three raising functions share one call site here and a
// difference in the result can come only from the throw itself. Null means that nothing was thrown
// or that the error carried no address.
const void *addressOf(void (*raise)())
{
    try {
        raise();
    } catch (const Exception &e) {
        return e.address();
    }
    return nullptr;
}

} // namespace

Q_DECLARE_METATYPE(TFailingForm1::Failure)
Q_DECLARE_METATYPE(Boundary)

class tst_Application : public QObject {
    Q_OBJECT
private slots:
    void init() { LayerTest::shownBoxes().clear(); }
    void title_data();
    void title();
    void exceptionBoxText_data();
    void exceptionBoxText();
    void startupErrorText_data();
    void startupErrorText();
    void errorRemembersWhereItWasRaised();
    void handledErrorGoesToABoxCaptionedWithTheTitle();
    void failingCreationHandler_data();
    void failingCreationHandler();
    void missingDescription();
    void mainFormIsSetWhileFormCreateRuns();
    void mainFormIsTheFirstAndForgottenWhenDestroyed();
    void runShowsTheMainFormAndDestroysTheFormsAtTheEnd();
    void errorWhileTheLoopRunsIsReportedAndTheProgramGoesOn_data();
    void errorWhileTheLoopRunsIsReportedAndTheProgramGoesOn();
    void errorThatCrossesQtEndsTheProgramWithExitCode1();
    void errorRepeatedWhileItsBoxIsOpenEndsTheProgram();
};

// The rows fix the steps of the rule: drop the folder, cut at the first dot, keep the first
// character and lower the rest. "/opt/x/PROJECT1.EXE" becomes "PROJECT1.EXE", then "PROJECT1",
// then "Project1".
void tst_Application::title_data()
{
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    QTest::newRow("folder removed, capitals after the first lowered") << "/opt/x/PROJECT1.EXE" << "Project1";
    QTest::newRow("cut at the first of several dots") << "my.prog.v2" << "my";
    QTest::newRow("lower case stays") << "project1" << "project1";
    QTest::newRow("first character kept in lower case") << "/usr/bin/pERSONNEL" << "personnel";
    QTest::newRow("dots in the folder do not count") << "/home/a.b/PROG" << "Prog";
    QTest::newRow("first character a digit") << "/tmp/1PROG.bin" << "1prog";
    QTest::newRow("capital outside ASCII kept, the rest lowered") << "ÄBC" << "Äbc";
    QTest::newRow("small letter outside ASCII first") << "äBC.exe" << "äbc";
    QTest::newRow("Cyrillic") << "/opt/КАРТОЧКА.bin" << "Карточка";
    // These letters take two UTF-16 units each. The first must stay whole as a pair and the second
    // be lowered as a pair, U+10400 to U+10428; handling single units would split them.
    QTest::newRow("first character beyond 16 bits kept whole") << "\U00010400\U00010400X" << "\U00010400\U00010428x";
    QTest::newRow("a dot first leaves nothing") << "/opt/.hidden" << "";
    QTest::newRow("folder only") << "/opt/x/" << "";
    QTest::newRow("empty name") << "" << "";
}

void tst_Application::title()
{
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(TApplication::titleFromExecutable(executable), title);
}

// The dot is appended only when the last character sorts after '.', which is 0x2E: '/' is 0x2F and
// gets one, '-' is 0x2D and does not. An empty message has no last character and stays empty.
void tst_Application::exceptionBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter: a dot appended") << "abc" << "abc.";
    QTest::newRow("dot: left alone") << "abc." << "abc.";
    QTest::newRow("'!' sorts before '.': left alone") << "abc!" << "abc!";
    QTest::newRow("')' sorts before '.': left alone") << "see (1)" << "see (1)";
    QTest::newRow("'-' sorts before '.': left alone") << "a-" << "a-";
    QTest::newRow("'/' sorts after '.': a dot appended") << "a/" << "a/.";
    QTest::newRow("'?' sorts after '.': a dot appended") << "why?" << "why?.";
    QTest::newRow("digit: a dot appended") << "code 5" << "code 5.";
    QTest::newRow("Cyrillic letter: a dot appended") << "Ошибка" << "Ошибка.";
    QTest::newRow("line break: left alone") << "two\nlines\n" << "two\nlines\n";
    QTest::newRow("empty: left empty") << "" << "";
}

void tst_Application::exceptionBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(TApplication::exceptionBoxText(message), text);
}

void tst_Application::startupErrorText_data()
{
    QTest::addColumn<std::exception_ptr>("error");
    // "@" stands for the address the error recorded, as 16 upper-case hexadecimal digits.
    QTest::addColumn<QString>("text");
    QTest::newRow("missing description")
        << caught([] { throw EResNotFound(QStringLiteral("Resource TForm1 not found")); })
        << "Exception EResNotFound in module Project1 at @.\nResource TForm1 not found.";
    QTest::newRow("message ending in a dot gets no second one")
        << caught([] { throw EReadError(QStringLiteral("Bad value.")); })
        << "Exception EReadError in module Project1 at @.\nBad value.";
    QTest::newRow("any other last character gets a dot")
        << caught([] { throw EReadError(QStringLiteral("Stop!")); })
        << "Exception EReadError in module Project1 at @.\nStop!.";
    QTest::newRow("empty message: only the dot")
        << caught([] { throw Exception(QString()); }) << "Exception Exception in module Project1 at @.\n.";
    QTest::newRow("derived class named as itself")
        << caught([] { throw EClassNotFound(QStringLiteral("Class TFoo not found")); })
        << "Exception EClassNotFound in module Project1 at @.\nClass TFoo not found.";
    QTest::newRow("standard error, by its name in the source")
        << std::make_exception_ptr(std::runtime_error("disk full"))
        << "Exception std::runtime_error in module Project1 at 0000000000000000.\ndisk full.";
    QTest::newRow("something that is no error class") << std::make_exception_ptr(42)
                                                       << "Exception Exception in module Project1 at 0000000000000000.\n"
                                                          "Unknown error.";
}

void tst_Application::startupErrorText()
{
    QFETCH(std::exception_ptr, error);
    QFETCH(QString, text);
    const void *address = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        address = e.address();
    } catch (...) {
    }
    if (text.contains(QLatin1Char('@'))) {
        QVERIFY(address);
        // Every digit, the letters in upper case, with the leading zeros of a 64-bit address.
        text.replace(QLatin1Char('@'), QString::asprintf("%016llX", static_cast<unsigned long long>(quintptr(address))));
    }
    QCOMPARE(TApplication::startupErrorText(error, QStringLiteral("Project1")), text);
}

void tst_Application::errorRemembersWhereItWasRaised()
{
    const void *here = addressOf(raiseHere);
    const void *there = addressOf(raiseThere);
    const void *derived = addressOf(raiseDerived);
    QVERIFY(here);
    QVERIFY(there);
    QVERIFY(derived);
    // Were it the address of a constructor, all three would be the same.
    QVERIFY(here != there);
    QVERIFY(derived != here && derived != there);
    // Raising again from the same place gives the same address, so it identifies the place and not
    // the single error object.
    QCOMPARE(addressOf(raiseHere), here);
}

void tst_Application::handledErrorGoesToABoxCaptionedWithTheTitle()
{
    Application->handleException(std::make_exception_ptr(Exception(QStringLiteral("Disk full"))));
    // '!' sorts before '.', so this message is expected unchanged, while "Disk full" gains a dot.
    Application->handleException(std::make_exception_ptr(std::runtime_error("Printer off!")));
    QCOMPARE(int(LayerTest::shownBoxes().size()), 2);
    QCOMPARE(LayerTest::shownBoxes()[0].caption, QStringLiteral("Project1"));
    QCOMPARE(LayerTest::shownBoxes()[0].text, QStringLiteral("Disk full."));
    QCOMPARE(LayerTest::shownBoxes()[1].text, QStringLiteral("Printer off!"));
}

void tst_Application::failingCreationHandler_data()
{
    QTest::addColumn<TFailingForm1::Failure>("failure");
    QTest::addColumn<QString>("text");
    QTest::newRow("error of the layer") << TFailingForm1::Failure::LayerError << "Кадры не загружены.";
    QTest::newRow("standard error") << TFailingForm1::Failure::StandardError << "out of paper!";
}

void tst_Application::failingCreationHandler()
{
    QFETCH(TFailingForm1::Failure, failure);
    QFETCH(QString, text);
    TFailingForm1::failure = failure;
    TFailingForm1 *form = nullptr;
    Application->CreateForm<TFailingForm1>(form);
    // A failed QCOMPARE returns from the function at once; the guard still deletes the form then.
    // It captures the pointer by reference, and deleting null is harmless.
    const auto cleanup = qScopeGuard([&] { delete form; });

    QVERIFY(form);
    QCOMPARE(form->handlerCalls, 1);
    // The handler's error ends in a box and does not leave CreateForm, in contrast to a missing
    // description, which is thrown to the caller.
    QCOMPARE(int(LayerTest::shownBoxes().size()), 1);
    QCOMPARE(LayerTest::shownBoxes()[0].caption, Application->title());
    QCOMPARE(LayerTest::shownBoxes()[0].text, text);
    // The form is complete all the same: every component read, loaded and in place.
    QCOMPARE(form->owner(), Application);
    // The number of components in the main form's description; it has to change along with that
    // description.
    QCOMPARE(form->componentCount(), 33);
    QVERIFY(!form->isLoading());
    for (int i = 0; i < form->componentCount(); ++i)
        QVERIFY2(!form->component(i)->isLoading(), qPrintable(form->component(i)->name()));
    auto *pages = dynamic_cast<TPageControl *>(form->findComponent(QStringLiteral("PageControl1")));
    QVERIFY(pages);
    // The handler does nothing but throw, so the active page can only have come from loading.
    QCOMPARE(pages->activePage(), form->findComponent(QStringLiteral("TabSheet2")));
    QVERIFY(!form->widget()->isVisible());
}

void tst_Application::missingDescription()
{
    // Taken before the attempt, so the checks after the catch hold whatever forms exist already.
    const int before = Application->componentCount();
    TForm *mainBefore = Application->MainForm();
    TForm9 *form = nullptr;
    try {
        Application->CreateForm<TForm9>(form);
        QFAIL("the form was created without its description");
    } catch (const EResNotFound &e) {
        QCOMPARE(e.message(), QStringLiteral("Resource TForm9 not found"));
        QVERIFY(e.address());
    }
    // The half-made form is gone, and nothing refers to it.
    QCOMPARE(form, nullptr);
    QCOMPARE(Application->componentCount(), before);
    QCOMPARE(Application->MainForm(), mainBefore);
    QVERIFY(LayerTest::shownBoxes().empty());
}

void tst_Application::mainFormIsSetWhileFormCreateRuns()
{
    // The tree is made through the registry, which is where the test looks in: the
    // first expansion after the tree has loaded is the creation handler's.
    struct Seen {
        int expansions = 0;
        TForm1 *global = nullptr;
        TComponent *owner = nullptr;
    } seen;
    // Replaces the registered factory with one that connects to the tree as soon as it is made,
    // before loading and before FormCreate can expand anything.
    ClassRegistry::add("TTreeView", [&seen](TComponent *owner) -> TComponent * {
        auto *tree = new TTreeView(owner);
        QObject::connect(tree->treeWidget(), &QTreeWidget::itemExpanded, tree->treeWidget(), [&seen, tree, owner] {
            // Expansions during loading are not the handler's and must not use up the first place.
            if (tree->isLoading())
                return;
            if (seen.expansions++ == 0) {
                // Reads the global at the moment of the first expansion, which shows that
                // CreateForm assigns the caller's variable before the creation handler runs, not
                // after it returns.
                seen.global = Form1;
                seen.owner = owner;
            }
        });
        return tree;
    }, &TTreeView::classProperties);
    // The registry outlives this test and the factory refers to the local `seen`; left in place,
    // it would write to a dead variable when a later test builds a tree.
    const auto restore = qScopeGuard([] { ClassRegistry::add<TTreeView>(); });

    // The global must start null, or a leftover pointer could pass for one set by this call.
    QVERIFY(!Form1);
    Application->CreateForm<TForm1>(Form1);
    MainFormPtr form(Form1);
    QCOMPARE(seen.expansions, 3); // the three departments
    QVERIFY(seen.global);
    QCOMPARE(seen.global, form.get());
    QCOMPARE(seen.owner, form.get());
}

void tst_Application::mainFormIsTheFirstAndForgottenWhenDestroyed()
{
    QVERIFY(!Application->MainForm());
    MainFormPtr first = createMainForm();
    MainFormPtr second = createMainForm();
    QCOMPARE(Application->MainForm(), first.get());
    // Destroying a form that is not the main one leaves the main form as it was; only the next
    // reset, of the first form, clears it.
    second.reset();
    QCOMPARE(Application->MainForm(), first.get());
    first.reset();
    QCOMPARE(Application->MainForm(), nullptr);
}

void tst_Application::runShowsTheMainFormAndDestroysTheFormsAtTheEnd()
{
    QVERIFY(!Application->MainForm());
    Application->CreateForm<TForm1>(Form1);
    TForm1 *other = nullptr;
    Application->CreateForm<TForm1>(other);
    QCOMPARE(Application->MainForm(), Form1);
    QVERIFY(!Form1->widget()->isVisible());

    bool shownWhileRunning = false;
    TForm1 *form = Form1;
    // A zero timer fires only once an event loop is running, so the lambda looks at the form from
    // inside Run. Closing the main form there is what lets Run return.
    QTimer::singleShot(0, form->widget(), [&] {
        shownWhileRunning = form->widget()->isVisible();
        form->close();
    });
    Application->Run();
    QVERIFY(shownWhileRunning);
    // Run has destroyed both forms, including the one never shown, so the test must not delete
    // them and its pointers are dangling from here on.
    QCOMPARE(Application->componentCount(), 0);
    QCOMPARE(Application->MainForm(), nullptr);
    // Nothing clears the global at the end; the test does, for the tests after it.
    Form1 = nullptr;
}

void tst_Application::errorWhileTheLoopRunsIsReportedAndTheProgramGoesOn_data()
{
    QTest::addColumn<Boundary>("boundary");
    QTest::addColumn<QString>("text");
    QTest::newRow("an event: the window resized, the page control not placed")
        << Boundary::WindowResized << "Страница не помещается.";
    QTest::newRow("a deferred call: the held page made after the first drawing, an edit not made")
        << Boundary::HeldPageMade << "Поле не создано.";
}

void tst_Application::errorWhileTheLoopRunsIsReportedAndTheProgramGoesOn()
{
    QFETCH(Boundary, boundary);
    QFETCH(QString, text);
    ClassRegistry::add("TPageControl", [](TComponent *owner) -> TComponent * { return new TFailingPageControl(owner); },
                       &TPageControl::classProperties);
    ClassRegistry::add("TEdit", [](TComponent *owner) -> TComponent * { return new TFailingEdit(owner); }, &TEdit::classProperties);
    const auto restore = qScopeGuard([] {
        TFailingPageControl::failing = TFailingEdit::failing = false;
        ClassRegistry::add<TPageControl>();
        ClassRegistry::add<TEdit>();
    });

    TFailingEdit::failing = boundary == Boundary::HeldPageMade;
    MainFormPtr form = showMainForm();
    QWidget *window = form->widget();
    if (boundary == Boundary::WindowResized) {
        TFailingPageControl::failing = true;
        window->resize(window->size() + QSize(40, 30));
    }
    // The box, once, with the application's title and the error's text.
    QTRY_COMPARE(int(LayerTest::shownBoxes().size()), 1);
    QCOMPARE(LayerTest::shownBoxes()[0].caption, Application->title());
    QCOMPARE(LayerTest::shownBoxes()[0].text, text);
    TFailingPageControl::failing = TFailingEdit::failing = false;

    // The program carries on: the window is resized and laid out, the memo takes what is
    // typed, and the person page shows its field when asked for it.
    window->resize(window->size() + QSize(20, 10));
    QTRY_COMPARE(form->PageControl1->widget()->geometry(), QRect(8, 8, 529, 361));
    form->Memo1->setFocus();
    QTRY_VERIFY(form->Memo1->focused());
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QCOMPARE(form->Memo1->lines().first(), QStringLiteral("abcMemo1"));
    form->PageControl1->setActivePage(form->TabSheet1);
    QCOMPARE(form->PageControl1->activePage(), form->TabSheet1);
    QVERIFY(form->Edit1->makeWidget());
    QVERIFY(form->Edit1->widget()->isVisible());
    QCOMPARE(int(LayerTest::shownBoxes().size()), 1);
}

void tst_Application::errorThatCrossesQtEndsTheProgramWithExitCode1()
{
    // The program's entry with an error that no guard of the layer catches (tests/program/).
    QProcess program;
    program.start(QStringLiteral(ESCAPED_ERROR_PROGRAM), QStringList());
    QVERIFY(program.waitForFinished(60000));
    const QByteArray out = program.readAllStandardOutput(), err = program.readAllStandardError();
    // Reported through the application's box, once the loop has ended; then the end, with 1.
    QCOMPARE(out, QByteArray("box: program_escaped_error: lost in Qt's code.\n"));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    // A sanitizer's report ends a program with 1 too.
    QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error"), err.constData());
}

void tst_Application::errorRepeatedWhileItsBoxIsOpenEndsTheProgram()
{
    QProcess program;
    program.start(QStringLiteral(REPEATED_ERROR_PROGRAM), QStringList());
    QVERIFY(program.waitForFinished(60000));
    const QByteArray out = program.readAllStandardOutput(), err = program.readAllStandardError();
    // The first box alone, then the end with 1 once it is closed, without a box of its own.
    QCOMPARE(out, QByteArray("box: program_repeated_error: a paint that fails.\nbox closed\n"));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QVERIFY2(!err.contains("Sanitizer") && !err.contains("runtime error"), err.constData());
}

LAYER_TEST_MAIN(tst_Application)
#include "tst_application.moc"
