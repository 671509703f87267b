#include "application.h"

#include "accessibility.h"
#include "colors.h"
#include "desktop_colors.h"
#include "embedded_image.h"
#include "exceptions.h"
#include "focus_mark.h"
#include "fonts.h"
#include "guard.h"
#include "qt_texts.h"
#include "standard_controls.h"
#include "style.h"
#include "text_resolution.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QLocale>
#include <QPixmap>
#include <QScopeGuard>
#include <QMessageBox>
#include <QStyle>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>
#include <utility>

const PropertyTable &TApplication::classProperties() { return TComponent::classProperties(); }

namespace {
TApplication::MessageBoxHandler s_messageBoxHandler;
// How long the first window waits for the desktop portal's answers that have not come by the
// time the form is built.
constexpr int kPortalWaitMs = 40;
}

QString TApplication::titleFromExecutable(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    if (const qsizetype dot = name.indexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

TApplication::TApplication(const QString &executable, ShowRequest show)
    : TComponent(nullptr), m_title(titleFromExecutable(executable)), m_exeName(QFileInfo(executable).fileName()), m_show(show)
{
    // The window's class names the program, so a desktop groups the window under it.
    QCoreApplication::setApplicationName(m_title);
    QString iconError;
    const QImage iconImage = EmbeddedImage::read(QStringLiteral(":/icons/MAINICON.image"), &iconError);
    QIcon icon(QPixmap::fromImage(iconImage));
    // And its enlargement, for a window manager that shows the icon at the screen's factor.
    if (QImage large = EmbeddedImage::enlargedForScreen(iconImage); large.size() != iconImage.size()) {
        large.setDevicePixelRatio(1);
        icon.addPixmap(QPixmap::fromImage(large));
    }
    QApplication::setWindowIcon(icon.isNull() ? QApplication::style()->standardIcon(QStyle::SP_DesktopIcon) : icon);
    Guard::setReporter(this);
    // A change of the desktop's scheme shows again every colour that the forms name.
    DesktopColors::setChangeHandler([this] { showSchemeColors(); });
    // A change of the desktop's text size lays every form out again for it.
    TextResolution::setChangeHandler([this] { scaleFormsForScreen(); });
}

TApplication::~TApplication()
{
    // The forms go while this is still the application they may ask for.
    destroyComponents();
    DesktopColors::setChangeHandler({});
    TextResolution::setChangeHandler({});
    if (Guard::reporter() == this)
        Guard::setReporter(nullptr);
    if (m_host)
        m_host->applicationDestroyed(*this);
}

void TApplication::adoptForm(TForm *form)
{
    form->setHost(this);
    if (!m_mainForm)
        m_mainForm = form;
}

void TApplication::formClosed(TForm &form)
{
    if (&form == m_mainForm)
        terminate();
}

void TApplication::notification(TComponent *component, TOperation operation)
{
    // A main form destroyed before the end must not be shown or closed later.
    if (operation == TOperation::opRemove && component == m_mainForm)
        m_mainForm = nullptr;
}

void TApplication::Run()
{
    int exitCode = 0;
    if (m_mainForm && !m_loopError && !m_endedByRepeatedError) {
        // The first frame is drawn in the scheme and at the text size the desktop asks for.
        // Both answers, asked for while the form was built, are waited for together: a
        // running portal has given them by now; one that the bus is starting for the program
        // takes some hundreds of milliseconds, and its answers are then shown as changes.
        const QDeadlineTimer portalWait(kPortalWaitMs);
        DesktopColors::settle(portalWait);
        TextResolution::settle(portalWait);
        switch (m_show) {
        case ShowRequest::Maximized:
            m_mainForm->showMaximized();
            break;
        case ShowRequest::MinimizedNoActivate:
            m_mainForm->showMinimizedWithoutActivation();
            break;
        case ShowRequest::Normal:
            m_mainForm->show();
            break;
        }
        if (!m_loopError && !m_endedByRepeatedError)
            exitCode = QApplication::exec();
    }
    if (m_endedByRepeatedError)
        exitCode = 1;
    // An error that crossed Qt's code ended the loop or kept it from starting: it is told while
    // the window is still there, from a loop of the box's own.
    if (m_loopError) {
        exitCode = 1;
        handleException(std::exchange(m_loopError, nullptr));
    }
    // The forms go with the loop; the window disappears with its form.
    destroyComponents();
    m_mainForm = nullptr;
    // The entry may call nothing after Run(), so the session ends here: the program's host
    // destroys this object, and Qt after it. Nothing below this call may use the object.
    if (ApplicationHost *host = m_host)
        host->runEnded(*this, exitCode);
}

namespace {
void showColorsOf(TComponent *component)
{
    if (auto *control = dynamic_cast<TControl *>(component))
        control->showColor();
    for (int i = 0; i < component->componentCount(); ++i)
        showColorsOf(component->component(i));
}
} // namespace

void TApplication::showSchemeColors()
{
    for (int i = 0; i < componentCount(); ++i)
        showColorsOf(component(i));
    // Where the desktop asks for high contrast, the focus is marked round its control.
    FocusMark::follow(DesktopColors::highContrast() != nullptr);
}

void TApplication::scaleFormsForScreen()
{
    for (int i = 0; i < componentCount(); ++i)
        if (auto *form = dynamic_cast<TForm *>(component(i)))
            form->screenResolutionChanged();
}

void TApplication::terminate() { QCoreApplication::quit(); }

void TApplication::abandonLoop(std::exception_ptr error)
{
    if (!m_loopError)
        m_loopError = error;
    QCoreApplication::exit(1);
}

QString TApplication::exceptionBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

namespace {
struct ErrorReport {
    QString className = QStringLiteral("Exception");
    QString message;
    const void *address = nullptr;
};

ErrorReport describe(std::exception_ptr error)
{
    ErrorReport report;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        report.className = QString::fromLatin1(e.className());
        report.message = e.message();
        report.address = e.address();
    } catch (const std::exception &e) {
        // The class as the source names it ("std::runtime_error"), not its mangled form.
        int status = 0;
        char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
        report.className = QString::fromLatin1(status == 0 && name ? name : typeid(e).name());
        std::free(name);
        report.message = QString::fromLocal8Bit(e.what());
    } catch (...) {
        report.message = QStringLiteral("Unknown error");
    }
    return report;
}
} // namespace

void TApplication::handleException(std::exception_ptr error)
{
    if (m_reporting) {
        m_repeatedError = true;
        return;
    }
    m_reporting = true;
    const auto reported = qScopeGuard([this] { m_reporting = false; });
    showMessageBox({m_title, exceptionBoxText(describe(error).message)});
    if (std::exchange(m_repeatedError, false)) {
        // The error repeats whatever the user does: the program cannot go on.
        m_endedByRepeatedError = true;
        QCoreApplication::exit(1);
    }
}

QString TApplication::startupErrorText(std::exception_ptr error, const QString &module)
{
    const ErrorReport report = describe(error);
    QString message = report.message;
    if (!message.endsWith(QLatin1Char('.')))
        message += QLatin1Char('.');
    const QString address =
        QStringLiteral("%1").arg(quintptr(report.address), int(sizeof(void *) * 2), 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("Exception %1 in module %2 at %3.\n%4").arg(report.className, module, address, message);
}

void TApplication::setMessageBoxHandler(MessageBoxHandler handler) { s_messageBoxHandler = std::move(handler); }

void TApplication::showMessageBox(const MessageBoxRequest &request)
{
    if (s_messageBoxHandler) {
        s_messageBoxHandler(request);
        return;
    }
    // Also on standard error, so that a failure seen from a terminal or a log is not lost.
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(request.caption), qUtf8Printable(request.text));
    std::fflush(stderr);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, request.caption, request.text, QMessageBox::Ok);
    box.exec();
}

void setUpLayer()
{
    QApplication::setStyle(createWindowsStyle());
    QApplication::setPalette(classicPalette());
    // The desktop's answer on high contrast comes while the forms are built.
    DesktopColors::start(classicPalette());
    // And the desktop's text size, where it may change while the program runs.
    TextResolution::start();
    PinnedFonts::install();
    TFont systemFont;
    QApplication::setFont(systemFont.toQFont());
    registerStandardControls();
    registerAccessibleControls();
    Accessibility::install();
    // Qt's own texts in the language the desktop asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
    QtTexts::install(QLocale::system().uiLanguages());
}
