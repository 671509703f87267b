// Every stored property of every class works at any time, through the same property tables
// that reading goes through. Each property has a view, which reads it from what Qt shows (a
// widget's state, what a widget draws, what a key or a step does), or a rule, which says why
// nothing shows it or how the window decides it and is checked as such; a property with
// neither fails, named by its class. For every property of every component of the window,
// before the held page's widgets exist and after every widget is made:
// - what the description sets reads back as it gives it, and the view shows the model;
// - a value set at run time reads back and shows (or gives what the rule decides), every
//   other property of the component still shows its model, and the screen shows what the
//   window draws now: no setter leaves a stale drawing behind. A value that nothing shows
//   leaves the screen as it was.
// And what the user changes in a widget (typing, a click, a key, the window moved) reaches
// the control's getter; and the tab order, described against the stored order and changed at
// run time, is where Tab and Shift+Tab take the focus.
#include "layer_test.h"
#include "main_form.h"
#include "recording_device.h"

#include "class_registry.h"
#include "controls/buttons.h"
#include "controls/combo_box.h"
#include "controls/edit.h"
#include "controls/group_box.h"
#include "controls/image_list.h"
#include "controls/label.h"
#include "controls/memo.h"
#include "controls/page_control.h"
#include "controls/status_bar.h"
#include "controls/track_bar.h"
#include "controls/tree_view.h"
#include "controls/up_down.h"
#include "embedded_image.h"
#include "exceptions.h"
#include "form_reader.h"
#include "screen.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextItem>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <optional>

Q_DECLARE_METATYPE(std::function<void(TForm1 &)>)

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

