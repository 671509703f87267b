// The description reader: what a broken description is told, that the order of properties
// does not change what is loaded, and the order of fix-ups, loaded() and the creation handler.
#include "layer_test.h"
#include "main_form.h"

#include "class_registry.h"
#include "controls/buttons.h"
#include "exceptions.h"
#include "form_reader.h"

#include <QJsonArray>
#include <QRadioButton>
#include <QJsonDocument>
#include <QSlider>

#include <algorithm>
#include <memory>
#include <numeric>
#include <tuple>

namespace {

// Descriptions are written with ' for " so that they read as JSON.
QByteArray json(QByteArray text) { return text.replace('\'', '"'); }

// A form of the test's own: one field and one handler.
class TTestForm : public TForm {
public:
    // Stays null until a description is loaded. The read binds it to the component named Edit1,
    // and a description without one is an error, which is why nearly all the descriptions below
    // carry an Edit1.
    TEdit *Edit1 = nullptr;
    // Lets a test tell a handler that ran once from one that ran twice or not at all.
    int createCalls = 0;

    explicit TTestForm(TComponent *owner = nullptr) : TForm(owner) {}
    // Gives the reader the names a description may use for this form. The class name must match
    // the description's 'class', and the two entries tie the texts 'Edit1' and 'FormCreate' to the
    // member and the method.
    const FormClass &formClass() const override
    {
        // A function-local static, built at the first call and kept until the program ends, so the
        // returned reference stays valid for every form of the class.
        static const FormClass published =
            FormClass("TTestForm").field("Edit1", &TTestForm::Edit1).handler("FormCreate", &TTestForm::FormCreate);
        return published;
    }
    void FormCreate(TObject *) { ++createCalls; }
};

// A TTestForm description with these form properties and children.
QByteArray testForm(const QByteArray &children, const QByteArray &properties = {})
{
    // The quotes are swapped after the parts are joined, so both arguments may be written with '
    // as well. It also means that no text inside them can hold an apostrophe. With empty arguments
    // the result is still a complete form named Form1 with no properties and no children.
    return json("{'class': 'TTestForm', 'name': 'Form1', 'properties': {" + properties + "}, 'children': [" + children +
                "]}");
}

// Still in ' quotes: it has to pass through json(), here by way of testForm(), before it can be
// parsed.
const QByteArray edit1 = "{'class': 'TEdit', 'name': 'Edit1'}";
// Edit1, which the test form's field needs, then `rest`.
QByteArray e1Of(const QByteArray &rest) { return edit1 + ", " + rest; }

// One log shared by the probes and the order form, so that entries from different objects stand in
// the order in which they happened. It lives as long as the program, so a test that compares it
// must clear it first.
QStringList &events()
{
    static QStringList log;
    return log;
}

// Records when its properties are set, its reference resolved and loaded() run.
class TProbe : public TComponent {
    LAYER_CLASS(TProbe, TComponent)
public:
    using TComponent::TComponent;
    QString tag() const { return m_tag; }
    // The entry begins with the component's name, so the log also shows that the name was set
    // before the properties were.
    void setTag(const QString &tag)
    {
        m_tag = tag;
        events() << name() + ".Tag = " + tag;
    }
    // Takes the resolved component, not its name from the description. The partner must not be
    // null, as its name goes into the log.
    void setPartner(TProbe *partner)
    {
        m_partner = partner;
        events() << name() + ".Partner -> " + partner->name();
    }
    TProbe *partner() const { return m_partner; }
    // Says in the log whether the partner had finished loading at this moment. Of two probes that
    // refer to each other, the first to be told still sees its partner loading, and the second
    // does not.
    void loaded() override
    {
        TComponent::loaded();
        events() << name() + ".Loaded" + (m_partner && m_partner->isLoading() ? " (partner still loading)" : "");
    }

private:
    QString m_tag;
    // Refers to another component of the form without owning it. Null until the reference is
    // resolved.
    TProbe *m_partner = nullptr;
};

// A form with two fields and a handler, whose own loaded() goes into the same log as that of its
// probes.
class TOrderForm : public TForm {
public:
    TProbe *Probe1 = nullptr;
    TProbe *Probe2 = nullptr;

    using TForm::TForm;
    const FormClass &formClass() const override
    {
        static const FormClass published = FormClass("TOrderForm")
                                               .field("Probe1", &TOrderForm::Probe1)
                                               .field("Probe2", &TOrderForm::Probe2)
                                               .handler("FormCreate", &TOrderForm::FormCreate);
        return published;
    }
    // The entry is written before the base class runs, so whatever the base sets off is logged
    // after it.
    void loaded() override
    {
        events() << name() + ".Loaded";
        TForm::loaded();
    }
    // Puts into one log line what a creation handler may rely on: the sender is the form itself,
    // both fields point at their components, and neither the form nor its probes are still
    // loading.
    void FormCreate(TObject *sender)
    {
        events() << QStringLiteral("FormCreate, sender %1, fields %2, loading %3")
                        .arg(sender == this ? "the form" : "another",
                             Probe1 && Probe2 ? "bound" : "unbound",
                             isLoading() || Probe1->isLoading() || Probe2->isLoading() ? "yes" : "no");
    }
};

} // namespace

// The two kinds of property behave differently. Tag is a plain string and is set while the
// description is read, whereas Partner is a reference, whose setter has to wait until the named
// component can be looked up.
const PropertyTable &TProbe::classProperties()
{
    static const PropertyTable table = Properties<TProbe>()
                                           .string("Tag", &TProbe::tag, &TProbe::setTag)
                                           .reference("Partner", &TProbe::partner, &TProbe::setPartner)
                                           .table();
    return table;
}

