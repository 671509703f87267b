/*
 * Keeps a status bar's values, lays out its panels and paints them. TStatusBar holds the values
 * and works out the geometry; its widget keeps no copy and reads both from the bar at each paint.
 * A change to a panel or to the simple text ends in redraw, which schedules a paint and tells an
 * active screen reader that the text has changed. The size grip is a child widget, not part of the
 * paint, so it is placed apart, by updateGrip. Widget and accessible object refer to the bar,
 * which must outlive their use of it.
 */
#include "status_bar.h"

#include "accessibility.h"
#include "guard.h"
#include "screen.h"

#include <QAccessibleWidget>

#include <QApplication>
#include <QPainter>
#include <QSizeGrip>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <memory>

class StatusBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarWidget(TStatusBar &owner) : m_owner(owner), m_grip(new QSizeGrip(this)) {}
    const TStatusBar &owner() const { return m_owner; }

    // The grip is a square in the bottom right corner, as high as the panels: a bar of 300 by 20
    // gets one of 18 by 18 at (282, 2). Below a height of 2 its size stays at 0.
    void updateGrip()
    {
        const bool show = m_owner.sizeGripVisible();
        m_grip->setVisible(show);
        const int size = std::max(0, height() - 2);
        m_grip->setGeometry(width() - size, height() - size, size, size);
    }

protected:
    bool event(QEvent *e) override
    {
        // Whether the bar reaches the window's corner changes when it moves as well, as it
        // does when the window's scroll bars come and go.
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
            guarded([this] { updateGrip(); });
            break;
        default:
            break;
        }
        // Passed on whatever the type, since QWidget::event is what calls paintEvent and the other
        // handlers.
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent *) override
    {
        guarded([this] { paintPanels(); });
    }

private:
    void paintPanels()
    {
        QPainter p(this);
        const std::vector<QRect> rects = m_owner.panelRects();
        int i = 0;
        for (const QRect &r : rects) {
            // A simple bar has one rectangle and a null panel, so the collection is not indexed;
            // otherwise there is one rectangle for each panel, in the same order, which keeps i in
            // range.
            const TStatusPanel *panel = m_owner.simplePanel() ? nullptr : &m_owner.panels()[i++];
            const auto bevel = panel ? panel->bevel() : TStatusPanelBevel::pbLowered;
            if (bevel != TStatusPanelBevel::pbNone)
                qDrawShadePanel(&p, r, palette(), bevel == TStatusPanelBevel::pbLowered, 1);
            const QString text = panel ? panel->text() : m_owner.simpleText();
            if (text.isEmpty())
                continue;
            int align = Qt::AlignVCenter | Qt::AlignLeft;
            if (panel && panel->alignment() == TAlignment::taRightJustify)
                align = Qt::AlignVCenter | Qt::AlignRight;
            else if (panel && panel->alignment() == TAlignment::taCenter)
                align = Qt::AlignCenter;
            p.setPen(palette().color(QPalette::WindowText));
            // The elided width must match the 3-pixel margins on both sides: a panel of Width 50
            // with another after it has a rectangle 48 wide, which leaves 42 for the text.
            p.drawText(r.adjusted(3, 1, -3, -1), align, fontMetrics().elidedText(text, Qt::ElideRight, r.width() - 6));
        }
    }

    TStatusBar &m_owner;
    QSizeGrip *m_grip;
};

static const Identifiers<TStatusPanelBevel> bevels = {
    {"pbNone", TStatusPanelBevel::pbNone}, {"pbLowered", TStatusPanelBevel::pbLowered}, {"pbRaised", TStatusPanelBevel::pbRaised}};
static const Identifiers<TAlignment> alignments = {
    {"taLeftJustify", TAlignment::taLeftJustify}, {"taRightJustify", TAlignment::taRightJustify}, {"taCenter", TAlignment::taCenter}};

const PropertyTable &TStatusPanel::classProperties()
{
    static const PropertyTable table = Properties<TStatusPanel>()
        .integer("Width", &TStatusPanel::width, &TStatusPanel::setWidth)
        .string("Text", &TStatusPanel::text, &TStatusPanel::setText)
        .identifier("Bevel", &TStatusPanel::bevel, &TStatusPanel::setBevel, bevels)
        .identifier("Alignment", &TStatusPanel::alignment, &TStatusPanel::setAlignment, alignments)
        .table();
    return table;
}

void TStatusPanel::setWidth(int w)
{
    // Kept as given, even when negative; panelRects sees to it that no rectangle gets a width
    // below 0.
    m_width = w;
    m_bar.redraw();
}

void TStatusPanel::setText(const QString &t)
{
    m_text = t;
    m_bar.redraw();
}

void TStatusPanel::setBevel(TStatusPanelBevel b)
{
    m_bevel = b;
    m_bar.redraw();
}

void TStatusPanel::setAlignment(TAlignment a)
{
    m_alignment = a;
    m_bar.redraw();
}

TPersistent &TStatusPanels::addItem()
{
    // Each panel has its own allocation, so the reference returned stays good when the vector
    // grows.
    m_items.push_back(std::make_unique<TStatusPanel>(m_bar));
    m_bar.redraw();
    return *m_items.back();
}

const PropertyTable &TStatusBar::classProperties()
{
    static const PropertyTable table = Properties<TStatusBar>()
        .collection("Panels", &TStatusBar::panels, &TStatusBar::panels)
        .boolean("SimplePanel", &TStatusBar::simplePanel, &TStatusBar::setSimplePanel)
        .string("SimpleText", &TStatusBar::simpleText, &TStatusBar::setSimpleText)
        .boolean("SizeGrip", &TStatusBar::sizeGrip, &TStatusBar::setSizeGrip)
        .boolean("UseSystemFont", &TStatusBar::useSystemFont, &TStatusBar::setUseSystemFont)
        .table();
    return table;
}

