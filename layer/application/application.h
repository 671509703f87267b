// The application object: creates the forms, runs the event loop, reports errors.
#pragma once

#include "component.h"
#include "form.h"

#include <QString>

#include <exception>
#include <functional>

// How the main window is to be shown, as the launch asked for it.
enum class ShowRequest { Normal, Maximized, MinimizedNoActivate };

// One message box as the layer shows it: an error, with a stop icon and an OK button.
struct MessageBoxRequest {
    QString caption;
    QString text;
};

class TApplication;

// What an application object asks of whoever made it, as a form asks its FormHost: it is
// told when Run() has finished with the forms, and when it goes.
class ApplicationHost {
public:
    // Run() has destroyed the forms; its loop ended with `exitCode` (1 after an error that
    // crossed Qt's code). The host may end the session here, the application object with it,
    // and the program with that code.
    virtual void runEnded(TApplication &application, int exitCode) = 0;
    virtual void applicationDestroyed(TApplication &application) = 0;

protected:
    ~ApplicationHost() = default;
};

class TApplication : public TComponent, private FormHost {
    LAYER_CLASS(TApplication, TComponent)
public:
    // `executable` is the program's path, from which the title is made.
    explicit TApplication(const QString &executable, ShowRequest show = ShowRequest::Normal);
    ~TApplication() override;

    void Initialize() {}
    // Creates a form owned by the application, assigns it to `ref` before it reads its
    // description, and builds it. The first form created becomes the main form. A form
    // that cannot be built is destroyed, `ref` is cleared and the error goes on.
    template <class F>
    void CreateForm(F *&ref)
    {
        F *form = new F(this);
        ref = form;
        adoptForm(form);
        try {
            form->createFromDescription();
        } catch (...) {
            ref = nullptr;
            delete form;
            throw;
        }
    }
    // Shows the main form and runs the event loop until terminate(); then destroys the forms
    // and tells the host, which may end the session and this object with it (the program's
    // own application object does: program.h).
    void Run();
    // Set by whoever made the application object; none by default.
    void setHost(ApplicationHost *host) { m_host = host; }
    void terminate();

    TForm *MainForm() const { return m_mainForm; }
    // The application title, which is also what its forms ask for as their host.
    QString title() const override { return m_title; }
    const QString &exeName() const { return m_exeName; }

    // Reports an error that escaped an event handler; the program carries on. The layer
    // reports here every error that it catches where Qt calls it (guard.h). An error that
    // comes while the box of another is open (a paint or a timer that fails again at every
    // turn of the box's loop) opens no second box: once the first is closed, the loop ends
    // and Run() ends with exit code 1.
    void handleException(std::exception_ptr error);
    // An error that has crossed Qt's code, caught where Qt hands out events: Qt supports
    // nothing after that but leaving the loop. The loop ends (or does not start), the error is
    // reported once it has, and Run() ends with exit code 1.
    void abandonLoop(std::exception_ptr error);

    // The title made from an executable's path: the folder removed, everything from the
    // first "." on cut off, the first character kept and the rest lower-cased.
    static QString titleFromExecutable(const QString &path);
    // The text of the box for an error that escaped a handler.
    static QString exceptionBoxText(const QString &message);
    // The text of the box for an error that nothing caught during start-up: class,
    // module, code address (hex digits, pointer width), and the message ended by a ".".
    static QString startupErrorText(std::exception_ptr error, const QString &module);

    // Every message box goes through here; tests replace it to see what would be shown.
    using MessageBoxHandler = std::function<void(const MessageBoxRequest &)>;
    static void showMessageBox(const MessageBoxRequest &request);
    static void setMessageBoxHandler(MessageBoxHandler handler);

protected:
    void notification(TComponent *component, TOperation operation) override;

private:
    // What the forms it makes ask of it besides the title: the end of the program when the
    // main form is closed, and the box for an error of a creation handler.
    void formClosed(TForm &form) override;
    void reportException(std::exception_ptr error) override { handleException(error); }

private:
    void adoptForm(TForm *form);
    // Every control of every form shows its colour again, from its name, in the scheme now.
    void showSchemeColors();
    // Every form scaled again for the screen's new text resolution.
    void scaleFormsForScreen();

    QString m_title;
    QString m_exeName;
    ShowRequest m_show;
    TForm *m_mainForm = nullptr;
    ApplicationHost *m_host = nullptr;
    std::exception_ptr m_loopError;
    // A box of handleException() is open; an error came while it was.
    bool m_reporting = false;
    bool m_repeatedError = false;
    // The repeated error ends the program: the loop ends, or does not start.
    bool m_endedByRepeatedError = false;
};

// Sets up Qt the way the layer needs it (style, palette, fonts, the classes of the layer and
// their widgets' accessible interfaces, Qt's own texts in the desktop's language); called
// before any form is created.
void setUpLayer();
