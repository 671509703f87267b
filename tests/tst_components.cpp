// Ownership and names: what an owner destroys, in which order and how often; who is told
// when a component goes; how components are named and found; the main form's tear-down.
#include "layer_test.h"
#include "main_form.h"

#include "exceptions.h"

#include <utility>
#include <vector>

namespace {

QStringList &destructionLog()
{
    static QStringList log;
    return log;
}

// Logs its destruction, and may take another component with it, as one that owns a
// helper component of its own owner would.
class TTracked : public TComponent {
public:
    TTracked(TComponent *owner, const QString &name, TComponent *takesWith = nullptr)
        : TComponent(owner), m_takesWith(takesWith)
    {
        setName(name);
    }
    ~TTracked() override
    {
        destructionLog() << name();
        delete m_takesWith;
    }

private:
    TComponent *m_takesWith;
};

using Note = std::pair<TOperation, TComponent *>;

// Records what it is told about components joining, leaving or going, in a log that
// may outlive it.
class TListener : public TComponent {
public:
    explicit TListener(TComponent *owner, std::vector<Note> *log = nullptr) : TComponent(owner), notes(log ? *log : m_own) {}
    std::vector<Note> &notes;

protected:
    void notification(TComponent *component, TOperation operation) override { notes.emplace_back(operation, component); }

private:
    std::vector<Note> m_own;
};

} // namespace

class tst_Components : public QObject {
    Q_OBJECT
private slots:
    void init() { destructionLog().clear(); }
    void ownerDestroysInReverseOrderOfCreation();
    void componentDestroyedEarlyLeavesItsOwner();
    void componentTakingASiblingWithIt();
    void ownerIsToldOfJoiningAndLeaving();
    void freeNotification();
    void freeNotificationWhenTheWatcherGoesFirst();
    void findComponent_data();
    void findComponent();
    void names_data();
    void names();
    void nameTakenInTheOwner();
    void mainFormCreatedAndDestroyedRepeatedly();
    void twoMainFormsAtOnce();
    void mainFormWithComponentsDestroyedEarly();
};

void tst_Components::ownerDestroysInReverseOrderOfCreation()
{
    auto *owner = new TComponent(nullptr);
    auto *a = new TTracked(owner, QStringLiteral("A"));
    new TTracked(a, QStringLiteral("A1"));
    new TTracked(a, QStringLiteral("A2"));
    new TTracked(owner, QStringLiteral("B"));
    new TTracked(owner, QStringLiteral("C"));
    QCOMPARE(owner->componentCount(), 3);
    delete owner;
    // A's own destructor runs before A destroys what it owns.
    QCOMPARE(destructionLog(), QStringList({"C", "B", "A", "A2", "A1"}));
}

void tst_Components::componentDestroyedEarlyLeavesItsOwner()
{
    auto *owner = new TComponent(nullptr);
    auto *a = new TTracked(owner, QStringLiteral("A"));
    auto *b = new TTracked(owner, QStringLiteral("B"));
    auto *c = new TTracked(owner, QStringLiteral("C"));
    delete b;
    QCOMPARE(owner->componentCount(), 2);
    QCOMPARE(owner->component(0), a);
    QCOMPARE(owner->component(1), c);
    QVERIFY(!owner->findComponent(QStringLiteral("B")));
    delete owner;
    QCOMPARE(destructionLog(), QStringList({"B", "C", "A"}));
}

void tst_Components::componentTakingASiblingWithIt()
{
    auto *owner = new TComponent(nullptr);
    auto *a = new TTracked(owner, QStringLiteral("A"));
    new TTracked(owner, QStringLiteral("B"));
    new TTracked(owner, QStringLiteral("C"), a);
    delete owner;
    QCOMPARE(destructionLog(), QStringList({"C", "A", "B"}));
}

void tst_Components::ownerIsToldOfJoiningAndLeaving()
{
    TListener owner(nullptr);
    auto *a = new TComponent(&owner);
    auto *b = new TComponent(&owner);
    delete a;
    const std::vector<Note> expected = {{TOperation::opInsert, a}, {TOperation::opInsert, b}, {TOperation::opRemove, a}};
    QVERIFY(owner.notes == expected);
}