// Qt Test runs initTestCase() first and then the other slots in the order declared here. A slot
// ending in _data supplies the rows for the test of the same name, which runs once for each row.
class tst_FormReader : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsFieldsHandlerAndReferences();
    void brokenDescription_data();
    void brokenDescription();
    void propertyOrderDoesNotMatter_data();
    void propertyOrderDoesNotMatter();
    void fixupsThenLoadedThenCreate();
    void secondFormOfAClassGetsItsOwnName();
    void checkedRadioButtons_data();
    void checkedRadioButtons();
};

void tst_FormReader::initTestCase()
{
    // The description in fixupsThenLoadedThenCreate() names TProbe as a class, so the class must
    // be registered before that test runs.
    ClassRegistry::add<TProbe>();
}

void tst_FormReader::readsFieldsHandlerAndReferences()
{
    TTestForm form;
    // Covers the working case in one description: a reference that points ahead, a component
    // without a place on screen, a caption outside ASCII and a creation handler. UpDown1 stands
    // before Edit1 on purpose, so its Associate cannot be resolved at the moment it is read.
    form.readDescription(testForm("{'class': 'TUpDown', 'name': 'UpDown1', 'properties': {'Associate': 'Edit1'}}, " +
                                      edit1 + ", {'class': 'TImageList', 'name': 'ImageList1'}",
                                  "'Caption': 'Карточка', 'OnCreate': 'FormCreate'"),
                         QStringLiteral("TTESTFORM"));
    QCOMPARE(form.name(), QStringLiteral("Form1"));
    QCOMPARE(form.caption(), QStringLiteral("Карточка"));
    QVERIFY(form.Edit1);
    // The field must hold the very component that the form finds by name, not merely another
    // TEdit.
    QCOMPARE(form.Edit1, form.findComponent(QStringLiteral("Edit1")));
    // The reference names a component that comes after it in the description.
    auto *upDown = dynamic_cast<TUpDown *>(form.findComponent(QStringLiteral("UpDown1")));
    QVERIFY(upDown);
    QCOMPARE(upDown->associate(), form.Edit1);
    QCOMPARE(form.createCalls, 1);
    // UpDown1, Edit1 and ImageList1. The form does not count itself.
    QCOMPARE(form.componentCount(), 3);
    for (int i = 0; i < form.componentCount(); ++i)
        QVERIFY(!form.component(i)->isLoading());
    QVERIFY(!form.isLoading());
}

