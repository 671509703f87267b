// The application object: creates the forms, runs the event loop, reports errors.
#pragma once

#include "component.h"

#include <QString>

#include <exception>
#include <functional>

class TForm;

// How the main window is to be shown, as the launch asked for it.
enum class ShowRequest { Normal, Maximized, MinimizedNoActivate };

// One message box as the layer shows it.
struct MessageBoxRequest {
    QString caption;
    QString text;
    enum class Icon { Stop } icon = Icon::Stop;
};

class TApplication : public TComponent {
    LAYER_CLASS(TApplication)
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
            form->CreateFromDescription();
        } catch (...) {
            ref = nullptr;
            delete form;
            throw;
        }
    }
    // Shows the main form and runs the event loop until Terminate; then destroys the forms.
    void Run();
    void Terminate();

    TForm *MainForm() const { return m_mainForm; }
    const QString &Title() const { return m_title; }
    const QString &ExeName() const { return m_exeName; }

    // Reports an error that escaped an event handler; the program carries on.
    void HandleException(std::exception_ptr error);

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
    void Notification(TComponent *component, TOperation operation) override;

private:
    void adoptForm(TForm *form);

    QString m_title;
    QString m_exeName;
    ShowRequest m_show;
    TForm *m_mainForm = nullptr;
};

extern TApplication *Application;

// Sets up Qt the way the layer needs it (style, palette, fonts, no scaling of its own, the
// classes of the layer); called before any form is created.
void setUpLayer();