// Where two texts part, with some of each around it: lists of nodes are too long for QCOMPARE.
QString parting(const QByteArray &actual, const QByteArray &expected)
{
    qsizetype i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i])
        ++i;
    const qsizetype from = std::max<qsizetype>(0, i - 40);
    return QStringLiteral("\n   shown or read: ...%1\n   expected:      ...%2")
        .arg(QString::fromUtf8(actual.mid(from, 160)), QString::fromUtf8(expected.mid(from, 160)));
}
#define COMPARE_TEXT(actual, expected)                                                                 \
    do {                                                                                               \
        const QByteArray a_ = (actual), e_ = (expected);                                               \
        QVERIFY2(a_ == e_, qPrintable(QStringLiteral(#actual) + parting(a_, e_)));                     \
    } while (false)
QJsonValue value(const QByteArray &text) { return QJsonDocument::fromJson(text).array().first(); }

TComponent *find(TForm &form, const QString &name) { return name == form.name() ? &form : form.findComponent(name); }

// Lets posted events, paints and the window system's answers (a move, a resize) through.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// ---------------------------------------------------------------------------------------
// What a widget draws, recorded from its painting (its children left out): each text where
// it starts, each line with its colour, each picture with where it goes, all in the widget's
// coordinates.
class Drawing : public RecordingDevice {
public:
    struct Text {
        QPointF at;
        QString text;
    };
    struct Line {
        QLineF line;
        QColor colour;
    };
    struct Picture {
        QRectF at;
        QImage image;
    };
    std::vector<Text> texts;
    std::vector<Line> lines;
    std::vector<Picture> pictures;

    explicit Drawing(QWidget &widget) : RecordingDevice(widget.size()), m_engine(*this)
    {
        widget.render(this, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(Drawing &d) : QPaintEngine(AllFeatures), m_drawing(d) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        void updateState(const QPaintEngineState &s) override
        {
            if (s.state() & DirtyPen)
                m_pen = s.pen();
            if (s.state() & DirtyTransform)
                m_transform = s.transform();
        }
        void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
        {
            m_drawing.pictures.push_back({m_transform.mapRect(r), pm.toImage().copy(sr.toRect())});
        }
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            m_drawing.texts.push_back({m_transform.map(p), item.text()});
        }
        void drawLines(const QLineF *lines, int count) override
        {
            for (int i = 0; i < count; ++i)
                m_drawing.lines.push_back({m_transform.map(lines[i]), m_pen.color()});
        }
        // Fills and outlines of other shapes tell nothing that the views read.
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}

    private:
        Drawing &m_drawing;
        QPen m_pen;
        QTransform m_transform;
    };

    mutable Engine m_engine;
};

// What the window looks like on the screen, and what it would look like drawn now.
QImage onScreen(TForm &form)
{
    QWidget *w = form.widget();
    return w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage drawnNow(TForm &form) { return form.widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// ---------------------------------------------------------------------------------------
// Where a property is read: the component, and the object whose table has the property (the
// component itself, its font, a status panel, a tree node), with the item's index in its list.
struct Where {
    TComponent &component;
    TPersistent &object;
    int index = -1;
};

// How a property is seen: a view reads it from what Qt shows; a rule says that nothing shows
// it (the screen must not change when it is set) or how the window decides it (the rule's
// value, read from what Qt shows, is what the property and its view must give).
enum class Seen { View, NotShown, Decided };

struct Entry {
    const PropertyTable *table; // the class's, and so those derived from it
    QString property;
    Seen seen;
    QString rule;
    std::function<bool(const Where &)> when; // none: always
    std::function<std::optional<QJsonValue>(const Where &)> read;
    // A view that acts (a step, a key, a click) and undoes it: read after the plain views,
    // which its undoing would otherwise put right.
    bool acts = false;
};

// Whether `cls` is, or derives from, the class whose table is `base`: tables extend their
// bases', so every property of the base is the very same entry in the derived table.
bool derivesFrom(const PropertyTable &cls, const PropertyTable &base)
{
    for (const PropertyInfo *p : base.all())
        if (cls.find(p->name) != p)
            return false;
    return true;
}

template <class C, class F>
Entry view(const char *property, F read, std::function<bool(C &)> when = {})
{
    Entry e{&C::classProperties(), QString::fromLatin1(property), Seen::View, {}, {}, {}};
    if (when)
        e.when = [when](const Where &w) { return when(static_cast<C &>(w.object)); };
    e.read = [read](const Where &w) -> std::optional<QJsonValue> { return QJsonValue(read(static_cast<C &>(w.object), w)); };
    return e;
}
template <class C>
Entry notShown(const char *property, const char *rule, std::function<bool(C &)> when = {})
{
    Entry e{&C::classProperties(), QString::fromLatin1(property), Seen::NotShown, QString::fromUtf8(rule), {}, {}};
    if (when)
        e.when = [when](const Where &w) { return when(static_cast<C &>(w.object)); };
    return e;
}
Entry acting(Entry e)
{
    e.acts = true;
    return e;
}
// An entry whose condition depends on where the object stands (an item's place in its list).
Entry onlyWhere(Entry e, std::function<bool(const Where &)> when)
{
    e.when = std::move(when);
    return e;
}
template <class C, class F>
Entry decided(const char *property, const char *rule, F value, std::function<bool(C &)> when = {})
{
    Entry e = view<C>(property, value, when);
    e.seen = Seen::Decided;
    e.rule = QString::fromUtf8(rule);
    return e;
}

// --- Shared readings ---------------------------------------------------------------------

QWidget *widgetOf(TComponent &c)
{
    auto *control = dynamic_cast<TControl *>(&c);
    return control ? control->widget() : nullptr;
}

// Whether what Qt shows of the component can be read: a control needs its widget.
bool isShown(TComponent &c)
{
    auto *control = dynamic_cast<TControl *>(&c);
    return !control || control->hasWidget();
}

// The form's place and size are those of its window with the frame; a control's, its widget's
// within its parent.
QRect geometryShown(TControl &c) { return dynamic_cast<TForm *>(&c) ? c.widget()->frameGeometry() : c.widget()->geometry(); }

bool sameFace(const QFont &a, const QFont &b)
{
    return a.family() == b.family() && a.pixelSize() == b.pixelSize() && a.bold() == b.bold() && a.italic() == b.italic() &&
           a.underline() == b.underline() && a.strikeOut() == b.strikeOut();
}
// The font that a control without one of its own shows: its parent's, or the desktop's.
QFont parentFaceOf(TControl &c)
{
    const QWidget *parent = c.widget()->isWindow() ? nullptr : c.widget()->parentWidget();
    return parent ? parent->font() : QApplication::font();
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

bool dockedAtBottom(TControl &c)
{
    if (!c.parent() || !c.parent()->clientWidget())
        return false;
    const QWidget *client = c.parent()->clientWidget();
    const QRect r = c.widget()->geometry();
    return r.left() == 0 && r.width() == client->width() && r.top() + r.height() == client->height();
}

// The tab order as Qt's focus chain shows it: the control's place among its siblings holds
// when the chain visits them in the order of their TabOrder numbers, equal numbers in stored
// order (sorted here, not taken from the layer's own list).
QJsonValue tabOrderShown(TWinControl &c)
{
    std::vector<TWinControl *> siblings;
    for (TControl *s : c.parent()->controls())
        if (auto *w = dynamic_cast<TWinControl *>(s); w && w->focusWidget())
            siblings.push_back(w);
    std::stable_sort(siblings.begin(), siblings.end(), [](TWinControl *a, TWinControl *b) { return a->tabOrder() < b->tabOrder(); });
    std::vector<TWinControl *> chain;
    QWidget *start = c.widget()->window();
    for (QWidget *w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain())
        for (TWinControl *s : siblings)
            if (s->focusWidget() == w && std::find(chain.begin(), chain.end(), s) == chain.end())
                chain.push_back(s);
    if (chain == siblings)
        return c.tabOrder();
    QStringList names;
    for (const TWinControl *s : chain)
        names << s->name();
    return QStringLiteral("focus chain: ") + names.join(QStringLiteral(", "));
}

// The memo's lines as its document shows them: a paragraph a line, or more where the user
// broke one (Shift+Enter); a picture marked as standing in for a character, that character;
// the empty paragraph after a last line break, none.
QStringList shownLines(TMemo &m)
{
    QStringList lines;
    for (QTextBlock block = m.textEdit()->document()->begin(); block.isValid(); block = block.next()) {
        lines << QString();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QVariant original = it.fragment().charFormat().property(QTextFormat::UserProperty + 1);
            for (const QChar c : it.fragment().text()) {
                if (c == QChar::LineSeparator)
                    lines << QString();
                else
                    lines.back() += original.isValid() && QStringLiteral("\u21b5\u21b4\u00b6").contains(c)
                                        ? QChar(char16_t(original.toInt())) : c;
            }
        }
    }
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

int shownNumber(TUpDown &u) { return QLocale::system().toInt(u.associate()->lineEdit()->text()); }

// What a behavioural view does to the spinner, undone afterwards.
template <class F>
auto withPosition(TUpDown &u, int position, F f)
{
    const int saved = u.position();
    u.setPosition(position);
    auto result = f();
    u.setPosition(saved);
    return result;
}

// The panels as the status bar draws them: each a shaded outline (top and left lines in the
// one colour, bottom and right in the other) with its text inside.
struct DrawnPanel {
    QRect outline;
    QString bevel;
    QString text;
    double textLeft = 0, textRight = 0;
};
std::vector<DrawnPanel> drawnPanels(TStatusBar &bar)
{
    QWidget *w = bar.widget();
    const Drawing d(*w);
    const QPalette &pal = w->palette();
    std::vector<DrawnPanel> panels;
    for (std::size_t i = 0; i + 3 < d.lines.size(); i += 4) {
        const QLineF top = d.lines[i].line, bottom = d.lines[i + 2].line;
        DrawnPanel p;
        p.outline = QRect(QPoint(int(top.x1()), int(top.y1())), QPoint(int(bottom.x2()), int(bottom.y2())));
        const QColor c = d.lines[i].colour;
        p.bevel = c == pal.color(QPalette::Dark) ? QStringLiteral("pbLowered")
                  : c == pal.color(QPalette::Light) ? QStringLiteral("pbRaised")
                                                     : c.name();
        panels.push_back(p);
    }
    const QFontMetricsF m(w->font());
    for (const Drawing::Text &t : d.texts)
        for (DrawnPanel &p : panels)
            if (t.at.x() >= p.outline.left() && t.at.x() <= p.outline.right()) {
                if (p.text.isEmpty())
                    p.textLeft = t.at.x();
                p.text += t.text;
                p.textRight = t.at.x() + m.horizontalAdvance(t.text);
                break;
            }
    return panels;
}
std::optional<DrawnPanel> drawnPanel(const Where &w)
{
    const std::vector<DrawnPanel> panels = drawnPanels(static_cast<TStatusBar &>(w.component));
    if (w.index < 0 || std::size_t(w.index) >= panels.size())
        return std::nullopt;
    return panels[std::size_t(w.index)];
}
bool isLastPanel(const Where &w) { return w.index == static_cast<TStatusBar &>(w.component).panels().count() - 1; }
bool isPastTheEnd(const Where &w)
{
    auto &bar = static_cast<TStatusBar &>(w.component);
    qint64 start = 0;
    for (int i = 0; i < w.index; ++i)
        start += bar.panels()[i].width();
    return start >= bar.widget()->width();
}

// A node as the tree draws it: the texts and pictures in its row.
struct DrawnNode {
    QString text;
    std::vector<QImage> pictures;
};
QTreeWidget *treeOf(TTreeNode &n) { return n.item()->treeWidget(); }
bool nodeIsDrawn(TTreeNode &n)
{
    for (QTreeWidgetItem *p = n.item()->parent(); p; p = p->parent())
        if (!p->isExpanded())
            return false;
    QTreeWidget *tree = treeOf(n);
    return tree->viewport()->rect().contains(tree->visualItemRect(n.item()));
}
DrawnNode drawnNode(TTreeNode &n)
{
    QTreeWidget *tree = treeOf(n);
    const QRect row = tree->visualItemRect(n.item());
    const Drawing d(*tree->viewport());
    DrawnNode node;
    for (const Drawing::Text &t : d.texts)
        if (t.at.y() > row.top() && t.at.y() <= row.bottom() + 1)
            node.text += t.text;
    for (const Drawing::Picture &p : d.pictures)
        if (row.contains(p.at.center().toPoint()))
            node.pictures.push_back(p.image);
    return node;
}
// The index in `images` of the picture drawn, -1 for none.
QJsonValue indexDrawn(const DrawnNode &node, const TImageList *images)
{
    if (node.pictures.empty())
        return -1;
    const QImage drawn = node.pictures.front().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; images && i < images->count(); ++i)
        if (images->picture(i).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied) == drawn)
            return i;
    return QStringLiteral("(a picture not in the list)");
}
template <class F>
auto withNodeSelected(TTreeNode &n, F f)
{
    QTreeWidget *tree = treeOf(n);
    QTreeWidgetItem *saved = tree->currentItem();
    tree->setCurrentItem(n.item());
    auto result = f();
    tree->setCurrentItem(saved);
    return result;
}

QJsonValue shownMembers(const Where &w);

// The tree that shows the list's pictures, if one does.
TTreeView *treeShowing(TImageList &list)
{
    for (int i = 0; list.owner() && i < list.owner()->componentCount(); ++i)
        if (auto *t = dynamic_cast<TTreeView *>(list.owner()->component(i)); t && t->images() == &list)
            return t;
    return nullptr;
}

// ---------------------------------------------------------------------------------------
// The views and rules of every class. The most derived entry whose condition holds is the
// one, a conditional one before an unconditional one of the same class.
const std::vector<Entry> &entries()
{
    static const std::vector<Entry> table = {
        // --- Every control: place and size, docking, font, colour, visibility.
        decided<TControl>("Left", "a control docked at the bottom starts at its parent's left edge",
                          [](TControl &, const Where &) { return 0; },
                          [](TControl &c) { return c.align() == TAlign::alBottom && c.visible() && c.parent(); }),
        decided<TControl>("Top", "a control docked at the bottom ends at its parent's bottom edge",
                          [](TControl &c, const Where &) { return c.parent()->clientWidget()->height() - c.widget()->height(); },
                          [](TControl &c) { return c.align() == TAlign::alBottom && c.visible() && c.parent(); }),
        decided<TControl>("Width", "a control docked at the bottom spans its parent's width",
                          [](TControl &c, const Where &) { return c.parent()->clientWidget()->width(); },
                          [](TControl &c) { return c.align() == TAlign::alBottom && c.visible() && c.parent(); }),
        view<TControl>("Left", [](TControl &c, const Where &) { return geometryShown(c).left(); }),
        view<TControl>("Top", [](TControl &c, const Where &) { return geometryShown(c).top(); }),
        view<TControl>("Width", [](TControl &c, const Where &) { return geometryShown(c).width(); }),
        view<TControl>("Height", [](TControl &c, const Where &) { return geometryShown(c).height(); }),
        notShown<TControl>("Align", "a hidden control takes no room at its parent's edge",
                           [](TControl &c) { return !c.visible(); }),
        notShown<TControl>("Align", "an undocked control that stands where it was docked looks the same",
                           [](TControl &c) { return c.align() == TAlign::alNone && dockedAtBottom(c); }),
        view<TControl>("Align", [](TControl &c, const Where &) {
            return dockedAtBottom(c) ? QStringLiteral("alBottom") : QStringLiteral("alNone");
        }),
        view<TControl>("Font",
                       [](TControl &c, const Where &w) { return shownMembers({w.component, const_cast<TFont &>(c.font())}); }),
        notShown<TControl>("ParentFont", "a control whose own font looks like its parent's shows the same either way",
                           [](TControl &c) { return !c.parentFont() && sameFace(c.font().toQFont(), parentFaceOf(c)); }),
        view<TControl>("ParentFont", [](TControl &c, const Where &) { return sameFace(c.widget()->font(), parentFaceOf(c)); }),
        view<TControl>("Color", [](TControl &c, const Where &) {
            const QColor shown = c.widget()->palette().color(c.colorRole());
            const QJsonValue stored = TControl::classProperties().find(u"Color")->write(c);
            return shown == toQColor(c.color()) ? stored : QJsonValue(shown.name());
        }),
        view<TControl>("Visible", [](TControl &c, const Where &) { return c.widget()->isVisibleTo(c.widget()->parentWidget()); }),
        view<TWinControl>("TabOrder", [](TWinControl &c, const Where &) { return tabOrderShown(c); }),
        view<TWinControl>("TabStop",
                          [](TWinControl &c, const Where &) { return bool(c.focusWidget()->focusPolicy() & Qt::TabFocus); }),

        // --- A control's font, as its widget draws with it.
        view<TFont>("Name", [](TFont &f, const Where &w) {
            const QString family = widgetOf(w.component)->font().family();
            return family == PinnedFonts::familyFor(f.name()) ? f.name() : family;
        }),
        view<TFont>("Height", [](TFont &, const Where &w) { return -widgetOf(w.component)->font().pixelSize(); }),
        view<TFont>("Size", [](TFont &, const Where &w) {
            return int(std::lround(widgetOf(w.component)->font().pixelSize() * 72.0 / Screen::pixelsPerInch()));
        }),
        view<TFont>("Color", [](TFont &, const Where &w) {
            const QColor shown = widgetOf(w.component)->palette().color(QPalette::WindowText);
            return shown == toQColor(TColor::clWindowText) ? QStringLiteral("clWindowText") : shown.name();
        }),
        notShown<TFont>("Charset", "text is Unicode throughout: the one character set there is"),
        view<TFont>("Style", [](TFont &, const Where &w) { return stylesShown(widgetOf(w.component)->font()); }),

        // --- The form: its window.
        view<TForm>("Caption", [](TForm &f, const Where &) { return f.widget()->windowTitle(); }),
        view<TForm>("Visible", [](TForm &f, const Where &) { return f.widget()->isVisible(); }),
        decided<TForm>("Align", "a window stands on no parent: it is never docked", [](TForm &, const Where &) {
            return QStringLiteral("alNone");
        }),
        notShown<TForm>("TabOrder", "a window is in no parent's tab order"),
        notShown<TForm>("PixelsPerInch", "read at load: the scaling at load compares it with the screen's resolution"),
        notShown<TForm>("TextHeight", "read at load: the scaling at load compares it with the height of the form's text"),
        decided<TForm>("OldCreateOrder", "the creation handler runs once the form is loaded: false, and true is refused",
                       [](TForm &, const Where &) { return false; }),
        // Shown when the controls do not fit: one moved past the client area's right edge
        // gives the horizontal scroll bar a range only with AutoScroll.
        acting(view<TForm>("AutoScroll", [](TForm &f, const Where &) {
            auto *area = f.widget()->findChild<QAbstractScrollArea *>();
            TControl *c = f.controls().front();
            const int saved = c->left();
            c->setLeft(area->viewport()->width() + 100);
            settle();
            const bool scrolls = area->horizontalScrollBar()->maximum() > 0;
            c->setLeft(saved);
            settle();
            return scrolls;
        })),
        notShown<TForm>("OnCreate", "the handler is called once, when the form is loaded"),

        // --- The page control and its pages.
        view<TPageControl>("ActivePage", [](TPageControl &pc, const Where &) {
            for (int i = 0; i < pc.pageCount(); ++i)
                if (pc.page(i)->widget() == pc.tabWidget()->currentWidget())
                    return pc.page(i)->name();
            return QString();
        }),
        view<TTabSheet>("Caption", [](TTabSheet &p, const Where &) {
            const QTabWidget *tabs = p.pageControl()->tabWidget();
            return tabs->tabText(tabs->indexOf(p.widget()));
        }),
        view<TTabSheet>("Visible", [](TTabSheet &p, const Where &) {
            const QTabWidget *tabs = p.pageControl()->tabWidget();
            return tabs->isTabVisible(tabs->indexOf(p.widget()));
        }),
        decided<TTabSheet>("Left", "the page control places its pages: a page fills the page area",
                           [](TTabSheet &p, const Where &) { return p.widget()->parentWidget()->contentsRect().left(); }),
        decided<TTabSheet>("Top", "the page control places its pages: a page fills the page area",
                           [](TTabSheet &p, const Where &) { return p.widget()->parentWidget()->contentsRect().top(); }),
        decided<TTabSheet>("Width", "the page control places its pages: a page fills the page area",
                           [](TTabSheet &p, const Where &) { return p.widget()->parentWidget()->contentsRect().width(); }),
        decided<TTabSheet>("Height", "the page control places its pages: a page fills the page area",
                           [](TTabSheet &p, const Where &) { return p.widget()->parentWidget()->contentsRect().height(); }),
        decided<TTabSheet>("Align", "the page control places its pages: a page is never docked",
                           [](TTabSheet &, const Where &) { return QStringLiteral("alNone"); }),
        decided<TTabSheet>("TabStop", "a page never takes the focus by Tab", [](TTabSheet &, const Where &) { return false; }),

        // --- Labels.
        view<TLabel>("Caption", [](TLabel &l, const Where &) { return static_cast<QLabel *>(l.widget())->text(); }),
        decided<TLabel>("Width", "a label that sizes itself is as wide as its caption in its font",
                        [](TLabel &l, const Where &) {
                            const QFontMetrics m(l.widget()->font());
                            return l.caption().isEmpty() ? 0 : m.horizontalAdvance(l.caption());
                        },
                        [](TLabel &l) { return l.autoSize() && l.align() == TAlign::alNone; }),
        decided<TLabel>("Height", "a label that sizes itself is as high as its font's line",
                        [](TLabel &l, const Where &) { return QFontMetrics(l.widget()->font()).height(); },
                        [](TLabel &l) { return l.autoSize(); }),
        notShown<TLabel>("AutoSize", "a label that stops sizing itself keeps the size it has",
                         [](TLabel &l) { return !l.autoSize(); }),
        view<TLabel>("AutoSize", [](TLabel &l, const Where &) {
            const QFontMetrics m(l.widget()->font());
            const QSize extent(l.caption().isEmpty() ? 0 : m.horizontalAdvance(l.caption()), m.height());
            // Docked, the label spans its parent and sizes only its height.
            return l.align() == TAlign::alNone ? l.widget()->size() == extent : l.widget()->height() == extent.height();
        }),
        view<TLabel>("Transparent", [](TLabel &l, const Where &) { return !l.widget()->autoFillBackground(); }),
        view<TLabel>("FocusControl", [](TLabel &l, const Where &) {
            const QWidget *buddy = static_cast<QLabel *>(l.widget())->buddy();
            const auto *c = l.focusControl();
            return !buddy ? QJsonValue() : c && c->widget() == buddy
                ? QJsonValue(c->name()) : QJsonValue(QStringLiteral("(another widget)"));
        }),

        // --- Fields.
        view<TEdit>("Text", [](TEdit &e, const Where &) { return e.lineEdit()->text(); }),
        view<TEdit>("MaxLength",
                    [](TEdit &e, const Where &) { return e.lineEdit()->maxLength() == INT_MAX ? 0 : e.lineEdit()->maxLength(); }),
        view<TEdit>("ReadOnly", [](TEdit &e, const Where &) { return e.lineEdit()->isReadOnly(); }),
        decided<TEdit>("Height", "an edit that sizes itself is as high as its font's line and its border",
                       [](TEdit &e, const Where &) { return QFontMetrics(e.widget()->font()).height() + 8; },
                       [](TEdit &e) { return e.autoSize(); }),
        notShown<TEdit>("AutoSize", "an edit that stops sizing itself keeps the height it has",
                        [](TEdit &e) { return !e.autoSize(); }),
        view<TEdit>("AutoSize",
                    [](TEdit &e, const Where &) {
                        return e.widget()->height() == QFontMetrics(e.widget()->font()).height() + 8;
                    }),
        view<TComboBox>("Items", [](TComboBox &c, const Where &) {
            QJsonArray items;
            for (int i = 0; i < c.comboBox()->count(); ++i)
                items.append(c.comboBox()->itemText(i));
            return items;
        }),
        view<TComboBox>("Text", [](TComboBox &c, const Where &) { return c.comboBox()->currentText(); }),
        view<TComboBox>("ItemIndex", [](TComboBox &c, const Where &) { return c.comboBox()->currentIndex(); }),
        view<TComboBox>("DropDownCount", [](TComboBox &c, const Where &) { return c.comboBox()->maxVisibleItems(); }),
        view<TComboBox>("Style", [](TComboBox &c, const Where &) {
            return c.comboBox()->isEditable() ? QStringLiteral("csDropDown") : QStringLiteral("csDropDownList");
        }),
        view<TMemo>("Lines", [](TMemo &m, const Where &) { return QJsonArray::fromStringList(shownLines(m)); }),
        view<TMemo>("WordWrap", [](TMemo &m, const Where &) { return m.textEdit()->lineWrapMode() != QPlainTextEdit::NoWrap; }),
        view<TMemo>("WantTabs", [](TMemo &m, const Where &) { return !m.textEdit()->tabChangesFocus(); }),
        view<TMemo>("ReadOnly", [](TMemo &m, const Where &) { return m.textEdit()->isReadOnly(); }),
        view<TMemo>("ScrollBars", [](TMemo &m, const Where &) {
            const bool h = m.textEdit()->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            const bool v = m.textEdit()->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
            return QString::fromLatin1(h && v ? "ssBoth" : h ? "ssHorizontal" : v ? "ssVertical" : "ssNone");
        }),

        // --- Buttons and frames.
        view<TRadioButton>("Caption", [](TRadioButton &b, const Where &) { return b.button()->text(); }),
        view<TRadioButton>("Checked", [](TRadioButton &b, const Where &) { return b.button()->isChecked(); }),
        view<TCheckBox>("Caption", [](TCheckBox &b, const Where &) { return b.checkBox()->text(); }),
        view<TCheckBox>("Checked", [](TCheckBox &b, const Where &) { return b.checkBox()->isChecked(); }),
        view<TCheckBox>("AllowGrayed", [](TCheckBox &b, const Where &) { return b.checkBox()->isTristate(); }),
        view<TGroupBox>("Caption", [](TGroupBox &g, const Where &) { return g.groupBox()->title(); }),
        decided<TGroupBox>("TabStop", "a frame never takes the focus by Tab", [](TGroupBox &, const Where &) { return false; }),

        // --- The slider.
        // The range may be given either way round: the slider runs from the lower to the higher.
        view<TTrackBar>("Min",
                        [](TTrackBar &t, const Where &) {
                            return t.min() <= t.max() ? t.slider()->minimum() : t.slider()->maximum();
                        }),
        view<TTrackBar>("Max",
                        [](TTrackBar &t, const Where &) {
                            return t.min() <= t.max() ? t.slider()->maximum() : t.slider()->minimum();
                        }),
        view<TTrackBar>("Position", [](TTrackBar &t, const Where &) { return t.slider()->value(); }),
        view<TTrackBar>("Frequency", [](TTrackBar &t, const Where &) { return t.slider()->tickInterval(); }),
        view<TTrackBar>("LineSize", [](TTrackBar &t, const Where &) { return t.slider()->singleStep(); }),
        view<TTrackBar>("PageSize", [](TTrackBar &t, const Where &) { return t.slider()->pageStep(); }),
        view<TTrackBar>("ThumbLength", [](TTrackBar &t, const Where &) {
            return t.slider()->style()->pixelMetric(QStyle::PM_SliderControlThickness, nullptr, t.slider());
        }),
        notShown<TTrackBar>("TickMarks", "without ticks there is nothing to place",
                            [](TTrackBar &t) { return t.tickStyle() == TTickStyle::tsNone; }),
        view<TTrackBar>("TickMarks", [](TTrackBar &t, const Where &) {
            switch (t.slider()->tickPosition()) {
            case QSlider::TicksBelow:
                return QStringLiteral("tmBottomRight");
            case QSlider::TicksAbove:
                return QStringLiteral("tmTopLeft");
            case QSlider::TicksBothSides:
                return QStringLiteral("tmBoth");
            default:
                return QStringLiteral("(no ticks)");
            }
        }),
        view<TTrackBar>("TickStyle", [](TTrackBar &t, const Where &) {
            return t.slider()->tickPosition() == QSlider::NoTicks ? QStringLiteral("tsNone") : QStringLiteral("tsAuto");
        }),

        // --- The spinner, seen in its edit and in what a step does.
        decided<TUpDown>("Position", "the position stays within the range",
                         [](TUpDown &u, const Where &) { return Range::between(u.min(), u.max()).clamp(shownNumber(u)); },
                         [](TUpDown &u) { return !Range::between(u.min(), u.max()).contains(shownNumber(u)); }),
        view<TUpDown>("Position", [](TUpDown &u, const Where &) { return shownNumber(u); }),
        acting(view<TUpDown>("Min",
                             [](TUpDown &u, const Where &) { return withPosition(u, INT_MIN, [&] { return shownNumber(u); }); })),
        acting(view<TUpDown>("Max",
                             [](TUpDown &u, const Where &) { return withPosition(u, INT_MAX, [&] { return shownNumber(u); }); })),
        acting(view<TUpDown>("Increment", [](TUpDown &u, const Where &) {
            const int middle = int((qint64(u.min()) + u.max()) / 2);
            return withPosition(u, middle, [&] {
                u.step(1);
                return shownNumber(u) - middle;
            });
        })),
        acting(view<TUpDown>("Wrap", [](TUpDown &u, const Where &) {
            return withPosition(u, INT_MAX, [&] {
                u.step(1);
                return shownNumber(u) == std::min(u.min(), u.max());
            });
        })),
        notShown<TUpDown>("Thousands", "a position below 1000 has no thousands to separate",
                          [](TUpDown &u) { return qAbs(qint64(u.position())) < 1000; }),
        view<TUpDown>("Thousands", [](TUpDown &u, const Where &) {
            return u.associate()->lineEdit()->text().contains(QLocale::system().groupSeparator());
        }),
        // The edit whose Up key steps the spinner.
        acting(view<TUpDown>("Associate", [](TUpDown &u, const Where &w) {
            QString found;
            TComponent *form = w.component.owner();
            const int middle = int((qint64(u.min()) + u.max()) / 2);
            for (int i = 0; i < form->componentCount(); ++i)
                if (auto *e = dynamic_cast<TEdit *>(form->component(i)); e && e->lineEdit())
                    withPosition(u, middle, [&] {
                        QTest::keyClick(e->lineEdit(), Qt::Key_Up);
                        if (u.position() != middle)
                            found = e->name();
                        return 0;
                    });
            return found.isEmpty() ? QJsonValue() : QJsonValue(found);
        })),
        decided<TUpDown>("TabStop", "the spinner never takes the focus", [](TUpDown &, const Where &) { return false; }),

        // --- The tree and its nodes, as the tree draws them.
        view<TTreeView>("Items", [](TTreeView &t, const Where &w) {
            QJsonArray nodes;
            const TCollection &items = t.items();
            for (int i = 0; i < items.count(); ++i)
                nodes.append(shownMembers({w.component, const_cast<TPersistent &>(items.item(i)), i}));
            return nodes;
        }),
        view<TTreeView>("Images", [](TTreeView &t, const Where &w) {
            TComponent *form = w.component.owner();
            for (TTreeNode *n : t.nodes()) {
                if (!nodeIsDrawn(*n))
                    continue;
                const DrawnNode drawn = drawnNode(*n);
                if (drawn.pictures.empty())
                    continue;
                for (int i = 0; i < form->componentCount(); ++i)
                    if (auto *list = dynamic_cast<TImageList *>(form->component(i)); list
                        && indexDrawn(drawn, list) == n->imageIndex())
                        return QJsonValue(list->name());
                return QJsonValue(QStringLiteral("(pictures of no list)"));
            }
            return QJsonValue();
        }),
        view<TTreeView>("Indent", [](TTreeView &t, const Where &) { return t.treeWidget()->indentation(); }),
        view<TTreeView>("ShowRoot", [](TTreeView &t, const Where &) { return t.treeWidget()->rootIsDecorated(); }),
        view<TTreeView>("ReadOnly",
                        [](TTreeView &t, const Where &) {
                            return t.treeWidget()->editTriggers() == QAbstractItemView::NoEditTriggers;
                        }),
        view<TTreeView>("HideSelection", [](TTreeView &t, const Where &) {
            return t.treeWidget()->palette().color(QPalette::Inactive, QPalette::Highlight).alpha() == 0;
        }),
        // A right press on a node that is not the current one makes it current only with it.
        acting(view<TTreeView>("RightClickSelect", [](TTreeView &t, const Where &) {
            QTreeWidget *tree = t.treeWidget();
            QTreeWidgetItem *saved = tree->currentItem();
            QTreeWidgetItem *other = tree->topLevelItem(saved == tree->topLevelItem(0) ? 1 : 0);
            QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(other).center());
            QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, tree->visualItemRect(other).center());
            const bool selects = tree->currentItem() == other;
            tree->setCurrentItem(saved);
            return selects;
        })),
        notShown<TTreeNode>("Text", "a node under a closed one is not drawn", [](TTreeNode &n) { return !nodeIsDrawn(n); }),
        notShown<TTreeNode>("ImageIndex", "a node under a closed one is not drawn", [](TTreeNode &n) { return !nodeIsDrawn(n); }),
        notShown<TTreeNode>("SelectedIndex", "a node under a closed one is not drawn",
                            [](TTreeNode &n) { return !nodeIsDrawn(n); }),
        view<TTreeNode>("Text", [](TTreeNode &n, const Where &) { return drawnNode(n).text; }),
        view<TTreeNode>("ImageIndex", [](TTreeNode &n, const Where &w) {
            if (treeOf(n)->currentItem() == n.item())
                return QJsonValue(n.imageIndex()); // drawn with its selected picture: SelectedIndex shows
            return indexDrawn(drawnNode(n), static_cast<TTreeView &>(w.component).images());
        }),
        acting(view<TTreeNode>("SelectedIndex", [](TTreeNode &n, const Where &w) {
            return withNodeSelected(n, [&] { return indexDrawn(drawnNode(n), static_cast<TTreeView &>(w.component).images()); });
        })),
        decided<TTreeNode>("StateIndex", "the tree draws no state pictures: -1, and any other index is refused",
                           [](TTreeNode &, const Where &) { return -1; }),
        decided<TTreeNode>("OverlayIndex", "the tree draws no overlays: -1, and any other index is refused",
                           [](TTreeNode &, const Where &) { return -1; }),
        view<TTreeNode>("Expanded",
                        [](TTreeNode &n, const Where &) { return treeOf(n)->isExpanded(treeOf(n)->indexFromItem(n.item())); }),
        view<TTreeNode>("Items", [](TTreeNode &n, const Where &w) {
            QJsonArray nodes;
            const TCollection &items = n.children();
            for (int i = 0; i < items.count(); ++i)
                nodes.append(shownMembers({w.component, const_cast<TPersistent &>(items.item(i)), i}));
            return nodes;
        }),

        // --- The picture list, seen in the trees that show it.
        notShown<TImageList>("Width", "a list that no tree shows is not drawn", [](TImageList &l) { return !treeShowing(l); }),
        notShown<TImageList>("Height", "a list that no tree shows is not drawn", [](TImageList &l) { return !treeShowing(l); }),
        view<TImageList>("Width", [](TImageList &l, const Where &) { return treeShowing(l)->treeWidget()->iconSize().width(); }),
        view<TImageList>("Height",
                         [](TImageList &l, const Where &) { return treeShowing(l)->treeWidget()->iconSize().height(); }),
        // The names, when every node that the tree draws with a picture of the list draws the
        // one embedded under the name at its index.
        view<TImageList>("Pictures", [](TImageList &l, const Where &) {
            TTreeView *tree = treeShowing(l);
            for (TTreeNode *n : tree ? tree->nodes() : std::vector<TTreeNode *>()) {
                const int i = n->imageIndex();
                if (!nodeIsDrawn(*n) || i < 0 || i >= l.pictureNames().size())
                    continue;
                QString error;
                const QImage named = EmbeddedImage::read(QStringLiteral(":/pictures/%1.image").arg(l.pictureNames()[i]), &error);
                const DrawnNode drawn = drawnNode(*n);
                if (tree->treeWidget()->currentItem() != n->item() &&
                    (drawn.pictures.empty() || drawn.pictures.front().convertToFormat(QImage::Format_ARGB32_Premultiplied) !=
                                                   named.convertToFormat(QImage::Format_ARGB32_Premultiplied)))
                    return QJsonValue(QStringLiteral("(%1 draws another picture)").arg(n->text()));
            }
            return QJsonValue(QJsonArray::fromStringList(l.pictureNames()));
        }),

        // --- The status bar and its panels, as the bar draws them.
        decided<TStatusBar>("TabStop", "the status bar never takes the focus", [](TStatusBar &, const Where &) { return false; }),
        notShown<TStatusBar>("Font", "a bar with the system font shows the desktop's font",
                             [](TStatusBar &b) { return b.useSystemFont(); }),
        notShown<TStatusBar>("ParentFont", "a bar with the system font shows the desktop's font",
                             [](TStatusBar &b) { return b.useSystemFont(); }),
        notShown<TStatusBar>("UseSystemFont", "the bar's own font looks like the desktop's",
                             [](TStatusBar &b) { return sameFace(b.font().toQFont(), QApplication::font()); }),
        view<TStatusBar>("UseSystemFont",
                         [](TStatusBar &b, const Where &) { return sameFace(b.widget()->font(), QApplication::font()); }),
        notShown<TStatusBar>("Panels", "a bar in simple mode draws no panels", [](TStatusBar &b) { return b.simplePanel(); }),
        view<TStatusBar>("Panels", [](TStatusBar &b, const Where &w) {
            QJsonArray panels;
            for (int i = 0; i < b.panels().count(); ++i)
                panels.append(shownMembers({w.component, const_cast<TPersistent &>(b.panels().item(i)), i}));
            return panels;
        }),
        view<TStatusBar>("SimplePanel", [](TStatusBar &b, const Where &) {
            const std::vector<DrawnPanel> panels = drawnPanels(b);
            return b.panels().count() != 1 && panels.size() == 1 && panels.front().outline.width() == b.widget()->width();
        }),
        notShown<TStatusBar>("SimpleText", "only a bar in simple mode draws it", [](TStatusBar &b) { return !b.simplePanel(); }),
        view<TStatusBar>("SimpleText", [](TStatusBar &b, const Where &) {
            const std::vector<DrawnPanel> panels = drawnPanels(b);
            return panels.empty() ? QStringLiteral("(nothing drawn)") : panels.front().text;
        }),
        notShown<TStatusBar>("SizeGrip", "a grip shows only where the window is sizeable and the bar reaches its corner",
                            [](TStatusBar &b) {
                                const QWidget *bar = b.widget(), *window = bar->window();
                                return window == bar || window->minimumSize() == window->maximumSize() ||
                                       bar->mapTo(window, QPoint(bar->width(), bar->height()))
                                           != QPoint(window->width(), window->height());
                            }),
        view<TStatusBar>("SizeGrip", [](TStatusBar &b, const Where &) {
            const QSizeGrip *grip = b.widget()->findChild<QSizeGrip *>();
            return grip && grip->isVisibleTo(b.widget());
        }),
        onlyWhere(notShown<TStatusPanel>("Width", "a panel past the end of the bar is not drawn"), isPastTheEnd),
        onlyWhere(notShown<TStatusPanel>("Text", "a panel past the end of the bar is not drawn"), isPastTheEnd),
        onlyWhere(notShown<TStatusPanel>("Bevel", "a panel past the end of the bar is not drawn"), isPastTheEnd),
        onlyWhere(notShown<TStatusPanel>("Alignment", "a panel past the end of the bar is not drawn"), isPastTheEnd),
        onlyWhere(notShown<TStatusPanel>("Width", "the last panel reaches the end of the bar"), isLastPanel),
        view<TStatusPanel>("Width", [](TStatusPanel &, const Where &w) {
            const std::optional<DrawnPanel> p = drawnPanel(w);
            return p ? QJsonValue(p->outline.width() + 2) : QJsonValue(QStringLiteral("(not drawn)"));
        }),
        view<TStatusPanel>("Text", [](TStatusPanel &, const Where &w) {
            const std::optional<DrawnPanel> p = drawnPanel(w);
            return p ? QJsonValue(p->text) : QJsonValue(QStringLiteral("(not drawn)"));
        }),
        view<TStatusPanel>("Bevel", [](TStatusPanel &, const Where &w) {
            const std::optional<DrawnPanel> p = drawnPanel(w);
            return p ? QJsonValue(p->bevel) : QJsonValue(QStringLiteral("(not drawn)"));
        }),
        notShown<TStatusPanel>("Alignment", "a panel without text shows no alignment",
                               [](TStatusPanel &p) { return p.text().isEmpty(); }),
        view<TStatusPanel>("Alignment", [](TStatusPanel &, const Where &w) {
            const std::optional<DrawnPanel> p = drawnPanel(w);
            if (!p)
                return QStringLiteral("(not drawn)");
            const double left = p->textLeft - p->outline.left(), right = p->outline.right() - p->textRight;
            return left < right - 1.5 ? QStringLiteral("taLeftJustify") : right < left - 1.5 ? QStringLiteral("taRightJustify")
                                                                                             : QStringLiteral("taCenter");
        }),
    };
    return table;
}

// The entry for the property `info` of an object whose table is `table`: with `where`, the
// one whose condition holds there; without, the one that holds always.
const Entry *entryFor(const PropertyTable &table, const PropertyInfo &info, const Where *where, bool viewsOnly = false)
{
    const Entry *best = nullptr;
    std::size_t bestDepth = 0;
    for (const Entry &e : entries()) {
        if (e.property != info.name || e.table->find(e.property) != &info || !derivesFrom(table, *e.table))
            continue;
        if (viewsOnly && e.seen != Seen::View)
            continue;
        // A rule is about what is shown: a control without a widget yet keeps its values.
        if (e.when && (!where || !isShown(where->component) || !e.when(*where)))
            continue;
        const std::size_t depth = e.table->all().size();
        if (!best || depth > bestDepth) {
            best = &e;
            bestDepth = depth;
        }
    }
    return best;
}

const Entry *entryAt(const Where &w, const PropertyInfo &info, bool viewsOnly = false)
{
    return entryFor(w.object.properties(), info, &w, viewsOnly);
}

// What is shown of a property: its view's reading, the value its rule decides, or, for a
// value that nothing shows, the model's.
QJsonValue shownValue(const Where &w, const PropertyInfo &info)
{
    const Entry *e = entryAt(w, info);
    if (!e)
        return QStringLiteral("(neither a view nor a rule)");
    if (e->seen == Seen::NotShown)
        return info.write(w.object);
    return e->read(w).value_or(QJsonValue(QStringLiteral("(not shown)")));
}

QJsonValue shownMembers(const Where &w)
{
    QJsonObject shown;
    for (const PropertyInfo *member : w.object.properties().all())
        shown.insert(member->name, shownValue(w, *member));
    return shown;
}

// ---------------------------------------------------------------------------------------
// Another value than `v` of a property: what a handler might set at run time. None for
// events and a reference with nothing else of its class to refer to.
std::optional<QJsonValue> another(const PropertyInfo &info, const QJsonValue &v, TForm &form, TPersistent &object)
{
    switch (info.kind) {
    case PropertyKind::Integer: {
        // A limit is set past the position, which must follow it.
        const PropertyInfo *position = object.properties().find(u"Position");
        if (position && (info.name == u"Min" || info.name == u"Max")) {
            const QJsonObject all = writeProperties(object);
            const int p = position->write(object).toInt(), low = all.value(u"Min").toInt(), high = all.value(u"Max").toInt();
            if (info.name == u"Min" && p < high)
                return p + 1;
            if (info.name == u"Max" && p > low)
                return p - 1;
        }
        // A control's tab order goes past its last sibling's (or before the first's).
        if (auto *c = dynamic_cast<TWinControl *>(&object); c && info.name == u"TabOrder" && c->parent()) {
            const std::vector<TWinControl *> list = c->parent()->tabList();
            return list.back() == c ? list.front()->tabOrder() - 1 : list.back()->tabOrder() + 1;
        }
        return v.toInt() + 1;
    }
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
    case PropertyKind::Object:
    case PropertyKind::Collection: {
        // Each member that the layer lets one choose changes (a font's Size is its Height in
        // points: the Height changes); a collection is given one more item, such a copy of its
        // first, which setting it adds to the items it has.
        const QJsonObject members = info.kind == PropertyKind::Object ? v.toObject() : v.toArray().first().toObject();
        QJsonObject changed;
        for (const PropertyInfo *member : info.itemProperties().all()) {
            if (!members.contains(member->name) || member->name == u"Size")
                continue;
            const Entry *e = entryFor(info.itemProperties(), *member, nullptr);
            if (e && e->seen == Seen::Decided)
                continue;
            if (member->kind == PropertyKind::Collection)
                changed.insert(member->name, members.value(member->name));
            else if (std::optional<QJsonValue> m = another(*member, members.value(member->name), form, object))
                changed.insert(member->name, *m);
        }
        if (info.kind == PropertyKind::Object)
            return changed;
        return QJsonArray{changed};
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
    case PropertyKind::Event:
        return std::nullopt;
    }
    return std::nullopt;
}

// The rows of one component: every property of its class, with the value the description
// gives it, if any.
void addRows(const TForm &form, const QJsonObject &component)
{
    const QString name = component.value(QStringLiteral("name")).toString();
    const TComponent *target = name == form.name() ? &form : form.findComponent(name);
    const QJsonObject properties = component.value(QStringLiteral("properties")).toObject();
    for (const PropertyInfo *info : target->properties().all()) {
        const QByteArray given = properties.contains(info->name) ? text(properties.value(info->name)) : QByteArray();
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

// Shows the form, if it is not shown, and makes every widget: the held page's are made as
// its page control releases them.
void showWithEveryWidget(TForm1 &form)
{
    if (!form.widget()->isVisible()) {
        form.show();
        form.widget()->activateWindow();
        if (!QTest::qWaitForWindowActive(form.widget()))
            qWarning("the main form's window did not become active");
    }
    form.PageControl1->releasePages();
    settle();
}

// Every property of `target`, other than `except`, shows its model (or its rule's value):
// those whose views only read, or those whose views act.
QStringList inconsistencies(TComponent &target, const QString &except, bool acting)
{
    QStringList found;
    const Where w{target, target};
    for (const PropertyInfo *p : target.properties().all()) {
        const Entry *e = entryAt(w, *p);
        if (p->name == except || !e || e->seen == Seen::NotShown || e->acts != acting)
            continue;
        const QJsonValue model = p->write(target), shown = shownValue(w, *p);
        if (text(model) != text(shown))
            found << QStringLiteral("%1: %2 shows %3")
                         .arg(p->name, QString::fromUtf8(text(model)), QString::fromUtf8(text(shown)));
    }
    return found;
}

} // namespace

class tst_ReadBack : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_description = description();
        QVERIFY(!m_description.isEmpty());
    }
    void everyPropertyHasAViewOrARule();
    void everyPropertyWorksAtAnyTime_data();
    void everyPropertyWorksAtAnyTime();
    void userChangesReachTheModel_data();
    void userChangesReachTheModel();
    void itemSettersShow_data();
    void itemSettersShow();
    void typedYearIsThePosition_data();
    void typedYearIsThePosition();
    void retargetingShowsAsStored_data();
    void retargetingShowsAsStored();
    void tabOrderIsTheFocusChain_data();
    void tabOrderIsTheFocusChain();

private:
    void changeShows(const std::function<void(TForm1 &)> &action, const QString &component, const QString &property);
    QJsonObject m_description;
};

// Every property of every class that a description can name, and of the objects and items
// they hold, has a view or a rule that holds without condition.
void tst_ReadBack::everyPropertyHasAViewOrARule()
{
    QStringList missing;
    std::vector<const PropertyTable *> seen; // a node's items are nodes again
    std::function<void(const QString &, const PropertyTable &)> check = [&](const QString &cls, const PropertyTable &table) {
        if (std::find(seen.begin(), seen.end(), &table) != seen.end())
            return;
        seen.push_back(&table);
        for (const PropertyInfo *p : table.all()) {
            if (!entryFor(table, *p, nullptr))
                missing << cls + QLatin1Char('.') + p->name;
            if (p->itemProperties)
                check(cls + QLatin1Char('.') + p->name, p->itemProperties());
        }
    };
    check(QStringLiteral("TForm"), TForm::classProperties());
    for (const QString &cls : ClassRegistry::names())
        check(cls, *ClassRegistry::properties(cls));
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("neither a view nor a rule: ") + missing.join(QStringLiteral(", "))));
}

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
    MainFormPtr form = createMainForm();
    if (!beforeWidgets)
        showWithEveryWidget(*form);
    TComponent *target = find(*form, component);
    QVERIFY2(target, qPrintable(component));
    const PropertyInfo *info = target->properties().find(property);
    QVERIFY2(info, qPrintable(property));
    auto *control = dynamic_cast<TControl *>(target);
    if (beforeWidgets && isWithin(target, form->TabSheet1))
        QVERIFY2(!control->hasWidget(), "the held page's controls have no widgets yet");
    const Where where{*target, *target};
    const Entry *entry = entryAt(where, *info);
    QVERIFY2(entry, qPrintable(QStringLiteral("%1.%2: neither a view nor a rule")
                                   .arg(QLatin1String(target->className()), property)));

    // The description's value reads back (where the window decides it, the rule says what it
    // is), and what is shown is the model.
    const QJsonValue now = info->write(*target);
    if (!described.isEmpty() && entry->seen != Seen::Decided)
        COMPARE_TEXT(text(asDescribed(now, value(described))), described);
    // Before the window is shown its layout is not made: what it shows is checked once it is.
    if (!beforeWidgets && entry->seen != Seen::NotShown)
        COMPARE_TEXT(text(shownValue(where, *info)), text(now));

    const std::optional<QJsonValue> next = another(*info, now, *form, *target);
    if (!next)
        return; // nothing else to set: the read-back above is the row
    settle();
    const QImage before = beforeWidgets ? QImage() : onScreen(*form);
    FormReader setter(*form, form->formClass(), QStringLiteral("run time"));
    try {
        setter.setProperty(*target, property, *next);
    } catch (const EReadError &e) {
        // A value that the layer does not take is refused as reading refuses it, and the
        // control keeps what it had.
        QVERIFY2(e.message().contains(QLatin1Char('.') + property + QLatin1Char(':')), qPrintable(e.message()));
        COMPARE_TEXT(text(info->write(*target)), text(now));
        return;
    }
    settle();
    const bool wasShown = form->widget()->isVisible();
    if (beforeWidgets)
        showWithEveryWidget(*form);

    const Entry *after = entryAt(where, *info);
    QVERIFY(after);
    const QJsonValue model = info->write(*target);
    QJsonValue expected = *next;
    if (info->kind == PropertyKind::Collection) {
        QJsonArray items = now.toArray();
        for (const QJsonValue &item : next->toArray())
            items.append(item);
        expected = items;
    }
    // The rest of the component still shows its model: first what only reading shows, which a
    // view that acts and undoes its act could otherwise put right.
    QStringList wrong = inconsistencies(*target, property, false);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    switch (after->seen) {
    case Seen::View:
        COMPARE_TEXT(text(asDescribed(model, expected)), text(expected));
        COMPARE_TEXT(text(asDescribed(shownValue(where, *info), expected)), text(expected));
        break;
    case Seen::Decided: {
        // The window decides: the model and the view give what the rule says.
        const QJsonValue rule = shownValue(where, *info);
        COMPARE_TEXT(text(model), text(rule));
        if (const Entry *v = entryFor(target->properties(), *info, &where, true))
            COMPARE_TEXT(text(v->read(where).value_or(QJsonValue())), text(rule));
        break;
    }
    case Seen::NotShown:
        // Nothing shows it: it reads back, and the screen is as it was.
        COMPARE_TEXT(text(asDescribed(model, expected)), text(expected));
        if (!beforeWidgets && wasShown)
            QVERIFY2(onScreen(*form) == before, qPrintable(after->rule));
        break;
    }
    wrong = inconsistencies(*target, property, true);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    // Nothing on the screen is stale.
    if (form->widget()->isVisible()) {
        settle();
        QVERIFY2(onScreen(*form) == drawnNow(*form), "the screen shows what the window drew before the change");
    }
}

