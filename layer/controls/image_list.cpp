#include "image_list.h"

#include "../exceptions.h"

#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

const PropertyTable &TImageList::classProperties()
{
    static const PropertyTable table = Properties<TImageList>(TComponent::classProperties())
        .integer("Width", &TImageList::setWidth)
        .integer("Height", &TImageList::setHeight)
        .strings("Pictures", &TImageList::setPictures)
        .table();
    return table;
}

QPixmap TImageList::picture(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return m_images[std::size_t(index)];
}

void TImageList::Loaded()
{
    TComponent::Loaded();
    m_images.clear();
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_-]+$"));
    const QString owner = this->owner() ? this->owner()->name() + QLatin1Char('.') : QString();
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names[i];
        const QString where = QStringLiteral("Error reading %1%2.Pictures[%3] \"%4\": ").arg(owner, this->name()).arg(i).arg(name);
        if (!plainName.match(name).hasMatch())
            throw EReadError(where + QStringLiteral("not a picture name (letters, digits, - and _ only)"));
        QImageReader reader(QStringLiteral(":/pictures/%1.xpm").arg(name));
        const QImage image = reader.read();
        if (image.isNull())
            throw EReadError(where + QStringLiteral("cannot be read: ") + reader.errorString());
        if (image.width() != m_width || image.height() != m_height)
            throw EReadError(where + QStringLiteral("is %1 x %2, not %3 x %4")
                                         .arg(image.width()).arg(image.height()).arg(m_width).arg(m_height));
        m_images.push_back(QPixmap::fromImage(image));
    }
}
