// Every property of the window's components works at any time, through the same property
// tables that reading went through:
// - what the description sets reads back as the description gives it, before the widgets
//   of the held page exist and after every widget is made;
// - a value set at run time, before the widgets exist or after, shows in the widget where the
//   widget shows it (the slider's maximum in the QSlider, a caption in the label); a value
//   that no widget shows is read from the control.
// Where the window decides a value on purpose (a label sizes itself to its caption), the row
// says so and checks that rule instead.
#include "layer_test.h"
#include "main_form.h"

#include "controls/buttons.h"
#include "controls/combo_box.h"
#include "controls/edit.h"
#include "controls/group_box.h"
#include "controls/label.h"
#include "controls/memo.h"
#include "controls/page_control.h"
#include "controls/status_bar.h"
#include "controls/track_bar.h"
#include "controls/tree_view.h"
#include "controls/up_down.h"
#include "exceptions.h"
#include "form_reader.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

#include <climits>
#include <functional>
#include <optional>

namespace {

QJsonObject description()
{
    QFile file(QStringLiteral(":/forms/TFORM1"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The value read back, cut down to what the description gives: an object to the keys it
// sets (a font, a panel, a node), a list item by item.
QJsonValue asDescribed(const QJsonValue &actual, const QJsonValue &described)
{
    if (described.isObject() && actual.isObject()) {
        QJsonObject cut;
        const QJsonObject a = actual.toObject(), d = described.toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            cut.insert(it.key(), a.contains(it.key()) ? asDescribed(a.value(it.key()), it.value()) : QJsonValue::Undefined);
        return cut;
    }
    if (described.isArray() && actual.isArray() && described.toArray().size() == actual.toArray().size()) {
        QJsonArray cut;
        const QJsonArray a = actual.toArray(), d = described.toArray();
        for (qsizetype i = 0; i < d.size(); ++i)
            cut.append(asDescribed(a[i], d[i]));
        return cut;
    }
    return actual;
}

QByteArray text(const QJsonValue &v) { return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact); }
QJsonValue value(const QByteArray &text) { return QJsonDocument::fromJson(text).array().first(); }

TComponent *find(TForm &form, const QString &name) { return name == form.name() ? &form : form.findComponent(name); }

// ---------------------------------------------------------------------------------------
// Another value than `v` of a property: what a handler might set at run time. None for
// collections, events and a reference with nothing else of its class to refer to.
std::optional<QJsonValue> another(const PropertyInfo &info, const QJsonValue &v, const TForm &form)
{
    switch (info.kind) {
    case PropertyKind::Integer:
        return v.toInt() + 1;
    case PropertyKind::Boolean:
        return !v.toBool();
    case PropertyKind::String:
        return v.toString() + QLatin1Char('!');
    case PropertyKind::Strings: {
        QJsonArray list = v.toArray();
        list.append(list.isEmpty() ? QJsonValue(QStringLiteral("Новое")) : list.first());
        return list;
    }
    case PropertyKind::Identifier: {
        const qsizetype i = info.identifiers.indexOf(v.toString());
        if (info.identifiers.size() < 2)
            return std::nullopt;
        return info.identifiers[(i + 1) % info.identifiers.size()];
    }
    case PropertyKind::Set:
        return v.toArray().isEmpty() ? QJsonArray{info.identifiers.first()} : QJsonArray{};
    case PropertyKind::Object: {
        QJsonObject changed;
        const QJsonObject members = v.toObject();
        // A font's Size is its Height in points: one of the two is set.
        for (const PropertyInfo *member : info.itemProperties().all())
            if (members.contains(member->name) && member->name != u"Size")
                if (std::optional<QJsonValue> m = another(*member, members.value(member->name), form))
                    changed.insert(member->name, *m);
        return changed;
    }
    case PropertyKind::Reference: {
        const TComponent *now = form.findComponent(v.toString());
        for (int i = 0; now && i < form.componentCount(); ++i) {
            const TComponent *c = form.component(i);
            if (c != now && c->className() == now->className())
                return c->name();
        }
        return std::nullopt;
    }
    case PropertyKind::Collection:
    case PropertyKind::Event:
        return std::nullopt;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// What a control's widget shows of a property, as the description would write it; none
// where no widget shows the property (it is then read from the control).
using ViewReader = std::function<std::optional<QJsonValue>(TComponent &)>;
struct View {
    const char *property;
    ViewReader read;
};

template <class C, class F>
View view(const char *property, F f)
{
    return {property, [f](TComponent &c) -> std::optional<QJsonValue> {
                if (auto *x = dynamic_cast<C *>(&c))
                    return QJsonValue(f(*x));
                return std::nullopt;
            }};
}

QString tickMarksShown(const QSlider &s, const TTrackBar &t)
{
    switch (s.tickPosition()) {
    case QSlider::TicksBelow:
        return QStringLiteral("tmBottomRight");
    case QSlider::TicksAbove:
        return QStringLiteral("tmTopLeft");
    case QSlider::TicksBothSides:
        return QStringLiteral("tmBoth");
    default: // no ticks: where they would be is not shown
        return TTrackBar::classProperties().find(u"TickMarks")->write(t).toString();
    }
}

QJsonArray stylesShown(const QFont &f)
{
    QJsonArray style;
    if (f.bold())
        style.append(QStringLiteral("fsBold"));
    if (f.italic())
        style.append(QStringLiteral("fsItalic"));
    if (f.underline())
        style.append(QStringLiteral("fsUnderline"));
    if (f.strikeOut())
        style.append(QStringLiteral("fsStrikeOut"));
    return style;
}

// A control's font with what `shown` draws in: the name and the colour are the control's.
QJsonObject fontAsShown(const TControl &c, const QFont &shown)
{
    QJsonObject font = TControl::classProperties().find(u"Font")->write(c).toObject();
    font.insert(QStringLiteral("Height"), -shown.pixelSize());
    font.insert(QStringLiteral("Style"), stylesShown(shown));
    return font;
}

// The most derived classes first: the first entry whose class fits is the one.
const std::vector<View> &views()
{
    static const std::vector<View> table = {
        // The form: its window.
        view<TForm>("Caption", [](TForm &f) { return f.widget()->windowTitle(); }),
        // Labels, buttons, frames, pages.
        view<TLabel>("Caption", [](TLabel &l) { return static_cast<QLabel *>(l.widget())->text(); }),
        view<TLabel>("Transparent", [](TLabel &l) { return !l.widget()->autoFillBackground(); }),
        view<TLabel>("FocusControl", [](TLabel &l) {
            const QWidget *buddy = static_cast<QLabel *>(l.widget())->buddy();
            const auto *c = l.focusControl();
            return c && c->widget() == buddy ? QJsonValue(c->name()) : QJsonValue(QStringLiteral("(another widget)"));
        }),
        view<TRadioButton>("Caption", [](TRadioButton &b) { return b.button()->text(); }),
        view<TRadioButton>("Checked", [](TRadioButton &b) { return b.button()->isChecked(); }),
        view<TCheckBox>("Caption", [](TCheckBox &b) { return b.checkBox()->text(); }),
        view<TCheckBox>("Checked", [](TCheckBox &b) { return b.checkBox()->isChecked(); }),
        view<TCheckBox>("AllowGrayed", [](TCheckBox &b) { return b.checkBox()->isTristate(); }),
        view<TGroupBox>("Caption", [](TGroupBox &g) { return g.groupBox()->title(); }),
        view<TTabSheet>("Caption", [](TTabSheet &p) {
            const QTabWidget *tabs = p.pageControl()->tabWidget();
            return tabs->tabText(tabs->indexOf(p.widget()));
        }),
        view<TTabSheet>("Visible", [](TTabSheet &p) {
            const QTabWidget *tabs = p.pageControl()->tabWidget();
            return tabs->isTabVisible(tabs->indexOf(p.widget()));
        }),
        view<TPageControl>("ActivePage", [](TPageControl &pc) {
            for (int i = 0; i < pc.pageCount(); ++i)
                if (pc.page(i)->widget() == pc.tabWidget()->currentWidget())
                    return pc.page(i)->name();
            return QString();
        }),
        // Fields.
        view<TEdit>("Text", [](TEdit &e) { return e.lineEdit()->text(); }),
        view<TEdit>("MaxLength", [](TEdit &e) { return e.lineEdit()->maxLength() == INT_MAX ? 0 : e.lineEdit()->maxLength(); }),
        view<TEdit>("ReadOnly", [](TEdit &e) { return e.lineEdit()->isReadOnly(); }),
        view<TComboBox>("Items", [](TComboBox &c) {
            QJsonArray items;
            for (int i = 0; i < c.comboBox()->count(); ++i)
                items.append(c.comboBox()->itemText(i));
            return items;
        }),
        view<TComboBox>("Text", [](TComboBox &c) { return c.comboBox()->currentText(); }),
        view<TComboBox>("ItemIndex", [](TComboBox &c) { return c.comboBox()->currentIndex(); }),
        view<TComboBox>("DropDownCount", [](TComboBox &c) { return c.comboBox()->maxVisibleItems(); }),
        view<TComboBox>("Style", [](TComboBox &c) {
            return c.comboBox()->isEditable() ? QStringLiteral("csDropDown") : QStringLiteral("csDropDownList");
        }),
        view<TMemo>("Lines", [](TMemo &m) { return QJsonArray::fromStringList(m.textEdit()->toPlainText().split(QLatin1Char('\n'))); }),
        view<TMemo>("WordWrap", [](TMemo &m) { return m.textEdit()->lineWrapMode() != QPlainTextEdit::NoWrap; }),
        view<TMemo>("WantTabs", [](TMemo &m) { return !m.textEdit()->tabChangesFocus(); }),
        view<TMemo>("ReadOnly", [](TMemo &m) { return m.textEdit()->isReadOnly(); }),
        view<TMemo>("ScrollBars", [](TMemo &m) {
            const bool h = m.textEdit()->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            const bool v = m.textEdit()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            return QString::fromLatin1(h && v ? "ssBoth" : h ? "ssHorizontal" : v ? "ssVertical" : "ssNone");
        }),
        // The slider.
        view<TTrackBar>("Min", [](TTrackBar &t) { return t.slider()->minimum(); }),
        view<TTrackBar>("Max", [](TTrackBar &t) { return t.slider()->maximum(); }),
        view<TTrackBar>("Position", [](TTrackBar &t) { return t.slider()->value(); }),
        view<TTrackBar>("Frequency", [](TTrackBar &t) { return t.slider()->tickInterval(); }),
        view<TTrackBar>("LineSize", [](TTrackBar &t) { return t.slider()->singleStep(); }),
        view<TTrackBar>("PageSize", [](TTrackBar &t) { return t.slider()->pageStep(); }),
        view<TTrackBar>("ThumbLength", [](TTrackBar &t) {
            return t.slider()->style()->pixelMetric(QStyle::PM_SliderControlThickness, nullptr, t.slider());
        }),
        view<TTrackBar>("TickMarks", [](TTrackBar &t) { return tickMarksShown(*t.slider(), t); }),
        view<TTrackBar>("TickStyle", [](TTrackBar &t) {
            return t.slider()->tickPosition() == QSlider::NoTicks ? QStringLiteral("tsNone") : QStringLiteral("tsAuto");
        }),
        // The spinner shows its position in its edit.
        view<TUpDown>("Position", [](TUpDown &u) { return u.associate()->lineEdit()->text().toInt(); }),
        // The tree.
        view<TTreeView>("Indent", [](TTreeView &t) { return t.treeWidget()->indentation(); }),
        view<TTreeView>("ShowRoot", [](TTreeView &t) { return t.treeWidget()->rootIsDecorated(); }),
        view<TTreeView>("ReadOnly", [](TTreeView &t) { return t.treeWidget()->editTriggers() == QAbstractItemView::NoEditTriggers; }),
        view<TTreeView>("HideSelection", [](TTreeView &t) {
            return t.treeWidget()->palette().color(QPalette::Inactive, QPalette::Highlight).alpha() == 0;
        }),
        // Every control.
        view<TControl>("Left", [](TControl &c) { return c.widget()->geometry().left(); }),
        view<TControl>("Top", [](TControl &c) { return c.widget()->geometry().top(); }),
        view<TControl>("Width", [](TControl &c) { return c.widget()->geometry().width(); }),
        view<TControl>("Height", [](TControl &c) { return c.widget()->geometry().height(); }),
        view<TControl>("Visible", [](TControl &c) { return c.widget()->isVisibleTo(c.widget()->parentWidget()); }),
        view<TControl>("Color", [](TControl &c) {
            const QColor shown = c.widget()->palette().color(c.colorRole());
            const QJsonValue stored = TControl::classProperties().find(u"Color")->write(c);
            return shown == toQColor(c.color()) ? stored : QJsonValue(shown.name());
        }),
        view<TControl>("Font", [](TControl &c) { return fontAsShown(c, c.widget()->font()); }),
        view<TWinControl>("TabStop", [](TWinControl &c) { return bool(c.focusWidget()->focusPolicy() & Qt::TabFocus); }),
    };
    return table;
}

// The form's window is placed by the window manager, and the controls below show nothing
// of these values of theirs.
bool shownByNoWidget(const TComponent &c, const QString &property)
{
    const bool bounds = property == u"Left" || property == u"Top" || property == u"Width" || property == u"Height";
    return (dynamic_cast<const TForm *>(&c) && (bounds || property == u"Visible")) ||
           (dynamic_cast<const TTabSheet *>(&c) && bounds);
}

std::optional<QJsonValue> shown(TComponent &c, const QString &property)
{
    const auto *control = dynamic_cast<const TControl *>(&c);
    if (!control || !control->hasWidget() || shownByNoWidget(c, property))
        return std::nullopt;
    for (const View &v : views())
        if (property == QLatin1String(v.property))
            if (std::optional<QJsonValue> s = v.read(c))
                return s;
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Values that the window decides on purpose, with the rule that decides them: the value
// the rule gives, from what the widget shows, or none where the property is the control's.
std::optional<QJsonValue> decidedByTheWindow(TComponent &c, const QString &property, bool sizedAsMade)
{
    auto *control = dynamic_cast<TControl *>(&c);
    if (!control || !control->hasWidget())
        return std::nullopt;
    const QRect r = control->widget()->geometry();
    const bool size = property == u"Width" || property == u"Height";
    // A label that sizes itself takes the size of its caption in its font when its widget is
    // made, and again when its caption changes.
    if (auto *label = dynamic_cast<TLabel *>(control); label && label->autoSize() && size && sizedAsMade) {
        const QFontMetrics m(label->widget()->font());
        const int w = label->caption().isEmpty() ? 0 : m.horizontalAdvance(label->caption());
        return property == u"Width" ? w : m.height();
    }
    // An edit that sizes itself takes the height of its font and its border when its widget
    // is made.
    if (auto *edit = dynamic_cast<TEdit *>(control); edit && edit->autoSize() && property == u"Height" && sizedAsMade)
        return QFontMetrics(edit->widget()->font()).height() + 8;
    // A control docked to the bottom spans its parent's client area there, in its own height.
    if (control->align() == TAlign::alBottom && control->parent()) {
        const QWidget *client = control->parent()->clientWidget();
        if (property == u"Left")
            return 0;
        if (property == u"Width")
            return client->width();
        if (property == u"Top")
            return client->height() - r.height();
    }
    // A status bar with the system font shows the desktop's font, whatever its Font says.
    if (auto *bar = dynamic_cast<TStatusBar *>(control); bar && bar->useSystemFont() && property == u"Font")
        return fontAsShown(*bar, QApplication::font());
    // A frame, a page, the spinner and the status bar never take the focus by Tab.
    if (property == u"TabStop" && (dynamic_cast<TGroupBox *>(control) || dynamic_cast<TTabSheet *>(control) ||
                                   dynamic_cast<TUpDown *>(control) || dynamic_cast<TStatusBar *>(control)))
        return false;
    return std::nullopt;
}

bool described(const QJsonObject &component, const QString &property)
{
    return component.value(QStringLiteral("properties")).toObject().contains(property);
}

// The rows of one component: every property of its class, with the value the description
// gives it, if any.
void addRows(const TForm &form, const QJsonObject &component)
{
    const QString name = component.value(QStringLiteral("name")).toString();
    const TComponent *target = name == form.name() ? &form : form.findComponent(name);
    const QJsonObject properties = component.value(QStringLiteral("properties")).toObject();
    for (const PropertyInfo *info : target->properties().all()) {
        const QByteArray given = described(component, info->name) ? text(properties.value(info->name)) : QByteArray();
        for (const char *phase : {"before", "after"})
            QTest::newRow(qPrintable(QStringLiteral("%1.%2 %3").arg(name, info->name, QLatin1String(phase))))
                << name << info->name << given << (phase == QByteArrayView("before"));
    }
    for (const QJsonValue &child : component.value(QStringLiteral("children")).toArray())
        addRows(form, child.toObject());
}

// Whether `c` is a control on `page`, or within one that is.
bool isWithin(const TComponent *c, const TControl *page)
{
    const auto *control = dynamic_cast<const TControl *>(c);
    for (const TControl *p = control ? control->parent() : nullptr; p; p = p->parent())
        if (p == page)
            return true;
    return false;
}

// Makes every widget: the held page's are made as its page control releases them.
void makeEveryWidget(TForm1 &form) { form.PageControl1->releasePages(); }

} // namespace

class tst_ReadBack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { m_description = description(); QVERIFY(!m_description.isEmpty()); }
    void everyPropertyWorksAtAnyTime_data();
    void everyPropertyWorksAtAnyTime();

private:
    QJsonObject m_description;
};

void tst_ReadBack::everyPropertyWorksAtAnyTime_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QByteArray>("described"); // empty: the description leaves it as it is
    QTest::addColumn<bool>("beforeWidgets");
    MainFormPtr form = createMainForm();
    addRows(*form, m_description);
}

void tst_ReadBack::everyPropertyWorksAtAnyTime()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(QByteArray, described);
    QFETCH(bool, beforeWidgets);

    // Before: the window is not shown, and the page that it does not open on holds back the
    // widgets of its controls. After: shown, with every widget made.
    MainFormPtr form = beforeWidgets ? createMainForm() : showMainForm();
    if (!beforeWidgets)
        makeEveryWidget(*form);
    TComponent *target = find(*form, component);
    QVERIFY2(target, qPrintable(component));
    const PropertyInfo *info = target->properties().find(property);
    QVERIFY2(info, qPrintable(property));
    auto *control = dynamic_cast<TControl *>(target);
    if (beforeWidgets && isWithin(target, form->TabSheet1))
        QVERIFY2(!control->hasWidget(), "the held page's controls have no widgets yet");

    // What the window sizes as it makes a widget is checked by the rule below, not here.
    if (!described.isEmpty() && !decidedByTheWindow(*target, property, true))
        QCOMPARE(text(asDescribed(info->write(*target), value(described))), described);

    const QJsonValue now = info->write(*target);
    const std::optional<QJsonValue> next = another(*info, now, *form);
    if (!next)
        return; // nothing else to set: the read-back above is the row
    const bool hadWidget = !control || control->hasWidget();
    FormReader setter(*form, form->formClass(), QStringLiteral("run time"));
    try {
        setter.setProperty(*target, property, *next);
    } catch (const EReadError &e) {
        // A value that the layer does not take is refused as reading refuses it, and the
        // control keeps what it had.
        QVERIFY2(e.message().contains(QLatin1Char('.') + property + QLatin1Char(':')), qPrintable(e.message()));
        QCOMPARE(text(info->write(*target)), text(now));
        return;
    }
    if (beforeWidgets)
        makeEveryWidget(*form);

    const QJsonValue expected = *next;
    if (const std::optional<QJsonValue> rule = decidedByTheWindow(*target, property, !hadWidget)) {
        const std::optional<QJsonValue> s = shown(*target, property);
        QVERIFY2(s, "the window decides this value and shows it");
        QCOMPARE(text(*s), text(*rule));
        return;
    }
    if (const std::optional<QJsonValue> s = shown(*target, property))
        QCOMPARE(text(asDescribed(*s, expected)), text(expected));
    QCOMPARE(text(asDescribed(info->write(*target), expected)), text(expected));
}

LAYER_TEST_MAIN(tst_ReadBack)
#include "tst_read_back.moc"
