// The status bar: a row of sunken panels along the bottom of the window, with a size grip.
#pragma once

#include "control.h"

#include <memory>

class StatusBarWidget;
class TStatusBar;

enum class TStatusPanelBevel { pbNone, pbLowered, pbRaised };
enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A panel of a status bar; each setter draws the bar again.
class TStatusPanel : public TPersistent {
    LAYER_CLASS(TStatusPanel, TPersistent)
public:
    explicit TStatusPanel(TStatusBar &bar) : m_bar(bar) {}

    int width() const { return m_width; }
    void setWidth(int w);
    QString text() const { return m_text; }
    void setText(const QString &t);
    TStatusPanelBevel bevel() const { return m_bevel; }
    void setBevel(TStatusPanelBevel b);
    TAlignment alignment() const { return m_alignment; }
    void setAlignment(TAlignment a);

private:
    TStatusBar &m_bar;
    int m_width = 50;
    QString m_text;
    TStatusPanelBevel m_bevel = TStatusPanelBevel::pbLowered;
    TAlignment m_alignment = TAlignment::taLeftJustify;
};

class TStatusPanels : public TCollection {
public:
    using Item = TStatusPanel;
    explicit TStatusPanels(TStatusBar &bar) : m_bar(bar) {}
    // A panel added draws the bar again.
    TPersistent &addItem() override;
    int count() const override { return int(m_items.size()); }
    const TPersistent &item(int index) const override { return *m_items[std::size_t(index)]; }
    TStatusPanel &operator[](int i) { return *m_items[std::size_t(i)]; }
    const TStatusPanel &operator[](int i) const { return *m_items[std::size_t(i)]; }

private:
    TStatusBar &m_bar;
    std::vector<std::unique_ptr<TStatusPanel>> m_items;
};

class TStatusBar : public TWinControl {
    LAYER_CLASS(TStatusBar, TWinControl)
public:
    explicit TStatusBar(TComponent *owner);
    // Gives screen readers the interface of the bar's widget; once, at the layer's set-up.
    static void registerAccessibility();

    TStatusPanels &panels() { return m_panels; }
    const TStatusPanels &panels() const { return m_panels; }
    // One panel across the bar with SimpleText, in place of the panels.
    bool simplePanel() const { return m_stored.simplePanel; }
    void setSimplePanel(bool v);
    void setSimpleText(const QString &t);
    const QString &simpleText() const { return m_stored.simpleText; }
    bool sizeGrip() const { return m_stored.sizeGrip; }
    void setSizeGrip(bool v);
    bool useSystemFont() const { return m_stored.useSystemFont; }
    // With the system font the bar shows the desktop's font, whatever its Font says.
    void setUseSystemFont(bool v);
    // The panels' rectangles in the bar: each its width, the last to the end of the bar.
    std::vector<QRect> panelRects() const;
    // Whether the size grip shows: the window is sizeable and the bar reaches its corner.
    bool sizeGripVisible() const;

    void changeScale(int m, int d) override;
    void loaded() override;
    // Draws the bar again, after a change of what it draws.
    void redraw();

protected:
    void applyFont() override;
    Qt::FocusPolicy naturalFocusPolicy() const override { return Qt::NoFocus; }

private:
    StatusBarWidget *bar() const;

    // The panels are items with values of their own, kept by the collection.
    TStatusPanels m_panels{*this};
    struct Stored {
        QString simpleText;
        bool simplePanel = false;
        bool sizeGrip = true;
        bool useSystemFont = true;
    };
    Stored m_stored;
};
