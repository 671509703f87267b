#include "form.h"

#include "image_list.h"

#include "exceptions.h"
#include "form_reader.h"
#include "screen.h"
#include "window_system.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

// The window of a form: keeps its outer size once a window manager reports the frame, tells
// the form where the window manager has put it, and how big, and whether it is shown, and
// ends the application when it is the main form and is closed.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm &form) : m_form(form) {}

    void setOuterGeometry(const QRect &outer)
    {
        m_outer = outer;
        move(outer.topLeft());
        const QMargins m = frameMargins();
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
            // maximised gets it when it is first restored. Until the window manager has
            // answered that, the place it reports is not the window's yet.
            if (!m_frameKnown && isVisible() && windowState() == Qt::WindowNoState && !frameMargins().isNull()) {
                m_frameKnown = true;
                guarded([this] { setOuterGeometry(m_outer); });
            } else if (isVisible() && !isMinimized()) {
                guarded([this] { m_form.windowPlaced(frameGeometry()); });
            }
            break;
        default:
            break;
        }
        const bool result = QWidget::event(e);
        // Shown or hidden by the program, or closed by the user; a minimised window stays shown.
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide)
            guarded([this] { m_form.visibleShown(isVisible()); });
        return result;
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
        // The window system's frame as it is now: Qt's copy of it for the widget follows only
        // a resize, not a change of the window's factor.
        if (const QWindow *window = windowHandle(); window && window->handle())
            return window->frameMargins();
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
    auto *window = new FormWindow(*this);
    setWidget(window);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    m_client = new FormClientArea(*this, window);
    layout->addWidget(m_client);
    setBounds(QRect(0, 0, 320, 240));
    // A form shows when the program shows it.
    setVisible(false);
    applyColor();
    applyFont();
}

TForm::~TForm()
{
    // Owned components go while the window still exists, so that their widgets are
    // deleted by them and not by the window.
    destroyComponents();
}

FormWindow *TForm::formWindow() const { return typedWidget<FormWindow>(); }

void TForm::setHost(FormHost *host)
{
    m_host = host;
    if (m_host && formWindow())
        formWindow()->setWindowIconText(m_host->title());
}

const FormClass &TForm::formClass() const
{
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
    if (formWindow())
        formWindow()->setWindowTitle(caption);
}

void TForm::setOldCreateOrder(bool v)
{
    if (v)
        throw Exception(QStringLiteral("true is not supported: OnCreate runs once the form is loaded, as with false"));
}

void TForm::setAutoScroll(bool v)
{
    m_autoScroll = v;
    updateScrollRange();
}

void TForm::applyBounds()
{
    if (formWindow())
        formWindow()->setOuterGeometry(boundsRect());
}

void TForm::windowPlaced(const QRect &outer)
{
    // A Wayland client is not told where the compositor puts its window: only the size is known.
    if (WindowSystem::platform() == WindowSystem::Platform::Wayland)
        boundsShown(QRect(boundsRect().topLeft(), outer.size()));
    else
        boundsShown(outer);
}

void TForm::applyVisible()
{
    FormWindow *window = formWindow();
    if (!window || window->isVisible() == visible())
        return;
    if (visible())
        show();
    else
        window->hide();
}

QString TForm::alignRefusal() const
{
    return QStringLiteral("only alNone is supported: a window stands on no parent to be docked to");
}

QWidget *TForm::clientWidget() const { return m_client ? m_client->viewport() : nullptr; }

QPoint TForm::scrollOffset() const
{
    if (!m_client)
        return {};
    return QPoint(m_client->horizontalScrollBar()->value(), m_client->verticalScrollBar()->value());
}

void TForm::clientChanged()
{
    updateScrollRange();
    for (TControl *c : controls())
        if (c->align() == TAlign::alNone)
            c->setBounds(c->boundsRect());
    alignControls();
}

void TForm::updateScrollRange()
{
    if (!m_client)
        return;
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
    const QString resource = QString::fromLatin1(formClass().className()).toUpper();
    QFile file(QStringLiteral(":/forms/") + resource);
    if (!file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(QString::fromLatin1(formClass().className())));
    readDescription(file.readAll(), resource);
}

void TForm::readDescription(const QByteArray &json, const QString &source)
{
    FormReader reader(*this, formClass(), source);
    reader.read(json);
    scaleAtLoad();
    reader.finishLoading();
    doCreate();
}

void TForm::scaleAtLoad()
{
    keepDesign();
    scaleForScreen();
}

void TForm::screenResolutionChanged()
{
    // The window keeps its outer size in its own units; where its frame is drawn at the screen's
    // factor (Qt's own on Wayland), the frame takes another share of it now.
    if (FormWindow *window = formWindow(); window && window->isVisible() && window->windowState() == Qt::WindowNoState)
        applyBounds();
    // As at load, from the design: the window's own place and size stay the user's.
    restoreDesign();
    scaleForScreen();
    showScaledFonts();
    updateScrollRange();
    for (int i = 0; i < componentCount(); ++i)
        if (auto *pictures = dynamic_cast<TImageList *>(component(i)))
            pictures->screenFactorChanged();
}

void TForm::scaleForScreen()
{
    const int ppi = Screen::pixelsPerInch();
    if (m_pixelsPerInch > 0 && ppi != m_pixelsPerInch) {
        TFont scaled = font();
        scaled.setHeight(Screen::scaledInt(scaled.height(), ppi, m_pixelsPerInch));
        setFont(scaled);
    }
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
    orderFocusChain();
    if (TWinControl *first = firstTabStop())
        first->setFocus();
    updateScrollRange();
}

void TForm::doCreate()
{
    if (!m_onCreate)
        return;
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
    if (FormWindow *window = formWindow()) {
        window->show();
        window->activateWindow();
    }
}

void TForm::showMaximized()
{
    if (FormWindow *window = formWindow()) {
        window->showMaximized();
        window->activateWindow();
    }
}

void TForm::showMinimizedWithoutActivation()
{
    if (FormWindow *window = formWindow()) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->showMinimized();
    }
}

void TForm::close()
{
    if (FormWindow *window = formWindow())
        window->close();
}
