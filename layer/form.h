// Forms: top-level windows built from a stored description found by the form's class name.
#pragma once

#include "control.h"

#include <functional>
#include <vector>

class TForm;
class FormWindow;
class QAbstractScrollArea;

// What a form class publishes by name: its fields, assigned the components of the same
// name after reading, and its handlers, which the description binds to events.
class FormClass {
public:
    struct Field {
        QString name;
        const char *expectedClass;
        // Assigns the component; false when it is not of the field's class.
        std::function<bool(TForm &form, TComponent *component)> assign;
        // Clears the field if it holds `component`, which is leaving: compares addresses only.
        std::function<void(TForm &form, const TComponent *component)> forget;
    };
    struct Handler {
        QString name;
        std::function<void(TForm &form, TObject *sender)> call;
    };

    explicit FormClass(const char *className) : m_className(className) {}

    template <class F, class C>
    FormClass &field(const char *name, C *F::*member)
    {
        m_fields.push_back({QString::fromLatin1(name), C::staticClassName, [member](TForm &form, TComponent *c) {
                                C *typed = dynamic_cast<C *>(c);
                                if (typed)
                                    static_cast<F &>(form).*member = typed;
                                return typed != nullptr;
                            },
                            [member](TForm &form, const TComponent *c) {
                                C *&held = static_cast<F &>(form).*member;
                                if (held && static_cast<const TComponent *>(held) == c)
                                    held = nullptr;
                            }});
        return *this;
    }
    template <class F>
    FormClass &handler(const char *name, void (F::*method)(TObject *sender))
    {
        m_handlers.push_back({QString::fromLatin1(name), [method](TForm &form, TObject *sender) {
                                  (static_cast<F &>(form).*method)(sender);
                              }});
        return *this;
    }

    const char *className() const { return m_className; }
    const std::vector<Field> &fields() const { return m_fields; }
    const Handler *findHandler(const QString &name) const;

private:
    const char *m_className;
    std::vector<Field> m_fields;
    std::vector<Handler> m_handlers;
};

class TForm : public TWinControl {
    LAYER_CLASS(TForm)
public:
    explicit TForm(TComponent *owner);
    ~TForm() override;

    // The class's published fields and handlers; a form class with a description overrides it.
    virtual const FormClass &formClass() const;

    // Builds the form from its description (the resource named after the class, upper-cased):
    // reads every component, resolves references, binds the fields, scales, lets every
    // component finish loading, then runs OnCreate. An error in OnCreate is reported by the
    // application and does not stop the form.
    void CreateFromDescription();
    // Reads a description from `json`, as CreateFromDescription does with the resource.
    void ReadDescription(const QByteArray &json, const QString &source);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);
    int pixelsPerInch() const { return m_pixelsPerInch; }
    void setPixelsPerInch(int ppi) { m_pixelsPerInch = ppi; }
    int textHeight() const { return m_textHeight; }
    void setTextHeight(int h) { m_textHeight = h; }
    void setOldCreateOrder(bool v) { m_oldCreateOrder = v; }
    void setOnCreate(TNotifyEvent handler) { m_onCreate = std::move(handler); }
    void setAutoScroll(bool v);

    QWidget *clientWidget() const override;
    QPoint scrollOffset() const override;
    bool acceptsControl(const TControl &child) const override { return &child != this; }

    // The height of "0" in a font, as the scaling at load measures it; tests may replace it.
    static int measureTextHeight(const TFont &font);
    static void setTextHeightProbeForTesting(std::function<int(const TFont &)> probe);

    // The first control in tab order within `container` that can take the focus by Tab.
    static TWinControl *firstTabStop(const TWinControl &container);
    // Every windowed control, depth first, each parent's children in tab order.
    std::vector<TWinControl *> tabChain() const;

    void Show();
    void ShowMaximized();
    void ShowMinimizedWithoutActivation();
    void Close();

    void Loaded() override;

protected:
    // A component of the form that is destroyed early leaves no dangling field behind.
    void Notification(TComponent *component, TOperation operation) override;

private:
    friend class FormWindow;
    friend class FormClientArea;
    void DoCreate();
    void ScaleAtLoad();
    void updateScrollRange();
    void clientChanged();
    // The bounds are the window's outer place and size: with a window manager its frame
    // counts, without one the window itself.
    void applyBounds() override;
    void applyTabChain();
    void putOffWidgetsMade() override { applyTabChain(); }
    // Makes every widget that a control put off: once the window has been drawn, so that
    // the hidden pages are complete for screen readers and quick to show.
    void makePutOffWidgetsOfAllControls();

    FormWindow *m_window;
    QAbstractScrollArea *m_client;
    QString m_caption;
    int m_pixelsPerInch = 96;
    int m_textHeight = 0;
    bool m_oldCreateOrder = false;
    bool m_autoScroll = true;
    TNotifyEvent m_onCreate;
};