using UserAction = std::function<void(TForm1 &)>;

// Types as a keyboard does, Cyrillic too (QTest::keyClicks takes Latin only).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Shows the person page, as a click on its tab does.
void onPersonPage(TForm1 &f)
{
    f.PageControl1->tabWidget()->setCurrentIndex(0);
    settle();
}

// Selects the whole of Edit2 and types `year` over it, key by key.
void retypeYear(TForm1 &f, const QString &year)
{
    onPersonPage(f);
    f.Edit2->setFocus();
    f.Edit2->lineEdit()->selectAll();
    typeText(f.Edit2->lineEdit(), year);
}


void tst_ReadBack::userChangesReachTheModel_data()
{
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");

    const UserAction typeName = [](TForm1 &f) { typeText(f.Edit1->lineEdit(), QStringLiteral("Петров")); };
    const UserAction backspaceYear = [](TForm1 &f) {
        QTest::keyClick(f.Edit2->lineEdit(), Qt::Key_End);
        QTest::keyClick(f.Edit2->lineEdit(), Qt::Key_Backspace);
    };
    const UserAction completeEducation = [](TForm1 &f) { typeText(f.ComboBox1->comboBox()->lineEdit(), QStringLiteral("н")); };
    const UserAction nextSpeciality = [](TForm1 &f) { QTest::keyClick(f.ComboBox2->comboBox(), Qt::Key_Down); };
    const UserAction clickSingle = [](TForm1 &f) {
        onPersonPage(f);
        QTest::mouseClick(f.RadioButton1->button(), Qt::LeftButton, {}, QPoint(5, f.RadioButton1->button()->height() / 2));
    };
    const UserAction spaceInsurance = [](TForm1 &f) {
        onPersonPage(f);
        f.CheckBox2->setFocus();
        QTest::keyClick(f.CheckBox2->checkBox(), Qt::Key_Space);
    };
    const UserAction slideRight = [](TForm1 &f) { QTest::keyClick(f.TrackBar->slider(), Qt::Key_Right); };
    const UserAction clickUpArrow = [](TForm1 &f) {
        onPersonPage(f);
        QTest::mouseClick(f.UpDown1->widget(), Qt::LeftButton, {}, QPoint(f.UpDown1->widget()->width() / 2, 3));
    };
    const UserAction upInYear = [](TForm1 &f) { QTest::keyClick(f.Edit2->lineEdit(), Qt::Key_Up); };
    const UserAction typeYear = [](TForm1 &f) { retypeYear(f, QStringLiteral("1999")); };
    const UserAction clickPersonTab = [](TForm1 &f) {
        QTabBar *bar = f.PageControl1->tabWidget()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    };
    const UserAction ctrlTab = [](TForm1 &f) { QTest::keyClick(f.PageControl1->tabWidget()->tabBar(), Qt::Key_Tab,
        Qt::ControlModifier); };
    // The window system moves, resizes or hides the window; the layer is not asked.
    const UserAction moveWindow = [](TForm1 &f) { f.widget()->windowHandle()->setPosition(300, 200); };
    const UserAction resizeWindow = [](TForm1 &f) { f.widget()->windowHandle()->resize(640, 480); };
    const UserAction hideWindow = [](TForm1 &f) { f.widget()->hide(); };
    const UserAction collapseDepartment = [](TForm1 &f) {
        f.TreeView1->setFocus();
        QTest::keyClick(f.TreeView1->treeWidget(), Qt::Key_Left);
    };
    const UserAction renameNode = [](TForm1 &f) {
        QTreeWidget *tree = f.TreeView1->treeWidget();
        f.TreeView1->setFocus();
        QTest::keyClick(tree, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        typeText(editor, QStringLiteral("Совет"));
        QTest::keyClick(editor, Qt::Key_Return);
    };
    const UserAction typeDetails = [](TForm1 &f) { typeText(f.Memo1->textEdit(), QStringLiteral("Цех")); };

    QTest::newRow("typing into Edit1") << typeName << "Edit1" << "Text";
    QTest::newRow("Backspace in Edit2") << backspaceYear << "Edit2" << "Text";
    QTest::newRow("typing with completion into ComboBox1: the choice") << completeEducation << "ComboBox1" << "ItemIndex";
    QTest::newRow("typing with completion into ComboBox1: the text") << completeEducation << "ComboBox1" << "Text";
    QTest::newRow("Down in ComboBox2: the choice") << nextSpeciality << "ComboBox2" << "ItemIndex";
    QTest::newRow("Down in ComboBox2: the text") << nextSpeciality << "ComboBox2" << "Text";
    QTest::newRow("clicking RadioButton1") << clickSingle << "RadioButton1" << "Checked";
    QTest::newRow("clicking RadioButton1: RadioButton4") << clickSingle << "RadioButton4" << "Checked";
    QTest::newRow("clicking RadioButton1: RadioButton4's tab stop") << clickSingle << "RadioButton4" << "TabStop";
    QTest::newRow("Space on CheckBox2") << spaceInsurance << "CheckBox2" << "Checked";
    QTest::newRow("Right on the slider") << slideRight << "TrackBar" << "Position";
    QTest::newRow("clicking the spinner's upper arrow") << clickUpArrow << "UpDown1" << "Position";
    QTest::newRow("clicking the spinner's upper arrow: its edit") << clickUpArrow << "Edit2" << "Text";
    QTest::newRow("Up in the spinner's edit") << upInYear << "UpDown1" << "Position";
    QTest::newRow("typing a year into Edit2: the spinner's position") << typeYear << "UpDown1" << "Position";
    QTest::newRow("clicking the person page's tab") << clickPersonTab << "PageControl1" << "ActivePage";
    QTest::newRow("Ctrl+Tab on the tab row") << ctrlTab << "PageControl1" << "ActivePage";
    QTest::newRow("the window moved: Left") << moveWindow << "Form1" << "Left";
    QTest::newRow("the window moved: Top") << moveWindow << "Form1" << "Top";
    QTest::newRow("the window resized: Width") << resizeWindow << "Form1" << "Width";
    QTest::newRow("the window resized: Height") << resizeWindow << "Form1" << "Height";
    QTest::newRow("the window resized: the status bar's width") << resizeWindow << "StatusBar1" << "Width";
    QTest::newRow("the window hidden") << hideWindow << "Form1" << "Visible";
    QTest::newRow("Left on an open department") << collapseDepartment << "TreeView1" << "Items";
    QTest::newRow("renaming a node in place") << renameNode << "TreeView1" << "Items";
    QTest::newRow("typing into the memo") << typeDetails << "Memo1" << "Lines";
}

// What the user changes in a widget reaches the control's getter, which gives what the
// widget shows.
void tst_ReadBack::userChangesReachTheModel()
{
    QFETCH(UserAction, action);
    QFETCH(QString, component);
    QFETCH(QString, property);
    changeShows(action, component, property);
}

// A year typed into the spinner's edit is the spinner's position: its getter, what a screen
// reader reads, where the next step starts and what a change of the range keeps. Text that is
// no year within the range leaves the position at the last one.
void tst_ReadBack::typedYearIsThePosition_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<UserAction>("then");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("field");
    const UserAction nothing = [](TForm1 &) {};
    const UserAction upArrow = [](TForm1 &f) {
        QTest::mouseClick(f.UpDown1->widget(), Qt::LeftButton, {}, QPoint(f.UpDown1->widget()->width() / 2, 3));
    };
    const UserAction downKey = [](TForm1 &f) { QTest::keyClick(f.Edit2->lineEdit(), Qt::Key_Down); };
    const UserAction max2010 = [](TForm1 &f) { f.UpDown1->setMax(2010); };
    const UserAction max1990 = [](TForm1 &f) { f.UpDown1->setMax(1990); };
    const UserAction min1950 = [](TForm1 &f) { f.UpDown1->setMin(1950); };
    const UserAction thousands = [](TForm1 &f) { f.UpDown1->setThousands(true); };
    const QString grouped1999 = QLocale::system().toString(1999);
    QTest::newRow("typed 1999") << QStringList{"1999"} << nothing << 1999 << "1999";
    QTest::newRow("typed 1999, then the upper arrow") << QStringList{"1999"} << upArrow << 2000 << "2000";
    QTest::newRow("typed 1999, then Down") << QStringList{"1999"} << downKey << 1998 << "1998";
    QTest::newRow("typed 1999, then Max := 2010") << QStringList{"1999"} << max2010 << 1999 << "1999";
    QTest::newRow("typed 1999, then Max := 1990") << QStringList{"1999"} << max1990 << 1990 << "1990";
    QTest::newRow("typed 1999, then Min := 1950") << QStringList{"1999"} << min1950 << 1999 << "1999";
    QTest::newRow("typed 1999, then Thousands := true") << QStringList{"1999"} << thousands << 1999 << grouped1999;
    QTest::newRow("typed 1999, then a word") << QStringList{"1999", "год"} << nothing << 1999 << "год";
    QTest::newRow("typed 1999, then a word, then the upper arrow") << QStringList{"1999", "год"} << upArrow << 2000 << "2000";
    QTest::newRow("typed a year past Max") << QStringList{"2500"} << nothing << 1980 << "2500";
    QTest::newRow("typed a year past Max, then Down") << QStringList{"2500"} << downKey << 1979 << "1979";
}