void tst_Components::freeNotification()
{
    TComponent owner(nullptr);
    // The watcher comes first, so its owner destroys the target before it.
    auto *watcher = new TListener(&owner);
    auto *target = new TComponent(&owner);
    auto *other = new TComponent(&owner);
    auto *dropped = new TComponent(&owner);
    watcher->freeNotification(target);
    watcher->freeNotification(target);
    watcher->freeNotification(dropped);
    watcher->removeFreeNotification(dropped);
    delete other;
    delete dropped;
    QVERIFY(watcher->notes.empty());
    delete target;
    QVERIFY(watcher->notes == std::vector<Note>({{TOperation::opRemove, target}}));

    // Within an owner's tear-down too, the one that goes first is reported to the other.
    auto *owner2 = new TComponent(nullptr);
    std::vector<Note> log;
    new TListener(owner2, &log);
    auto *target2 = new TComponent(owner2);
    static_cast<TListener *>(owner2->component(0))->freeNotification(target2);
    delete owner2;
    QVERIFY(log == std::vector<Note>({{TOperation::opRemove, target2}}));
}

void tst_Components::freeNotificationWhenTheWatcherGoesFirst()
{
    auto *target = new TComponent(nullptr);
    auto *gone = new TListener(nullptr);
    auto *stays = new TListener(nullptr);
    gone->freeNotification(target);
    stays->freeNotification(target);
    target->freeNotification(gone);
    delete gone;
    // The target no longer tells the watcher that went; the one that stays is still told.
    delete target;
    QVERIFY(stays->notes == std::vector<Note>({{TOperation::opRemove, target}}));
    delete stays;
}

void tst_Components::findComponent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("as written") << "Edit1" << "Edit1";
    QTest::newRow("lower case") << "edit1" << "Edit1";
    QTest::newRow("upper case") << "EDIT1" << "Edit1";
    QTest::newRow("the other of similar names") << "Edit10" << "Edit10";
    QTest::newRow("a prefix is not a name") << "Edit" << "";
    QTest::newRow("the empty name finds nothing, not an unnamed component") << "" << "";
    QTest::newRow("a component owned by an owned one is not found") << "Label1" << "";
    QTest::newRow("the owner itself is not among its components") << "Form1" << "";
}

void tst_Components::findComponent()
{
    QFETCH(QString, name);
    QFETCH(QString, found);
    TComponent owner(nullptr);
    owner.setName(QStringLiteral("Form1"));
    new TComponent(&owner); // unnamed
    auto *edit1 = new TComponent(&owner);
    edit1->setName(QStringLiteral("Edit1"));
    (new TComponent(&owner))->setName(QStringLiteral("Edit10"));
    (new TComponent(edit1))->setName(QStringLiteral("Label1"));
    TComponent *c = owner.findComponent(name);
    QCOMPARE(c ? c->name() : QString(), found);
}

void tst_Components::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("letters and digits") << "Edit1" << "";
    QTest::newRow("underscores anywhere") << "_my_Edit_2" << "";
    QTest::newRow("the empty name") << "" << "";
    QTest::newRow("a digit first") << "1Edit" << "\"1Edit\" is not a valid component name";
    QTest::newRow("a space") << "Edit 1" << "\"Edit 1\" is not a valid component name";
    QTest::newRow("a hyphen") << "Edit-1" << "\"Edit-1\" is not a valid component name";
    QTest::newRow("a letter outside ASCII") << "Поле1" << "\"Поле1\" is not a valid component name";
    QTest::newRow("a dot") << "Form1.Edit1" << "\"Form1.Edit1\" is not a valid component name";
}

void tst_Components::names()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    TComponent owner(nullptr);
    auto *c = new TComponent(&owner);
    c->setName(QStringLiteral("Before"));
    try {
        c->setName(name);
    } catch (const EComponentError &e) {
        QCOMPARE(e.message(), error);
        QCOMPARE(c->name(), QStringLiteral("Before"));
        return;
    }
    QCOMPARE(QString(), error);
    QCOMPARE(c->name(), name);
}