namespace {
// A status bar to a screen reader, its text that of its panels.
class StatusBarAccessible : public QAccessibleWidget {
public:
    StatusBarAccessible(QWidget *w, const TStatusBar &bar) : QAccessibleWidget(w, QAccessible::StatusBar), m_bar(bar) {}
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name && t != QAccessible::Value)
            return QAccessibleWidget::text(t);
        if (m_bar.simplePanel())
            return m_bar.simpleText();
        QStringList texts;
        for (int i = 0; i < m_bar.panels().count(); ++i)
            if (!m_bar.panels()[i].text().isEmpty())
                texts << m_bar.panels()[i].text();
        return texts.join(QStringLiteral(", "));
    }

private:
    const TStatusBar &m_bar;
};
} // namespace

void TStatusBar::registerAccessibility()
{
    Accessibility::add("StatusBarWidget", [](QObject *o) -> QAccessibleInterface * {
        // The cast is unchecked, so the name above must stay that of the widget's class.
        auto *w = static_cast<StatusBarWidget *>(o);
        return new StatusBarAccessible(w, w->owner());
    });
}

TStatusBar::TStatusBar(TComponent *owner) : TWinControl(owner)
{
    setWidget(new StatusBarWidget(*this));
    setAlign(TAlign::alBottom);
    applyFocusPolicy();
}

StatusBarWidget *TStatusBar::bar() const { return typedWidget<StatusBarWidget>(); }

void TStatusBar::redraw()
{
    if (StatusBarWidget *b = bar()) {
        b->update();
        // What a screen reader reads of the bar is its panels' texts.
        if (QAccessible::isActive()) {
            // The event can live on the stack, as updateAccessibility does not take ownership of
            // it.
            QAccessibleEvent event(b, QAccessible::NameChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void TStatusBar::setSimplePanel(bool v)
{
    m_stored.simplePanel = v;
    redraw();
}

void TStatusBar::setSimpleText(const QString &t)
{
    m_stored.simpleText = t;
    redraw();
}

void TStatusBar::setSizeGrip(bool v)
{
    m_stored.sizeGrip = v;
    // The grip is a widget of its own, so it is shown or hidden at once, with no repaint of the
    // panels asked for.
    if (StatusBarWidget *b = bar())
        b->updateGrip();
}

// Panels of Width 50, 100 and 60 in a bar of 300 by 20 start at 0, 50 and 150 and are 48, 98 and
// 150 wide, each 18 high: the last one's own Width is not used. Without a widget, or without
// panels outside simple mode, the result is empty.
std::vector<QRect> TStatusBar::panelRects() const
{
    std::vector<QRect> rects;
    const StatusBarWidget *b = bar();
    if (!b)
        return rects;
    // A bar lower than the 2-pixel edge above the panels has empty panels, none of a negative height.
    const int h = std::max(2, b->height());
    const int end = b->width();
    if (m_stored.simplePanel) {
        rects.emplace_back(0, 2, end, h - 2);
        return rects;
    }
    // The widths add up in a wider type, and the edges saturate where Qt's places end.
    int x = 0;
    for (int i = 0; i < m_panels.count(); ++i) {
        const bool last = i == m_panels.count() - 1;
        const int right = last ? end : saturated(qint64(x) + m_panels[i].width());
        // A 2-pixel gap between panels, as the bar is drawn.
        rects.emplace_back(x, 2, std::max(0, right - x - (last ? 0 : 2)), h - 2);
        x = right;
    }
    return rects;
}

bool TStatusBar::sizeGripVisible() const
{
    const StatusBarWidget *b = bar();
    if (!m_stored.sizeGrip || !b)
        return false;
    const QWidget *window = b->window();
    // A bar that is its own window has no surrounding window to resize.
    if (!window || window == b)
        return false;
    // Both points lie one past the last pixel: a bar of 300 by 20 at (0, 180) in a window of 300
    // by 200 gives (300, 200) on each side.
    const QPoint corner = b->mapTo(window, QPoint(b->width(), b->height()));
    const bool sizeable = window->minimumSize() != window->maximumSize();
    return sizeable && corner == QPoint(window->width(), window->height());
}

void TStatusBar::changeScale(int m, int d)
{
    // The bar keeps its height and its system font.
    const QRect r = boundsRect();
    // Both edges are scaled and the width is their difference, so rounding treats the right edge
    // like any other place. It is left plus width because QRect::right() is one less, and is added
    // as double so that the sum cannot overflow int.
    const qint64 l = Screen::scaled(r.left(), m, d), right = Screen::scaled(double(r.left()) + r.width(), m, d);
    setBounds(boundsOf(l, r.top(), right - l, r.height()));
}

void TStatusBar::setUseSystemFont(bool v)
{
    m_stored.useSystemFont = v;
    showFont();
}

void TStatusBar::applyFont()
{
    // Without a widget bar() is null, so that case goes to the base class as well.
    if (m_stored.useSystemFont && hasWidget())
        bar()->setFont(QApplication::font());
    else
        TWinControl::applyFont();
}

void TStatusBar::loaded()
{
    TWinControl::loaded();
    // The grip is decided again here because a change of the window's size limits, which
    // sizeGripVisible reads, does not by itself send the bar an event that updates it.
    if (StatusBarWidget *b = bar())
        b->updateGrip();
}

#include "status_bar.moc"