// Each row gives a broken description, the class of the error and its whole message. A path names
// the component directly below the form however deep it is nested, so a page inside GroupBox1 is
// Form1.TabSheet1. A component without a usable name is given by its parent and its index instead,
// as in Form1.GroupBox1.children[0]. Errors in the text or at the root carry the name passed to
// readDescription(), TTESTFORM.
void tst_FormReader::brokenDescription_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("errorClass");
    QTest::addColumn<QString>("message");

    // The class expected by all rows but the one for an unknown class.
    const QString read = QStringLiteral("EReadError");
    // Put before the component under test, so that the field Edit1 is satisfied and the row's own
    // mistake is the one reported. It also makes that component number 1 among the children, which
    // shows in paths such as children[1].
    const QByteArray e1 = edit1 + ", ";
    auto edit1With = [](const QByteArray &props) { return "{'class': 'TEdit', 'name': 'Edit1', 'properties': {" + props + "}}"; };
    // The target goes in as it is, so the caller decides its JSON type: "'Edit9'" gives a string
    // and "5" a number. The text starts with a comma because it is appended to an earlier child.
    auto upDownTo = [](const QByteArray &target) {
        return ", {'class': 'TUpDown', 'name': 'UpDown1', 'properties': {'Associate': " + target + "}}";
    };
    // The messages list the accepted identifiers in this order, and they are compared letter by
    // letter, so adding an alignment means changing this text too.
    const QString aligns = "alNone, alBottom";
    const QString styles = "fsBold, fsItalic, fsUnderline, fsStrikeOut";

    // Classes and properties.
    QTest::newRow("unknown class") << testForm(e1 + "{'class': 'TFoo', 'name': 'Foo1'}") << "EClassNotFound"
                                   << "Error reading Form1.Foo1: class TFoo not found";
    // Txt gets no suggestion, unlike a name that is wrong only in its case, as in the next row.
    QTest::newRow("unknown property") << testForm(e1 + "{'class': 'TEdit', 'name': 'Edit9', 'properties': {'Txt': 'x'}}")
                                      << read << "Error reading Form1.Edit9.Txt: property does not exist";
    QTest::newRow("property in another case, with the right name suggested")
        << testForm(edit1With("'maxLength': 5")) << read
        << "Error reading Form1.Edit1.maxLength: property does not exist (did you mean MaxLength?)";
    QTest::newRow("unknown property of the form") << testForm(edit1, "'Captoin': 'Form1'") << read
                                                  << "Error reading Form1.Captoin: property does not exist";
    // The path goes on into the nested object, so the message points at Font.Hieght and not just
    // at the font.
    QTest::newRow("unknown property inside a font") << testForm(edit1With("'Font': {'Hieght': -11}")) << read
                                                    << "Error reading Form1.Edit1.Font.Hieght: property does not exist";

    // Values of the wrong kind.
    QTest::newRow("integer with letters") << testForm(edit1With("'MaxLength': '12a'")) << read
                                          << "Error reading Form1.Edit1.MaxLength: \"12a\" is not an integer";
    // A fraction is refused rather than rounded to 1 or 2.
    QTest::newRow("integer with a fraction") << testForm(edit1With("'Left': 1.5")) << read
                                             << "Error reading Form1.Edit1.Left: 1.5 is not an integer";
    // 3000000000 is a whole number, so the message speaks of the range and not of the kind of
    // value. It is above 2147483647, the largest 32-bit integer, and must not wrap to a negative
    // position.
    QTest::newRow("integer beyond 32 bits") << testForm(edit1With("'Left': 3000000000")) << read
                                            << "Error reading Form1.Edit1.Left: 3000000000 is not an integer in the "
                                               "range -2147483648 to 2147483647";
    // This value is beyond 64-bit integers as well, and C++ leaves the conversion of such a double
    // to an integer undefined, so the range has to be settled on the double. The message prints
    // the number anew, as -1e+300.
    QTest::newRow("integer far beyond any range") << testForm(edit1With("'Width': -1e300")) << read
                                                  << "Error reading Form1.Edit1.Width: -1e+300 is not an integer in the "
                                                     "range -2147483648 to 2147483647";
    QTest::newRow("integer given as a boolean") << testForm(edit1With("'Top': true")) << read
                                                << "Error reading Form1.Edit1.Top: true is not an integer";
    QTest::newRow("identifier not in the list") << testForm(edit1With("'Align': 'alCenter'")) << read
                                                << QStringLiteral("Error reading Form1.Edit1.Align: \"alCenter\" is not one of: ") + aligns;
    // Identifiers are matched with their case. A list of the accepted ones is given here, where a
    // property name in another case gets a suggestion.
    QTest::newRow("identifier in another case") << testForm(edit1With("'Align': 'albottom'")) << read
                                                << "Error reading Form1.Edit1.Align: \"albottom\" is not one of: " + aligns;
    // The number appears without quotes in the message, while the rejected identifiers above have
    // them, so a reader can see which kind of value was written.
    QTest::newRow("identifier given as its number") << testForm(edit1With("'Align': 5")) << read
                                                    << "Error reading Form1.Edit1.Align: 5 is not one of: " + aligns;
    QTest::newRow("boolean given as a word") << testForm(edit1With("'Visible': 'yes'")) << read
                                             << "Error reading Form1.Edit1.Visible: \"yes\" is not a boolean (true or false)";
    // No conversion between kinds: 1 does not stand for true here, just as true did not stand for
    // a number above.
    QTest::newRow("boolean given as a number") << testForm(edit1With("'ReadOnly': 1")) << read
                                               << "Error reading Form1.Edit1.ReadOnly: 1 is not a boolean (true or false)";
    QTest::newRow("string given as a number") << testForm(edit1With("'Text': 5")) << read
                                              << "Error reading Form1.Edit1.Text: 5 is not a string";
    // A null counts as a value of the wrong kind, not as an absent property or an empty string.
    QTest::newRow("string given as null") << testForm(edit1With("'Text': null")) << read
                                          << "Error reading Form1.Edit1.Text: null is not a string";
    // Indexes in paths start at 0, so the third item, 5, is Items[2]. The two good items before it
    // do not hide the mistake.
    QTest::newRow("list item that is not a string")
        << testForm(e1 + "{'class': 'TComboBox', 'name': 'ComboBox1', 'properties': {'Items': ['a', 'b', 5]}}") << read
        << "Error reading Form1.ComboBox1.Items[2]: 5 is not a string";
    QTest::newRow("list given as one string")
        << testForm(e1 + "{'class': 'TComboBox', 'name': 'ComboBox1', 'properties': {'Items': 'a'}}") << read
        << "Error reading Form1.ComboBox1.Items: \"a\" is not a list of strings";
    // A set is written as a list, and the path names the member that failed: fsBold at 0 is
    // accepted, fsBlink at 1 is not.
    QTest::newRow("set with an unknown member") << testForm(edit1With("'Font': {'Style': ['fsBold', 'fsBlink']}")) << read
                                                << "Error reading Form1.Edit1.Font.Style[1]: \"fsBlink\" is not one of: " +
                                                       styles;
    QTest::newRow("set given as one identifier")
        << testForm(edit1With("'Font': {'Style': 'fsBold'}")) << read
        << "Error reading Form1.Edit1.Font.Style: \"fsBold\" is not a list of identifiers from: " + styles;
    // Values that the form would store without acting on them: only those it honours.
    QTest::newRow("the old creation order") << testForm(edit1, "'OldCreateOrder': true") << read
                                            << "Error reading Form1.OldCreateOrder: true is not supported: OnCreate runs "
                                               "once the form is loaded, as with false";
    QTest::newRow("a font colour other than the window text's")
        << testForm(edit1With("'Font': {'Color': 'clRed'}")) << read
        << "Error reading Form1.Edit1.Font.Color: \"clRed\" is not one of: clWindowText";
    QTest::newRow("a character set other than the default")
        << testForm(edit1With("'Font': {'Charset': 'RUSSIAN_CHARSET'}")) << read
        << "Error reading Form1.Edit1.Font.Charset: \"RUSSIAN_CHARSET\" is not one of: DEFAULT_CHARSET";
    // Appends a tree with one top node. As the node's text goes in unchanged, it may hold an Items
    // list of its own.
    auto treeWith = [](const QByteArray &node) {
        return ", {'class': 'TTreeView', 'name': 'TreeView1', 'properties': {'Items': [" + node + "]}}";
    };
    const QString noPicture = QStringLiteral(" is not supported: the tree draws no state or overlay pictures, only -1 (none)");
    // Any index but -1 is refused, since the tree would keep the number and show nothing for it.
    QTest::newRow("a state picture")
        << testForm(edit1 + treeWith("{'Text': 'a', 'StateIndex': 2}")) << read
        << "Error reading Form1.TreeView1.Items[0].StateIndex: 2" + noPicture;
    // Index 0 is a real picture index and is refused like 2 is. The path has one Items[0] for each
    // level, so the node 'b' inside 'a' is Items[0].Items[0].
    QTest::newRow("an overlay picture on a node within a node")
        << testForm(edit1 + treeWith("{'Text': 'a', 'Items': [{'Text': 'b', 'OverlayIndex': 0}]}")) << read
        << "Error reading Form1.TreeView1.Items[0].Items[0].OverlayIndex: 0" + noPicture;
    QTest::newRow("object given as a number") << testForm(edit1With("'Font': 5")) << read
                                              << "Error reading Form1.Edit1.Font: 5 is not an object of properties";
    // The first panel is good and the second is a bare number, so the error is placed at
    // Panels[1].
    QTest::newRow("collection item that is not an object")
        << testForm(e1 + "{'class': 'TStatusBar', 'name': 'StatusBar1', 'properties': {'Panels': [{'Width': 5}, 7]}}")
        << read << "Error reading Form1.StatusBar1.Panels[1]: 7 is not an object of properties";
    QTest::newRow("unknown property of a collection item")
        << testForm(e1 + "{'class': 'TStatusBar', 'name': 'StatusBar1', 'properties': {'Panels': [{'Wdth': 5}]}}")
        << read << "Error reading Form1.StatusBar1.Panels[0].Wdth: property does not exist";
    // An empty object is not taken for an empty list, although neither holds an item.
    QTest::newRow("collection given as an object")
        << testForm(e1 + "{'class': 'TStatusBar', 'name': 'StatusBar1', 'properties': {'Panels': {}}}") << read
        << "Error reading Form1.StatusBar1.Panels: {} is not a list of items";

    // References, fields and handlers, resolved once everything has been read.
    QTest::newRow("dangling reference") << testForm(edit1 + upDownTo("'Edit9'")) << read
                                        << "Error reading Form1.UpDown1.Associate: no component named \"Edit9\"";
    // The name is found this time, so the message gives the class of what was found and the class
    // the property needs.
    QTest::newRow("reference to a component of the wrong class")
        << testForm(e1 + "{'class': 'TLabel', 'name': 'Label1'}" + upDownTo("'Label1'")) << read
        << "Error reading Form1.UpDown1.Associate: \"Label1\" is a TLabel, not a TEdit";
    // A reference can find the form by its own name. It fails on the class of the form, not
    // because the name is unknown.
    QTest::newRow("reference to the form, which is of the wrong class")
        << testForm(edit1 + upDownTo("'Form1'")) << read
        << "Error reading Form1.UpDown1.Associate: \"Form1\" is a TTestForm, not a TEdit";
    QTest::newRow("reference given as a number") << testForm(edit1 + upDownTo("5")) << read
                                                 << "Error reading Form1.UpDown1.Associate: 5 is not a component name";
    // TabSheet2 exists and is of the right class, so this error comes from the page control's own
    // rule. Visible stands in a child, which the reader meets after the ActivePage of its parent.
    QTest::newRow("a hidden page as the active page")
        << testForm(e1 + "{'class': 'TPageControl', 'name': 'PageControl1', 'properties': {'ActivePage': 'TabSheet2'}, "
                         "'children': [{'class': 'TTabSheet', 'name': 'TabSheet1'}, {'class': 'TTabSheet', 'name': "
                         "'TabSheet2', 'properties': {'Visible': false}}]}")
        << read
        << "Error reading Form1.PageControl1.ActivePage: the page TabSheet2 is hidden (Visible is false): a hidden page "
           "cannot be the active page";
    // A reference that cannot be resolved does not stop the others from being tried. The failures
    // are gathered into one exception, one line each, in the order of the description.
    QTest::newRow("every dangling reference is reported")
        << testForm(edit1 + upDownTo("'Edit8'") +
                    ", {'class': 'TPageControl', 'name': 'PageControl1', 'properties': {'ActivePage': 'TabSheet9'}}")
        << read
        << "Error reading Form1.UpDown1.Associate: no component named \"Edit8\"\n"
           "Error reading Form1.PageControl1.ActivePage: no component named \"TabSheet9\"";
    // The description has a TEdit, but under another name: a field is bound by name, not to the
    // first component of a fitting class. As there is no component to point at, the path ends at
    // the form.
    QTest::newRow("field without a component") << testForm("{'class': 'TEdit', 'name': 'Edit2'}") << read
                                               << "Error reading Form1: no component named \"Edit1\" for the field "
                                                  "TTestForm.Edit1";
    // Here a component with the field's name exists, so the path leads to it and the message gives
    // both classes.
    QTest::newRow("field with a component of another class")
        << testForm("{'class': 'TLabel', 'name': 'Edit1'}") << read
        << "Error reading Form1.Edit1: the field TTestForm.Edit1 is a TEdit, but the component is a TLabel";
    // References come first in the message and fields after them, although both fail in the same
    // pass.
    QTest::newRow("references and fields are reported together")
        << testForm("{'class': 'TEdit', 'name': 'Edit2'}" + upDownTo("'Edit9'")) << read
        << "Error reading Form1.UpDown1.Associate: no component named \"Edit9\"\n"
           "Error reading Form1: no component named \"Edit1\" for the field TTestForm.Edit1";
    // The name is looked up among the handlers that the form's class publishes, hence the class in
    // the message.
    QTest::newRow("unknown handler") << testForm(edit1, "'OnCreate': 'FormCreat'") << read
                                     << "Error reading Form1.OnCreate: no handler named \"FormCreat\" in TTestForm";
    QTest::newRow("handler given as a number") << testForm(edit1, "'OnCreate': 5") << read
                                               << "Error reading Form1.OnCreate: 5 is not a handler name";

    // Names.
    QTest::newRow("duplicate name") << testForm(e1 + edit1) << read
                                    << "Error reading Form1.Edit1: a component named Edit1 already exists";
    // Names are compared without regard to case. The path shows the new name as it was written,
    // EDIT1, and the message shows the one already taken, Edit1.
    QTest::newRow("duplicate name in another case") << testForm(e1 + "{'class': 'TLabel', 'name': 'EDIT1'}") << read
                                                    << "Error reading Form1.EDIT1: a component named Edit1 already exists";
    // The form's own name belongs to the same set of names, so a component cannot take it in any
    // case.
    QTest::newRow("component named like the form") << testForm(e1 + "{'class': 'TLabel', 'name': 'form1'}") << read
                                                   << "Error reading Form1.form1: a component named Form1 already exists";
    QTest::newRow("name that is not an identifier") << testForm(e1 + "{'class': 'TLabel', 'name': 'Label 1'}") << read
                                                    << "Error reading Form1.Label 1: \"Label 1\" is not a valid component "
                                                       "name";

    // The shape of a component.
    QTest::newRow("child without a name") << testForm(e1 + "{'class': 'TLabel'}") << read
                                          << "Error reading Form1.children[1]: \"name\" is missing";
    // The faulty child is the first of GroupBox1, so the path goes through that parent and gives
    // index 0.
    QTest::newRow("name that is not a string")
        << testForm(e1 + "{'class': 'TGroupBox', 'name': 'GroupBox1', 'children': [{'class': 'TLabel', 'name': 5}]}")
        << read << "Error reading Form1.GroupBox1.children[0]: \"name\" must be a non-empty string, not 5";
    QTest::newRow("child without a class") << testForm(e1 + "{'name': 'Label1'}") << read
                                           << "Error reading Form1.Label1: \"class\" is missing";
    // A misspelt entry is an error rather than ignored; otherwise the properties under 'props'
    // would be lost without a word.
    QTest::newRow("unknown entry") << testForm(e1 + "{'class': 'TLabel', 'name': 'Label1', 'props': {}}") << read
                                   << "Error reading Form1.Label1: unknown entry \"props\" (expected class, name, "
                                      "properties, children)";
    // The value is shown as JSON text, so a list appears as [1].
    QTest::newRow("properties that are not an object")
        << testForm(e1 + "{'class': 'TLabel', 'name': 'Label1', 'properties': [1]}") << read
        << "Error reading Form1.Label1: \"properties\" must be an object, not [1]";
    QTest::newRow("children that are not a list")
        << testForm(e1 + "{'class': 'TGroupBox', 'name': 'GroupBox1', 'children': 5}") << read
        << "Error reading Form1.GroupBox1: \"children\" must be a list, not 5";
    QTest::newRow("child that is not an object") << testForm(e1 + "'Label1'") << read
                                                 << "Error reading Form1.children[1]: \"Label1\" is not a component (an "
                                                    "object with class, name, properties, children)";

    // Where a component may stand: its parent decides, and the component itself.
    QTest::newRow("page outside a page control") << testForm(e1 + "{'class': 'TTabSheet', 'name': 'TabSheet1'}") << read
                                                 << "Error reading Form1.TabSheet1: a TTabSheet cannot be placed on Form1 "
                                                    "(a TTestForm)";
    // The group box takes other controls, but a page has a rule of its own about its parent, so
    // being a container is not enough.
    QTest::newRow("page in a group box")
        << testForm(e1 + "{'class': 'TGroupBox', 'name': 'GroupBox1', 'children': [{'class': 'TTabSheet', 'name': "
                         "'TabSheet1'}]}")
        << read << "Error reading Form1.TabSheet1: a TTabSheet cannot be placed on GroupBox1 (a TGroupBox)";
    // A page control takes pages and nothing else straight on it. Edit1 is the misplaced component
    // here, so no separate Edit1 is put before it.
    QTest::newRow("control straight on a page control")
        << testForm("{'class': 'TPageControl', 'name': 'PageControl1', 'children': [" + edit1 + "]}") << read
        << "Error reading Form1.Edit1: a TEdit cannot be placed on PageControl1 (a TPageControl)";
    // Even a radio button is refused: a radio group is not a parent for components of the
    // description.
    QTest::newRow("control inside a radio group")
        << testForm(e1 + "{'class': 'TRadioGroup', 'name': 'RadioGroup1', 'children': [{'class': 'TRadioButton', "
                         "'name': 'RadioButton1'}]}")
        << read << "Error reading Form1.RadioButton1: a TRadioButton cannot be placed on RadioGroup1 (a TRadioGroup)";
    QTest::newRow("control inside an edit")
        << testForm("{'class': 'TEdit', 'name': 'Edit1', 'children': [{'class': 'TLabel', 'name': 'Label1'}]}") << read
        << "Error reading Form1.Label1: a TLabel cannot be placed on Edit1 (a TEdit)";
    QTest::newRow("control inside a label")
        << testForm("{'class': 'TLabel', 'name': 'Label1', 'children': [" + edit1 + "]}") << read
        << "Error reading Form1.Edit1: a TEdit cannot be placed on Label1 (a TLabel)";
    // The opposite case follows next: here a control stands in something that has no place on
    // screen, there such a component stands in a control.
    QTest::newRow("control inside a non-visual component")
        << testForm(e1 + "{'class': 'TImageList', 'name': 'ImageList1', 'children': [{'class': 'TLabel', 'name': "
                         "'Label1'}]}")
        << read << "Error reading Form1.Label1: a TLabel cannot be placed on ImageList1 (a TImageList)";
    QTest::newRow("non-visual component inside a control")
        << testForm(e1 + "{'class': 'TGroupBox', 'name': 'GroupBox1', 'children': [{'class': 'TImageList', 'name': "
                         "'ImageList1'}]}")
        << read
        << "Error reading Form1.ImageList1: a TImageList has no place on screen and belongs directly to Form1, not to "
           "GroupBox1";

    // The text and its root.
    // The place is where the parser stopped, which for a missing comma is just past the
    // quote that should have followed one.
    QTest::newRow("missing comma") << json("{\n  'class': 'TTestForm'\n  'name': 'Form1'\n}") << read
                                   << "Error reading TTESTFORM: line 3, column 4: unterminated object";
    // The letter after the stray quote is the 79th character. Карточка has 8 letters but 16 bytes
    // in UTF-8, so counting bytes would give 87.
    QTest::newRow("column counted in characters, not bytes")
        << json("{'class': 'TTestForm', 'name': 'Form1', 'properties': {'Caption': 'Карточка' 'Left': 1}}") << read
        << "Error reading TTESTFORM: line 1, column 79: unterminated object";
    // The closing brace falls inside the open string. The second line has 16 characters, so column
    // 17 is just past the end of the text.
    QTest::newRow("string left open") << json("{'class': 'TTestForm',\n 'name': 'Form1}") << read
                                      << "Error reading TTESTFORM: line 2, column 17: unterminated string";
    QTest::newRow("empty text") << QByteArray() << read << "Error reading TTESTFORM: line 1, column 1: illegal value";
    // The object in the list would be a good description by itself, but the root must be the
    // object.
    QTest::newRow("description that is a list") << json("[{'class': 'TTestForm', 'name': 'Form1'}]") << read
                                                << "Error reading TTESTFORM: the description must be an object, not a list";
    // The class at the root is checked against the form being loaded, since the form already
    // exists and is not created from this entry.
    QTest::newRow("root of another class") << json("{'class': 'TForm2', 'name': 'Form1'}") << read
                                           << "Error reading TTESTFORM: the description is of class TForm2, not TTestForm";
    QTest::newRow("root without a class") << json("{'name': 'Form1'}") << read
                                          << "Error reading TTESTFORM: \"class\" is missing";
    // The rejected name is not used as the place: the error still carries TTESTFORM.
    QTest::newRow("root named with no identifier") << json("{'class': 'TTestForm', 'name': '1Form'}") << read
                                                   << "Error reading TTESTFORM: \"1Form\" is not a valid component name";
    // The root accepts the same four entries as a component does. Although the name Form1 is good,
    // the place given is TTESTFORM.
    QTest::newRow("unknown entry at the root")
        << json("{'class': 'TTestForm', 'name': 'Form1', 'children': [], 'events': {}}") << read
        << "Error reading TTESTFORM: unknown entry \"events\" (expected class, name, properties, children)";
}

