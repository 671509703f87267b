// The application object: creates the forms, runs the event loop, reports errors.
#pragma once

#include "component.h"
#include "form.h"

#include <QString>

#include <exception>
#include <functional>

// How the main window is to be shown, as the launch asked for it.
enum class ShowRequest { Normal, Maximized, MinimizedNoActivate };

// One message box as the layer shows it.
struct MessageBoxRequest {
    QString caption;
    QString text;
    enum class Icon { Stop } icon = Icon::Stop;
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
    // Shows the main form and runs the event loop until terminate(); then destroys the forms.
    // The program's own application object ends with it (see ApplicationHandle).
    void Run();
    void terminate();

    TForm *MainForm() const { return m_mainForm; }
    // The application title, which is also what its forms ask for as their host.
    QString title() const override { return m_title; }
    const QString &exeName() const { return m_exeName; }

    // Reports an error that escaped an event handler; the program carries on.
    void handleException(std::exception_ptr error);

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

    QString m_title;
    QString m_exeName;
    ShowRequest m_show;
    TForm *m_mainForm = nullptr;
};

class ProgramSession;

// Where the program reaches its application object. In a program, the first use (the entry's
// Application->Initialize()) brings up Qt and the application object, and Run() takes them
// down again before it returns: the forms with every component they own, then the
// application object, the font thread and Qt, so that the entry's return ends a process
// with nothing of Qt left. A test makes its own and assigns it here.
class ApplicationHandle {
public:
    TApplication *operator->() { return m_application ? m_application : startProgram(); }
    operator TApplication *() const { return m_application; }
    TApplication *get() const { return m_application; }
    ApplicationHandle &operator=(TApplication *application)
    {
        m_application = application;
        return *this;
    }

private:
    friend class TApplication;
    TApplication *startProgram();
    // Called by Run() of the program's own application object, which it destroys.
    void endProgram();
    bool ownsProgram(const TApplication *application) const { return m_session && m_application == application; }

    TApplication *m_application = nullptr;
    ProgramSession *m_session = nullptr;
};

// Nothing to construct or destroy: it holds two pointers, null until the first use.
extern constinit ApplicationHandle Application;

// Sets up Qt the way the layer needs it (style, palette, fonts, no scaling of its own, the
// classes of the layer, Qt's own texts in the desktop's language); called before any form
// is created.
void setUpLayer();
