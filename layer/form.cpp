#include "form.h"

#include "exceptions.h"
#include "form_reader.h"
#include "screen.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// The window of a form: keeps its outer size once a window manager reports the frame,
// and ends the application when it is the main form and is closed.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm &form) : m_form(form) {}

    void setOuterGeometry(const QRect &outer)
    {
        // Kept because the frame may still be unknown now: event() applies the same rectangle
        // again once the frame has a size.
        m_outer = outer;
        move(outer.topLeft());
        const QMargins m = frameMargins();
        // The frame is taken off the outer size: an outer 320 x 240 with margins 4, 24, 4 and 4
        // leaves 312 x 212 for the contents.
        resize(outer.width() - m.left() - m.right(), outer.height() - m.top() - m.bottom());
    }

protected:
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // The frame is known only once a window manager has framed the window, and
            // the outer size applies in normal state: a window started minimised or
            // maximised gets it when it is first restored.
            if (!m_frameKnown && isVisible() && windowState() == Qt::WindowNoState && !frameMargins().isNull()) {
                m_frameKnown = true;
                guarded([this] { setOuterGeometry(m_outer); });
            }
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }

    void closeEvent(QCloseEvent *e) override
    {
        e->accept();
        if (m_form.m_host)
            guarded([this] { m_form.m_host->formClosed(m_form); });
    }

private:
    QMargins frameMargins() const
    {
        // Without a frame both rectangles are equal and the margins are null, which event() takes
        // as not framed yet.
        const QRect f = frameGeometry(), g = geometry();
        return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
    }

    TForm &m_form;
    QRect m_outer;
    bool m_frameKnown = false;
};