// Runs one broken description against a fresh form and compares the whole message, so a change of
// wording in the reader has to be made in the rows too.
void tst_FormReader::brokenDescription()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, errorClass);
    QFETCH(QString, message);
    TTestForm form;
    try {
        form.readDescription(description, QStringLiteral("TTESTFORM"));
    } catch (const EReadError &e) {
        // The error is caught as EReadError, of which EClassNotFound must be a kind for its row to
        // get here. Catching by reference keeps the real class, and className() tells the two
        // apart.
        QCOMPARE(QString::fromLatin1(e.className()), errorClass);
        QCOMPARE(e.message(), message);
        QCOMPARE(form.createCalls, 0);
        return;
    }
    // Reached when nothing was thrown, because the handler above returns.
    QFAIL("the description was read without an error");
}

// Radio buttons of one parent described as checked, more than one of them: the last checked in
// stored order is, in the model and on screen, and it alone is a tab stop. Where they stand on
// a page that is not shown, the model says so before their widgets are made.
void tst_FormReader::checkedRadioButtons_data()
{
    // Both lists have one entry per button, in stored order: the Checked value written in the
    // description, and the state expected after loading.
    QTest::addColumn<QList<bool>>("described");
    QTest::addColumn<bool>("onAHiddenPage");
    QTest::addColumn<QList<bool>>("checked");
    using L = QList<bool>;
    // The second button takes the check from the first. The false of the third comes last and must
    // not take it away again.
    QTest::newRow("two checked") << L{true, true, false} << false << L{false, true, false};
    QTest::newRow("the first and the last checked") << L{true, false, true} << false << L{false, false, true};
    QTest::newRow("all checked") << L{true, true, true} << false << L{false, false, true};
    QTest::newRow("one checked") << L{false, true, false} << false << L{false, true, false};
    // With no button checked, none is chosen in its place, and none is a tab stop either.
    QTest::newRow("none checked") << L{false, false, false} << false << L{false, false, false};
    QTest::newRow("two checked, on a page not shown") << L{true, true, false} << true << L{false, true, false};
    QTest::newRow("all checked, on a page not shown") << L{true, true, true} << true << L{false, false, true};
}