void tst_ReadBack::typedYearIsThePosition()
{
    QFETCH(QStringList, typed);
    QFETCH(UserAction, then);
    QFETCH(int, position);
    QFETCH(QString, field);
    MainFormPtr form = createMainForm();
    showWithEveryWidget(*form);
    QCOMPARE(form->UpDown1->position(), 1980);
    for (const QString &text : typed)
        retypeYear(*form, text);
    then(*form);
    QTRY_COMPARE_WITH_TIMEOUT(form->Edit2->lineEdit()->text(), field, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(form->UpDown1->position(), position, 5000);
    QAccessibleInterface *spinner = QAccessible::queryAccessibleInterface(form->UpDown1->widget());
    QVERIFY(spinner && spinner->valueInterface());
    QTRY_COMPARE_WITH_TIMEOUT(spinner->valueInterface()->currentValue().toInt(), position, 5000);
    QCOMPARE(spinner->text(QAccessible::Value), QString::number(position));
}

// What the program points elsewhere or sets anew reads back as it stores it and shows so, and
// leaves nothing behind where it pointed before: a label's control (what each control is
// called to a screen reader), a list-only combo box's text, the memo's lines, the page shown.
// `reads`: "Component.Property=JSON", read back and as shown; `names`: "Component=name" as a
// screen reader reads the control.
void tst_ReadBack::retargetingShowsAsStored_data()
{
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("reads");
    QTest::addColumn<QStringList>("names");
    const auto lines = [](const QStringList &set) {
        return UserAction([set](TForm1 &f) { f.Memo1->setLines(set); });
    };
    const auto listOnly = [](const QString &text) {
        return UserAction([text](TForm1 &f) {
            f.ComboBox2->setStyle(TComboBoxStyle::csDropDownList);
            f.ComboBox2->setText(text);
        });
    };
    QTest::newRow("Label1's control moved from Edit1 to Edit3")
        << UserAction([](TForm1 &f) { f.Label1->setFocusControl(f.Edit3); }) << QString()
        << QStringList{R"(Label1.FocusControl="Edit3")"} << QStringList{"Edit1=", "Edit3=Ф.И.О."};
    QTest::newRow("Label1's control cleared")
        << UserAction([](TForm1 &f) { f.Label1->setFocusControl(nullptr); }) << QString()
        << QStringList{"Label1.FocusControl=null"} << QStringList{"Edit1="};
    QTest::newRow("Label1's control moved, then its caption changed") << UserAction([](TForm1 &f) {
        f.Label1->setFocusControl(f.Edit3);
        f.Label1->setCaption(QStringLiteral("Имя"));
    }) << QString() << QStringList{R"(Label1.Caption="Имя")"} << QStringList{"Edit1=", "Edit3=Имя"};
    QTest::newRow("Label7's control moved from the tree to the memo")
        << UserAction([](TForm1 &f) { f.Label7->setFocusControl(f.Memo1); }) << QString()
        << QStringList{R"(Label7.FocusControl="Memo1")"} << QStringList{"TreeView1=", "Memo1=Отделы"};
    QTest::newRow("Label1 destroyed") << UserAction([](TForm1 &f) { delete f.Label1; }) << QString() << QStringList()
                                      << QStringList{"Edit1="};
    QTest::newRow("a list-only combo box: a text that no item has")
        << listOnly(QStringLiteral("Not an item")) << QString()
        << QStringList{R"(ComboBox2.Text="")", "ComboBox2.ItemIndex=-1"} << QStringList();
    QTest::newRow("a list-only combo box: an item's text")
        << listOnly(QStringLiteral("Физик")) << QString()
        << QStringList{R"(ComboBox2.Text="Физик")", "ComboBox2.ItemIndex=1"} << QStringList();
    QTest::newRow("the memo: no lines") << lines({}) << QString() << QStringList{"Memo1.Lines=[]"} << QStringList();
    QTest::newRow("the memo: one empty line") << lines({""}) << QString() << QStringList{R"(Memo1.Lines=[""])"} << QStringList();
    QTest::newRow("the memo: a last line that is empty")
        << lines({"Цех", ""}) << QString() << QStringList{R"(Memo1.Lines=["Цех",""])"} << QStringList();
    QTest::newRow("the memo: a paragraph separator within a line")
        << lines({"Цех\u2029№1", "склад"}) << QString() << QStringList{R"(Memo1.Lines=["Цех\u2029№1","склад"])"} << QStringList();
    QTest::newRow("the memo: a carriage return within a line")
        << lines({"Цех\r№1"}) << QString() << QStringList{R"(Memo1.Lines=["Цех\r№1"])"} << QStringList();
    QTest::newRow("the memo: a line feed and a line separator within lines")
        << lines({"a\nb", "c\u2028d", "\r\n"}) << QString() << QStringList{R"(Memo1.Lines=["a\nb","c\u2028d","\r\n"])"}
        << QStringList();
    QTest::newRow("the memo: a space that does not break") << lines({"10\u00a0кг"}) << QString()
                                                             << QStringList{R"(Memo1.Lines=["10\u00a0кг"])"} << QStringList();
    QTest::newRow("a hidden page as the active page") << UserAction([](TForm1 &f) {
        f.TabSheet1->setVisible(false);
        f.PageControl1->setActivePage(f.TabSheet1);
    }) << "hidden" << QStringList{R"(PageControl1.ActivePage="TabSheet2")", "TabSheet1.Visible=false"} << QStringList();
    QTest::newRow("the active page hidden") << UserAction([](TForm1 &f) {
        f.PageControl1->setActivePage(f.TabSheet1);
        f.TabSheet1->setVisible(false);
    }) << QString() << QStringList{R"(PageControl1.ActivePage="TabSheet2")", "TabSheet1.Visible=false"} << QStringList();
}

void tst_ReadBack::retargetingShowsAsStored()
{
    QFETCH(UserAction, action);
    QFETCH(QString, refusal);
    QFETCH(QStringList, reads);
    QFETCH(QStringList, names);
    MainFormPtr form = createMainForm();
    showWithEveryWidget(*form);
    QString refused;
    try {
        action(*form);
    } catch (const Exception &e) {
        refused = e.message();
    }
    QVERIFY2(refusal.isEmpty() ? refused.isEmpty() : refused.contains(refusal), qPrintable(QStringLiteral("refused: ") + refused));
    settle();
    for (const QString &read : reads) {
        const qsizetype dot = read.indexOf(QLatin1Char('.')), equals = read.indexOf(QLatin1Char('='));
        TComponent *target = find(*form, read.left(dot));
        QVERIFY2(target, qPrintable(read));
        const PropertyInfo *info = target->properties().find(read.mid(dot + 1, equals - dot - 1));
        QVERIFY2(info, qPrintable(read));
        const QByteArray expected = text(value("[" + read.mid(equals + 1).toUtf8() + "]"));
        COMPARE_TEXT(text(info->write(*target)), expected);
        COMPARE_TEXT(text(shownValue(Where{*target, *target}, *info)), expected);
    }
    for (const QString &named : names) {
        const qsizetype equals = named.indexOf(QLatin1Char('='));
        auto *control = dynamic_cast<TWinControl *>(find(*form, named.left(equals)));
        QVERIFY2(control && control->focusWidget(), qPrintable(named));
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(control->focusWidget());
        QVERIFY2(reader, qPrintable(named));
        QCOMPARE(reader->text(QAccessible::Name), named.mid(equals + 1));
    }
}

// The items that a table sets only as a whole (a status panel, a tree node) show each
// setter's change at once, as the program makes it.
void tst_ReadBack::itemSettersShow_data()
{
    QTest::addColumn<UserAction>("action");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::newRow("a panel's text") << UserAction([](TForm1 &f) { f.StatusBar1->panels()[1].setText(QStringLiteral("Готово")); })
                                    << "StatusBar1" << "Panels";
    QTest::newRow("a panel's width") << UserAction([](TForm1 &f) { f.StatusBar1->panels()[0].setWidth(200); }) << "StatusBar1"
                                     << "Panels";
    QTest::newRow("a panel's bevel")
        << UserAction([](TForm1 &f) { f.StatusBar1->panels()[2].setBevel(TStatusPanelBevel::pbRaised); }) << "StatusBar1" << "Panels";
    QTest::newRow("a panel's alignment") << UserAction([](TForm1 &f) {
        f.StatusBar1->panels()[0].setText(QStringLiteral("Правка"));
        f.StatusBar1->panels()[0].setAlignment(TAlignment::taRightJustify);
    }) << "StatusBar1" << "Panels";
    QTest::newRow("a node's text") << UserAction([](TForm1 &f) { f.TreeView1->nodes()[1]->setText(QStringLiteral("Начальник")); })
                                   << "TreeView1" << "Items";
    QTest::newRow("a node's picture") << UserAction([](TForm1 &f) { f.TreeView1->nodes()[2]->setImageIndex(9); }) << "TreeView1"
                                      << "Items";
}

void tst_ReadBack::itemSettersShow()
{
    QFETCH(UserAction, action);
    QFETCH(QString, component);
    QFETCH(QString, property);
    changeShows(action, component, property);
}

// The change reaches the getter, which gives what the view shows, and the screen shows it.
void tst_ReadBack::changeShows(const UserAction &action, const QString &component, const QString &property)
{
    MainFormPtr form = createMainForm();
    showWithEveryWidget(*form);
    TComponent *target = find(*form, component);
    QVERIFY2(target, qPrintable(component));
    const PropertyInfo *info = target->properties().find(property);
    QVERIFY2(info, qPrintable(property));
    const Where where{*target, *target};
    const QByteArray before = text(info->write(*target));

    action(*form);
    settle();
    const QByteArray now = text(info->write(*target));
    QVERIFY2(now != before, qPrintable(QStringLiteral("still ") + QString::fromUtf8(before)));
    COMPARE_TEXT(text(shownValue(where, *info)), now);
    if (form->widget()->isVisible())
        QVERIFY2(onScreen(*form) == drawnNow(*form), "the screen shows what the window drew before the change");
}

namespace {

// "Edit1=10, Edit3=5" as the TabOrder of each control named.
std::vector<std::pair<QString, int>> tabOrders(const QString &list)
{
    std::vector<std::pair<QString, int>> orders;
    for (const QString &item : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char('='));
        orders.emplace_back(parts.value(0), parts.value(1).toInt());
    }
    return orders;
}

// The program's description with the TabOrder of some of its controls changed.
QJsonObject withTabOrders(QJsonObject component, const std::vector<std::pair<QString, int>> &orders)
{
    const QString name = component.value(QStringLiteral("name")).toString();
    for (const auto &[control, order] : orders)
        if (control == name) {
            QJsonObject properties = component.value(QStringLiteral("properties")).toObject();
            properties.insert(QStringLiteral("TabOrder"), order);
            component.insert(QStringLiteral("properties"), properties);
        }
    QJsonArray children = component.value(QStringLiteral("children")).toArray();
    for (qsizetype i = 0; i < children.size(); ++i)
        children[i] = withTabOrders(children[i].toObject(), orders);
    if (!children.isEmpty())
        component.insert(QStringLiteral("children"), children);
    return component;
}

// Where the keyboard goes from the tab row of the person page, Tab by Tab (or Shift+Tab),
// until it is back on the tab row: the controls' names.
QStringList tabWalk(TForm1 &form, bool backwards)
{
    QWidget *tabRow = form.PageControl1->tabWidget()->tabBar();
    tabRow->setFocus(Qt::TabFocusReason);
    QStringList names;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focused = QApplication::focusWidget();
        if (focused == tabRow)
            return names;
        QString name = focused ? QStringLiteral("unnamed ") + QLatin1String(focused->metaObject()->className()) : QStringLiteral("nothing");
        for (int c = 0; c < form.componentCount(); ++c)
            if (auto *w = dynamic_cast<TWinControl *>(form.component(c)); w && w->focusWidget() == focused)
                name = w->name();
        names << name;
    }
    names << QStringLiteral("(never back on the tab row)");
    return names;
}

} // namespace