// The client area of a form: its children, scrolled when they do not fit.
class FormClientArea : public QAbstractScrollArea {
public:
    explicit FormClientArea(TForm &form, QWidget *parent) : QAbstractScrollArea(parent), m_form(form)
    {
        setFrameShape(QFrame::NoFrame);
        viewport()->setBackgroundRole(QPalette::Window);
        viewport()->setAutoFillBackground(true);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void scrollContentsBy(int, int) override
    {
        guarded([this] { m_form.clientChanged(); });
    }
    // The viewport is resized with the area and when a scroll bar comes or goes.
    bool viewportEvent(QEvent *e) override
    {
        if (e->type() == QEvent::Resize)
            guarded([this] { m_form.clientChanged(); });
        return QAbstractScrollArea::viewportEvent(e);
    }

private:
    TForm &m_form;
};

// ---------------------------------------------------------------------------------------

const PropertyTable &TForm::classProperties()
{
    static const PropertyTable table = Properties<TForm>()
        .string("Caption", &TForm::caption, &TForm::setCaption)
        .integer("PixelsPerInch", &TForm::pixelsPerInch, &TForm::setPixelsPerInch)
        .integer("TextHeight", &TForm::textHeight, &TForm::setTextHeight)
        .boolean("OldCreateOrder", &TForm::oldCreateOrder, &TForm::setOldCreateOrder)
        .boolean("AutoScroll", &TForm::autoScroll, &TForm::setAutoScroll)
        .event("OnCreate", &TForm::onCreate, &TForm::setOnCreate)
        .table();
    return table;
}

TForm::TForm(TComponent *owner) : TWinControl(owner)
{
    // The window and client area are made before any bounds, colour or font is applied, because
    // applyBounds() and clientWidget() use these pointers without a test.
    m_window = new FormWindow(*this);
    setWidget(m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new FormClientArea(*this, m_window);
    layout->addWidget(m_client);
    setBounds(QRect(0, 0, 320, 240));
    applyColor();
    applyFont();
}

TForm::~TForm()
{
    // Owned components go while the window still exists, so that their widgets are
    // deleted by them and not by the window.
    destroyComponents();
}

void TForm::setHost(FormHost *host)
{
    // Kept but not owned: the host must outlive its use here, and null detaches the form from it.
    m_host = host;
    if (m_host)
        m_window->setWindowIconText(m_host->title());
}

const FormClass &TForm::formClass() const
{
    // Has no fields or handlers. While ~TForm runs, the virtual call ends here even for a derived
    // form, so fields of the derived part, already gone by then, are not touched.
    static const FormClass plain("TForm");
    return plain;
}

void TForm::notification(TComponent *component, TOperation operation)
{
    TWinControl::notification(component, operation);
    if (operation == TOperation::opRemove)
        for (const FormClass::Field &field : formClass().fields())
            field.forget(*this, component);
}

void TForm::setCaption(const QString &caption)
{
    m_caption = caption;
    m_window->setWindowTitle(caption);
}

void TForm::setOldCreateOrder(bool v)
{
    // False is accepted and nothing is stored, as the getter is fixed to false.
    if (v)
        throw Exception(QStringLiteral("true is not supported: OnCreate runs once the form is loaded, as with false"));
}

void TForm::setAutoScroll(bool v)
{
    // Turning it off makes both ranges 0 to 0, which also brings the scroll bars' values back to
    // 0.
    m_autoScroll = v;
    updateScrollRange();
}

void TForm::applyBounds() { m_window->setOuterGeometry(boundsRect()); }

QWidget *TForm::clientWidget() const { return m_client->viewport(); }

QPoint TForm::scrollOffset() const
{
    return QPoint(m_client->horizontalScrollBar()->value(), m_client->verticalScrollBar()->value());
}

void TForm::clientChanged()
{
    updateScrollRange();
    // Each control gets the bounds it already has; the call is repeated because the scroll offset
    // or view size may have changed.
    for (TControl *c : controls())
        if (c->align() == TAlign::alNone)
            c->setBounds(c->boundsRect());
    alignControls();
}

void TForm::updateScrollRange()
{
    // What the controls at their own places need, and below that the docked ones; summed in a
    // wider type, since each may be as large as a widget can be.
    qint64 right = 0, bottom = 0, docked = 0;
    for (TControl *c : controls()) {
        if (!c->visible())
            continue;
        if (c->align() == TAlign::alBottom) {
            docked += c->height();
        } else {
            right = std::max(right, qint64(c->left()) + c->width());
            bottom = std::max(bottom, qint64(c->top()) + c->height());
        }
    }
    const QSize view = m_client->viewport()->size();
    const int hmax = m_autoScroll ? saturated(std::max<qint64>(0, right - view.width())) : 0;
    const int vmax = m_autoScroll ? saturated(std::max<qint64>(0, bottom + docked - view.height())) : 0;
    m_client->horizontalScrollBar()->setRange(0, hmax);
    m_client->horizontalScrollBar()->setPageStep(view.width());
    m_client->verticalScrollBar()->setRange(0, vmax);
    m_client->verticalScrollBar()->setPageStep(view.height());
}

namespace {
// Shared by all forms; while it is empty, measureTextHeight() asks Qt for the font's height.
std::function<int(const TFont &)> s_textHeightProbe;
}

int TForm::measureTextHeight(const TFont &font)
{
    if (s_textHeightProbe)
        return s_textHeightProbe(font);
    return QFontMetrics(font.toQFont()).height();
}

void TForm::setTextHeightProbeForTesting(std::function<int(const TFont &)> probe) { s_textHeightProbe = std::move(probe); }

void TForm::createFromDescription()
{
    // A class name TForm gives the resource :/forms/TFORM. The upper-casing matters because
    // resource paths are case-sensitive.
    const QString resource = QString::fromLatin1(formClass().className()).toUpper();
    QFile file(QStringLiteral(":/forms/") + resource);
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(QString::fromLatin1(formClass().className())));
    readDescription(file.readAll(), resource);
}

void TForm::readDescription(const QByteArray &json, const QString &source)
{
    // The order matters: scaling needs the PixelsPerInch and TextHeight just read, and loaded()
    // works out the scroll range from the scaled controls.
    FormReader reader(*this, formClass(), source);
    reader.read(json);
    scaleAtLoad();
    reader.finishLoading();
    doCreate();
}

void TForm::scaleAtLoad()
{
    const int ppi = Screen::pixelsPerInch();
    if (m_pixelsPerInch > 0 && ppi != m_pixelsPerInch)
        font().setHeight(int(std::clamp<qint64>(scaledAtLoad(font().height(), ppi, m_pixelsPerInch), -INT_MAX, INT_MAX)));
    if (m_textHeight <= 0)
        return;
    const int h = measureTextHeight(font());
    if (h == m_textHeight)
        return;
    for (TControl *c : controls())
        c->changeScale(h, m_textHeight);
}

void TForm::loaded()
{
    TWinControl::loaded();
    // The chain is put in order before the first tab stop is looked up; a form without one leaves
    // the focus alone.
    orderFocusChain();
    if (TWinControl *first = firstTabStop())
        first->setFocus();
    updateScrollRange();
}

void TForm::doCreate()
{
    if (!m_onCreate)
        return;
    // With a host the error is handed over and the form stays; without one it leaves through
    // readDescription() to its caller.
    try {
        m_onCreate(this);
    } catch (...) {
        if (!m_host)
            throw;
        m_host->reportException(std::current_exception());
    }
}

// A window shown normally or maximised is activated, so that the keyboard reaches it even
// where no window manager activates new windows.
void TForm::show()
{
    m_window->show();
    m_window->activateWindow();
}

void TForm::showMaximized()
{
    m_window->showMaximized();
    m_window->activateWindow();
}

void TForm::showMinimizedWithoutActivation()
{
    // Set before showing, because Qt looks at the attribute when the window is shown.
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->showMinimized();
}

// Goes through closeEvent(), so the host hears of it just as when the user closes the window.
void TForm::close() { m_window->close(); }