void tst_FormReader::checkedRadioButtons()
{
    QFETCH(QList<bool>, described);
    QFETCH(bool, onAHiddenPage);
    QFETCH(QList<bool>, checked);
    QByteArray buttons;
    // Makes RadioButton1, RadioButton2 and so on, placed 20 apart from 0 downwards. Checked is
    // written out for each button, false as well, so the setter also runs for those that are not
    // checked.
    for (qsizetype i = 0; i < described.size(); ++i)
        buttons += QByteArray(i ? ", " : "") + "{'class': 'TRadioButton', 'name': 'RadioButton" + QByteArray::number(i + 1) +
                   "', 'properties': {'Top': " + QByteArray::number(20 * i) + ", 'Checked': " +
                   (described[i] ? "true" : "false") + "}}";
    const QByteArray group = "{'class': 'TGroupBox', 'name': 'GroupBox1', 'children': [" + buttons + "]}";
    // For a page that is not shown, the group goes on TabSheet2 while TabSheet1 is the active
    // page. Otherwise it stands directly on the form.
    const QByteArray children =
        !onAHiddenPage ? e1Of(group)
                       : e1Of("{'class': 'TPageControl', 'name': 'PageControl1', 'properties': {'ActivePage': 'TabSheet1'}, "
                              "'children': [{'class': 'TTabSheet', 'name': 'TabSheet1'}, {'class': 'TTabSheet', 'name': "
                              "'TabSheet2', 'children': [" + group + "]}]}");
    TTestForm form;
    form.readDescription(testForm(children), QStringLiteral("TTESTFORM"));
    // Reads the buttons back by name, as three lists in the order of the description. Without
    // widgets the third list stays empty and button() is not called, so the model can be looked at
    // by itself. A button that was not found counts as false.
    const auto states = [&](bool widgets) {
        QList<bool> model, tabStops, shown;
        for (qsizetype i = 0; i < described.size(); ++i) {
            auto *b = dynamic_cast<TRadioButton *>(form.findComponent(QStringLiteral("RadioButton%1").arg(i + 1)));
            model << (b && b->checked());
            tabStops << (b && b->tabStop());
            if (widgets)
                shown << (b && b->button() && b->button()->isChecked());
        }
        return std::tuple(model, tabStops, shown);
    };
    // First look, at the model alone: the check must be settled by the loading itself and not by
    // the widgets.
    const auto [model, tabStops, none] = states(false);
    QCOMPARE(model, checked);
    QCOMPARE(tabStops, checked);
    QCOMPARE(none.size(), 0);
    // Every widget made, as the page shows them at the latest.
    for (int i = 0; i < form.componentCount(); ++i)
        if (auto *control = dynamic_cast<TControl *>(form.component(i)))
            (void)control->makeWidget();
    // Second look, after each control's widget has been made. Qt's radio buttons uncheck one
    // another, so making them one by one could disturb the model. For that reason the model and
    // the tab stops are compared again, not just what the widgets show.
    const auto [modelNow, tabStopsNow, shown] = states(true);
    QCOMPARE(shown, checked);
    QCOMPARE(modelNow, checked);
    QCOMPARE(tabStopsNow, checked);
}