void tst_ReadBack::tabOrderIsTheFocusChain_data()
{
    QTest::addColumn<QString>("described"); // TabOrder given by the description, over the program's own
    QTest::addColumn<QStringList>("describedWalk");
    QTest::addColumn<QString>("changed"); // TabOrder set at run time
    QTest::addColumn<QStringList>("changedWalk");
    QTest::addColumn<bool>("whileHeld"); // changed while the page still holds its widgets back

    const QString reversed = "Edit1=10, ComboBox1=9, Edit2=8, UpDown1=7, ComboBox2=6, Edit3=5, GroupBox1=4, RadioGroup1=3, "
                             "CheckBox1=2, CheckBox2=1, TrackBar=0";
    const QStringList program = {"Edit1", "ComboBox1", "Edit2", "ComboBox2", "Edit3", "RadioButton4", "CheckBox1", "CheckBox2", "TrackBar"};
    QStringList backwards = program;
    std::reverse(backwards.begin(), backwards.end());
    for (const bool held : {false, true}) {
        const char *when = held ? "before the page is shown" : "on the shown page";
        QTest::addRow("the program's order, Edit1 and Edit3 swapped %s", when)
            << "" << program << "Edit1=5, Edit3=0"
            << QStringList{"Edit3", "ComboBox1", "Edit2", "ComboBox2", "Edit1", "RadioButton4", "CheckBox1", "CheckBox2", "TrackBar"}
            << held;
        QTest::addRow("described in reverse of the stored order, Edit1 and Edit3 swapped %s", when)
            << reversed << backwards << "Edit1=5, Edit3=10"
            << QStringList{"TrackBar", "CheckBox2", "CheckBox1", "RadioButton4", "Edit1", "ComboBox2", "Edit2", "ComboBox1", "Edit3"}
            << held;
        QTest::addRow("described in reverse, the last one moved to the front %s", when)
            << reversed << backwards << "Edit1=-1"
            << QStringList{"Edit1", "TrackBar", "CheckBox2", "CheckBox1", "RadioButton4", "Edit3", "ComboBox2", "Edit2", "ComboBox1"}
            << held;
        // Equal numbers keep the stored order among themselves; gaps between numbers do nothing.
        QTest::addRow("equal and sparse numbers, then one moved past the rest %s", when)
            << "Edit1=40, ComboBox1=40, Edit2=20, UpDown1=20, ComboBox2=7, Edit3=7, GroupBox1=100, RadioGroup1=0, CheckBox1=0, "
               "CheckBox2=-5, TrackBar=100"
            << QStringList{"CheckBox2", "CheckBox1", "ComboBox2", "Edit3", "Edit2", "Edit1", "ComboBox1", "RadioButton4", "TrackBar"}
            << "CheckBox2=1000"
            << QStringList{"CheckBox1", "ComboBox2", "Edit3", "Edit2", "Edit1", "ComboBox1", "RadioButton4", "TrackBar", "CheckBox2"}
            << held;
    }
}

