// Forms: top-level windows built from a stored description found by the form's class name.
#pragma once

#include "control.h"
#include "form_class.h"
#include "guard.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <vector>

class TForm;
class FormWindow;
class FormClientArea;

// What a form asks of the application that made it: the title, which is the text of its
// taskbar entry; what follows when the window is closed; and where an error of its creation
// handler is reported (reportException).
class FormHost : public ErrorReporter {
public:
    virtual QString title() const = 0;
    virtual void formClosed(TForm &form) = 0;

protected:
    ~FormHost() = default;
};

class TForm : public TWinControl {
    LAYER_CLASS(TForm, TWinControl)
public:
    explicit TForm(TComponent *owner);
    ~TForm() override;

    // The class's published fields and handlers; a form class with a description overrides it.
    virtual const FormClass &formClass() const;
    // Set by the application that made the form, before the description is read. A form
    // without one closes its window and no more, and an error of its creation handler goes
    // on to whoever builds it.
    void setHost(FormHost *host);

    // Builds the form from its description (the resource named after the class, upper-cased):
    // reads every component, resolves references, binds the fields, scales, lets every
    // component finish loading, then runs OnCreate. An error in OnCreate is reported by the
    // host and does not stop the form.
    void createFromDescription();
    // Reads a description from `json`, as CreateFromDescription does with the resource.
    void readDescription(const QByteArray &json, const QString &source);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int pixelsPerInch() const { return m_pixelsPerInch; }
    void setPixelsPerInch(int ppi) { m_pixelsPerInch = ppi; }
    int textHeight() const { return m_textHeight; }
    void setTextHeight(int h) { m_textHeight = h; }
    // The creation handler runs once the form and all its components are loaded: the new
    // order, false, is the only one there is.
    bool oldCreateOrder() const { return false; }
    void setOldCreateOrder(bool v);
    const TNotifyEvent &onCreate() const { return m_onCreate; }
    void setOnCreate(TNotifyEvent handler) { m_onCreate = std::move(handler); }
    bool autoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool v);

    QWidget *clientWidget() const override;
    QPoint scrollOffset() const override;
    bool acceptsControl(const TControl &child) const override { return &child != this; }

    // The height of "0" in a font, as the scaling at load measures it; tests may replace it.
    static int measureTextHeight(const TFont &font);
    static void setTextHeightProbeForTesting(std::function<int(const TFont &)> probe);

    // The screen's text resolution has changed while the form is open: it is scaled again for
    // the new one, as a form built at that resolution is, keeping everything the user did.
    void screenResolutionChanged();

    void show();
    void showMaximized();
    void showMinimizedWithoutActivation();
    void close();

    void loaded() override;

protected:
    // A component of the form that is destroyed early leaves no dangling field behind.
    void notification(TComponent *component, TOperation operation) override;
    QString alignRefusal() const override;
    void childBoundsChanged() override { updateScrollRange(); }
    // Visible shows or hides the window; the window's own showing and hiding (a close, the
    // show at the start) reaches Visible.
    void applyVisible() override;

private:
    friend class FormWindow;
    friend class FormClientArea;
    void doCreate();
    void scaleAtLoad();
    void scaleForScreen();
    void updateScrollRange();
    void clientChanged();
    // The bounds are the window's outer place and size: with a window manager its frame
    // counts, without one the window itself.
    void applyBounds() override;
    // Where the window manager has put the window, and how big, with its frame.
    void windowPlaced(const QRect &outer);
    FormWindow *formWindow() const;

    FormHost *m_host = nullptr;
    // The window's scroll area, a child of the window.
    QPointer<FormClientArea> m_client;
    QString m_caption;
    int m_pixelsPerInch = 96;
    int m_textHeight = 0;
    bool m_autoScroll = true;
    TNotifyEvent m_onCreate;
};