// QJsonObject hands the reader the properties in the order of their names; here they
// go through the property tables in every order a description could give them.
void tst_FormReader::propertyOrderDoesNotMatter_data()
{
    // The component is described without properties. These come apart from it as a list of [name,
    // value] pairs, because a JSON object would not keep their order.
    QTest::addColumn<QByteArray>("component");
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<QString>("loaded");

    const QByteArray upDown = "{'class': 'TUpDown', 'name': 'Control1'}";
    const QByteArray trackBar = "{'class': 'TTrackBar', 'name': 'Control1'}";
    const QByteArray comboBox = "{'class': 'TComboBox', 'name': 'Control1'}";
    // Five properties give 120 orders. In half of them Position comes before Max, and a position
    // cut to the default maximum at once would be lost, so the limits may be applied only when
    // loading ends. The edit shows the same number as the spinner, without a separator.
    QTest::newRow("spinner: a position above the default maximum")
        << upDown << json("[['Min', 1900], ['Max', 2100], ['Position', 2050], ['Thousands', false], ['Associate', 'Edit1']]")
        << "range 1900..2100, position 2050, edit \"2050\"";
    // 5 lies below 10..20 and becomes 10, and the edit must get the corrected number, also where
    // Associate was set first.
    QTest::newRow("spinner: a position below the range is raised to it")
        << upDown << json("[['Min', 10], ['Max', 20], ['Position', 5], ['Associate', 'Edit1']]")
        << "range 10..20, position 10, edit \"10\"";
    // The range lies wholly below zero, so 7 is lowered to -10. With no Associate there is no
    // edit, and its text is given as empty.
    QTest::newRow("spinner: a position above the range is lowered to it")
        << upDown << json("[['Min', -50], ['Max', -10], ['Position', 7]]") << "range -50..-10, position -10, edit \"\"";
    QTest::newRow("slider: a range away from the default")
        << trackBar << json("[['Min', 20], ['Max', 50], ['Position', 40], ['Frequency', 5]]")
        << "range 20..50, position 40";
    // 250 is cut to 200, the nearer end. It must not be cut to the default range first, where the
    // result would depend on the order.
    QTest::newRow("slider: a position beyond the range")
        << trackBar << json("[['Min', 100], ['Max', 200], ['Position', 250]]") << "range 100..200, position 200";
    // In some orders the index 2 is set while there are no items yet. It has to be kept until they
    // arrive, and the text then follows from it.
    QTest::newRow("combo box: an index into items")
        << comboBox << json("[['Items', ['a', 'b', 'c']], ['ItemIndex', 2], ['Style', 'csDropDownList']]")
        << "items a|b|c, index 2, text \"c\"";
    // The index wins over the text in all orders: item 1 is 'b', and 'zzz' is dropped.
    QTest::newRow("combo box: an index and a text")
        << comboBox << json("[['Items', ['a', 'b', 'c']], ['ItemIndex', 1], ['Text', 'zzz']]")
        << "items a|b|c, index 1, text \"b\"";
    // With index -1 the text is kept, although it is not among the items. Setting -1 after the
    // text must not clear it.
    QTest::newRow("combo box: a text and no index")
        << comboBox << json("[['Items', ['a', 'b']], ['Text', 'Высшее'], ['ItemIndex', -1]]")
        << "items a|b, index -1, text \"Высшее\"";
}