// The order that the description and a run-time change give, read where the user meets it:
// Tab and Shift+Tab through the person page.
void tst_ReadBack::tabOrderIsTheFocusChain()
{
    QFETCH(QString, described);
    QFETCH(QStringList, describedWalk);
    QFETCH(QString, changed);
    QFETCH(QStringList, changedWalk);
    QFETCH(bool, whileHeld);

    const QByteArray json = QJsonDocument(withTabOrders(m_description, tabOrders(described))).toJson();
    MainFormPtr form(new TForm1(Application));
    form->readDescription(json, QStringLiteral("TFORM1"));
    const auto change = [&] {
        for (const auto &[name, order] : tabOrders(changed)) {
            auto *control = dynamic_cast<TWinControl *>(form->findComponent(name));
            QVERIFY2(control, qPrintable(name));
            control->setTabOrder(order);
            QCOMPARE(control->tabOrder(), order);
        }
    };
    const auto walks = [&](const QStringList &expected) {
        QCOMPARE(tabWalk(*form, false), expected);
        // Shift+Tab runs the same way back.
        QStringList backwards = expected;
        std::reverse(backwards.begin(), backwards.end());
        QCOMPARE(tabWalk(*form, true), backwards);
    };
    // A failed check inside the steps ends the row.
    if (whileHeld) {
        change();
        QVERIFY(!form->Edit1->hasWidget());
    }
    showWithEveryWidget(*form);
    form->PageControl1->setActivePage(form->TabSheet1);
    settle();
    if (!whileHeld) {
        walks(describedWalk);
        if (QTest::currentTestFailed())
            return;
        change();
        if (QTest::currentTestFailed())
            return;
    }
    walks(changedWalk);
}

LAYER_TEST_MAIN(tst_ReadBack)
#include "tst_read_back.moc"