void tst_Components::nameTakenInTheOwner()
{
    TComponent owner(nullptr);
    auto *edit1 = new TComponent(&owner);
    edit1->setName(QStringLiteral("Edit1"));
    auto *other = new TComponent(&owner);
    other->setName(QStringLiteral("Other"));
    try {
        other->setName(QStringLiteral("edit1"));
        QFAIL("a name taken in another case was given again");
    } catch (const EComponentError &e) {
        QCOMPARE(e.message(), QStringLiteral("A component named Edit1 already exists"));
    }
    QCOMPARE(other->name(), QStringLiteral("Other"));

    // A component may change the case of its own name.
    edit1->setName(QStringLiteral("EDIT1"));
    QCOMPARE(edit1->name(), QStringLiteral("EDIT1"));
    // Any number of components may be without a name.
    new TComponent(&owner);
    edit1->setName(QString());
    other->setName(QString());
    QCOMPARE(edit1->name(), QString());
    QCOMPARE(other->name(), QString());

    // Names are unique within one owner only.
    other->setName(QStringLiteral("Edit1"));
    TComponent elsewhere(nullptr);
    auto *same = new TComponent(&elsewhere);
    same->setName(QStringLiteral("Edit1"));
    QCOMPARE(same->name(), QStringLiteral("Edit1"));
}

void tst_Components::mainFormCreatedAndDestroyedRepeatedly()
{
    const int before = Application->componentCount();
    for (int i = 0; i < 3; ++i) {
        MainFormPtr form = createMainForm();
        QCOMPARE(form->owner(), Application);
        QCOMPARE(form->componentCount(), 33);
        QCOMPARE(Application->componentCount(), before + 1);
        QCOMPARE(form->findComponent(QStringLiteral("treeview1")), form->TreeView1);
    }
    QCOMPARE(Application->componentCount(), before);
}

void tst_Components::twoMainFormsAtOnce()
{
    MainFormPtr first = createMainForm();
    MainFormPtr second = createMainForm();
    QCOMPARE(first->name(), QStringLiteral("Form1"));
    QCOMPARE(second->name(), QStringLiteral("Form1_1"));
    QCOMPARE(second->UpDown1->associate(), second->Edit2);
    QCOMPARE(second->PageControl1->activePage(), second->TabSheet2);
    // The first goes first, against the order of creation.
    first.reset();
    QCOMPARE(second->UpDown1->associate(), second->Edit2);
}

void tst_Components::mainFormWithComponentsDestroyedEarly()
{
    MainFormPtr form = createMainForm();
    TUpDown *upDown = form->UpDown1;
    TRadioButton *radio = form->RadioButton1;
    // A frame with controls on it, and the edit that the spinner writes into.
    delete form->GroupBox1;
    delete form->Edit2;
    QCOMPARE(form->componentCount(), 31);
    QVERIFY(!form->findComponent(QStringLiteral("Edit2")));
    QCOMPARE(radio->parent(), nullptr);
    // The spinner forgets its edit and keeps working without it.
    QCOMPARE(upDown->associate(), nullptr);
    const int position = upDown->position();
    upDown->step(1);
    QCOMPARE(upDown->position(), position + 1);
    // The form's fields of the destroyed components are cleared, the others kept.
    QCOMPARE(form->GroupBox1, nullptr);
    QCOMPARE(form->Edit2, nullptr);
    QCOMPARE(form->RadioButton1, radio);
    // The picture list goes first at teardown; the tree forgets it and still draws.
    delete form->ImageList1;
    QCOMPARE(form->ImageList1, nullptr);
    QCOMPARE(form->TreeView1->images(), nullptr);
    QVERIFY(!form->TreeView1->widget()->grab().isNull());
}

LAYER_TEST_MAIN(tst_Components)
#include "tst_components.moc"