// Puts the state of a component into one line, so that the rows can hold what they expect as text.
static QString loadedState(TComponent *c)
{
    if (auto *u = dynamic_cast<TUpDown *>(c))
        return QStringLiteral("range %1..%2, position %3, edit \"%4\"")
            .arg(u->min()).arg(u->max()).arg(u->position()).arg(u->associate() ? u->associate()->text() : QString());
    // The ends of the range are read from the slider widget and the position from the component,
    // so a range that never reached the widget would show up.
    if (auto *t = dynamic_cast<TTrackBar *>(c))
        return QStringLiteral("range %1..%2, position %3")
            .arg(t->slider()->minimum()).arg(t->slider()->maximum()).arg(t->position());
    if (auto *b = dynamic_cast<TComboBox *>(c))
        return QStringLiteral("items %1, index %2, text \"%3\"")
            .arg(b->items().join(QLatin1Char('|'))).arg(b->itemIndex()).arg(b->text());
    // Matches no row, so a component class added to the rows without a branch here fails with its
    // name in the message.
    return QStringLiteral("no state known for a %1").arg(QString::fromLatin1(c->className()));
}

void tst_FormReader::propertyOrderDoesNotMatter()
{
    QFETCH(QByteArray, component);
    QFETCH(QByteArray, properties);
    QFETCH(QString, loaded);

    // An outer list of pairs: in each, entry 0 is the property's name and entry 1 its value, of
    // whatever JSON type the property takes.
    const QJsonArray props = QJsonDocument::fromJson(properties).array();
    std::vector<int> order(std::size_t(props.size()));
    // Must start sorted: std::next_permutation() goes upwards from the given order, so any other
    // start would skip orders.
    std::iota(order.begin(), order.end(), 0);
    // The body runs before the first step, so the sorted order is tried too. The loop ends when
    // next_permutation() comes back to it and returns false.
    do {
        QStringList applied;
        for (int i : order)
            applied << props[i].toArray()[0].toString();
        // A new form for each order, so that nothing set in the last round can help or hinder this
        // one.
        TTestForm form;
        // The reader is used directly, not through readDescription(), because the properties must
        // go in between reading and the end of loading.
        FormReader reader(form, form.formClass(), QStringLiteral("TTESTFORM"));
        // Creates Edit1 and Control1 with no properties set. Edit1 also serves as the target of
        // the spinner's Associate.
        reader.read(testForm(edit1 + ", " + json(component)));
        TComponent *target = form.findComponent(QStringLiteral("Control1"));
        QVERIFY(target);
        for (int i : order)
            reader.setProperty(*target, props[i].toArray()[0].toString(), props[i].toArray()[1]);
        // Must come after the last setProperty(): references are resolved and the values set
        // during loading are fitted to one another here. Before this call the state may still
        // depend on the order.
        reader.finishLoading();
        // The failure names the order that led to it, as the row alone does not tell which of up
        // to 120 went wrong.
        if (loadedState(target) != loaded)
            QFAIL(qPrintable(QStringLiteral("in the order %1: %2").arg(applied.join(QStringLiteral(", ")), loadedState(target))));
    } while (std::next_permutation(order.begin(), order.end()));
}

