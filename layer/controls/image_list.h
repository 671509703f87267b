// A list of small pictures of one size, referred to by index; it has no place on screen.
#pragma once

#include "component.h"

#include <QPixmap>
#include <QStringList>

#include <vector>

class TImageList : public TComponent {
    LAYER_CLASS(TImageList, TComponent)
public:
    explicit TImageList(TComponent *owner) : TComponent(owner) {}

    // Out of loading, each of these loads the pictures again and tells the controls that show
    // them; a picture that cannot be loaded is an error naming it, and the list stays as it was.
    int width() const { return m_width; }
    void setWidth(int w);
    int height() const { return m_height; }
    void setHeight(int h);
    // The pictures by name: "<name>" among the program's embedded pictures (":/pictures/<name>.image").
    void setPictures(const QStringList &names);
    const QStringList &pictureNames() const { return m_names; }

    int count() const { return int(m_images.size()); }
    // The picture at `index`, or a null pixmap for -1 and any index outside the list. It is
    // enlarged for the screen's device factor and measures width() x height() in the window's
    // own units.
    QPixmap picture(int index) const;

    // Loads and checks every picture; a missing or ill-formed one is an error naming it.
    void loaded() override;
    // The screen's device factor has changed: the pictures are enlarged again for it, and the
    // controls that show them are told.
    void screenFactorChanged() { reload(m_width, m_height, m_names); }

private:
    // Loads `names` at `width` x `height`; only once all of them are loaded does the list take
    // them and the new values. `resized` names the size being set, if one is.
    void load(int width, int height, const QStringList &names, const char *resized = nullptr);
    // Out of loading: loads, then tells the controls that show the pictures.
    void reload(int width, int height, const QStringList &names, const char *resized = nullptr);

    int m_width = 16, m_height = 16;
    QStringList m_names;
    std::vector<QPixmap> m_images;
};