void tst_FormReader::fixupsThenLoadedThenCreate()
{
    // The log is shared and outlives a test, so entries left from before would spoil the
    // comparison.
    events().clear();
    TOrderForm form(nullptr);
    // Each probe refers to the other, so one reference points ahead in the description.
    form.readDescription(json("{'class': 'TOrderForm', 'name': 'Form1', 'properties': {'OnCreate': 'FormCreate'},"
                              " 'children': ["
                              "  {'class': 'TProbe', 'name': 'Probe1', 'properties': {'Partner': 'Probe2', 'Tag': 'a'}},"
                              "  {'class': 'TProbe', 'name': 'Probe2', 'properties': {'Partner': 'Probe1', 'Tag': 'b'}}"
                              "]}"),
                         QStringLiteral("TORDERFORM"));
    // Partner comes before Tag both in the text and by name, yet the tags are logged first:
    // references wait until both probes exist. Probe1 is told it is loaded while its partner is
    // not, since loaded() goes through the components one at a time. The handler runs last, when
    // that state is over for all.
    const QStringList expected = {
        "Probe1.Tag = a",       "Probe2.Tag = b", // reading
        "Probe1.Partner -> Probe2", "Probe2.Partner -> Probe1", // fix-ups, once everything is read
        "Probe1.Loaded (partner still loading)", "Probe2.Loaded", "Form1.Loaded", // reading order, the form last
        "FormCreate, sender the form, fields bound, loading no",
    };
    QCOMPARE(events(), expected);
    QCOMPARE(form.Probe1->partner(), form.Probe2);
}

void tst_FormReader::secondFormOfAClassGetsItsOwnName()
{
    // Owns both forms and frees them when the test ends. As they share an owner, their names must
    // differ.
    TComponent owner(nullptr);
    auto *first = new TTestForm(&owner);
    auto *second = new TTestForm(&owner);
    const QByteArray description =
        testForm(edit1 + ", {'class': 'TUpDown', 'name': 'UpDown1', 'properties': {'Associate': 'Edit1'}}");
    // The order matters: the form read first takes Form1, and the second finds that name in use at
    // the same owner.
    first->readDescription(description, QStringLiteral("TTESTFORM"));
    second->readDescription(description, QStringLiteral("TTESTFORM"));
    QCOMPARE(first->name(), QStringLiteral("Form1"));
    // A clash between forms is resolved with a suffix, unlike a clash between components within
    // one description, which is an error.
    QCOMPARE(second->name(), QStringLiteral("Form1_1"));
    QCOMPARE(owner.findComponent(QStringLiteral("Form1")), first);
    // Each form's references stay within the form.
    auto *upDown = dynamic_cast<TUpDown *>(second->findComponent(QStringLiteral("UpDown1")));
    QVERIFY(upDown);
    // Both forms hold an Edit1, so a lookup beyond the form could have found the other one. The
    // last check makes sure that the two are different objects.
    QCOMPARE(upDown->associate(), second->Edit1);
    QVERIFY(second->Edit1 != first->Edit1);
}

// The test class has Q_OBJECT in a .cpp file, so the code that moc generates for it is included
// below, where the class is already defined.
LAYER_TEST_MAIN(tst_FormReader)
#include "tst_form_reader.moc"
