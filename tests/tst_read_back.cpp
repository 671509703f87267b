// Every property that the window's description sets reads back from the built window as the
// description gives it, through the same property tables that reading went through: what
// the description says is what the window holds, control by control.
#include "layer_test.h"
#include "main_form.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject description()
{
    QFile file(QStringLiteral(":/forms/TFORM1"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The value read back, cut down to what the description gives: an object to the keys it
// sets (a font, a panel, a node), a list item by item.
QJsonValue asDescribed(const QJsonValue &actual, const QJsonValue &described)
{
    if (described.isObject() && actual.isObject()) {
        QJsonObject cut;
        const QJsonObject a = actual.toObject(), d = described.toObject();
        for (auto it = d.begin(); it != d.end(); ++it)
            cut.insert(it.key(), a.contains(it.key()) ? asDescribed(a.value(it.key()), it.value()) : QJsonValue::Undefined);
        return cut;
    }
    if (described.isArray() && actual.isArray() && described.toArray().size() == actual.toArray().size()) {
        QJsonArray cut;
        const QJsonArray a = actual.toArray(), d = described.toArray();
        for (qsizetype i = 0; i < d.size(); ++i)
            cut.append(asDescribed(a[i], d[i]));
        return cut;
    }
    return actual;
}

QByteArray text(const QJsonValue &v)
{
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

// Places and sizes that the window decides instead of the description: a label that sizes
// itself takes the size of its caption in its font, and a control docked to the bottom
// spans its parent's client area there (the page and main form tests check both).
bool decidedByTheWindow(const TComponent *component, const QString &property)
{
    const auto *control = dynamic_cast<const TControl *>(component);
    if (!control)
        return false;
    const bool size = property == QLatin1String("Width") || property == QLatin1String("Height");
    if (const auto *label = dynamic_cast<const TLabel *>(control); label && label->autoSize() && size)
        return true;
    return control->align() == TAlign::alBottom && property != QLatin1String("Height") &&
           (size || property == QLatin1String("Left") || property == QLatin1String("Top"));
}

void addRows(const TForm &form, const QJsonObject &component)
{
    const QString name = component.value(QStringLiteral("name")).toString();
    const TComponent *target = name == form.name() ? &form : form.findComponent(name);
    const QJsonObject properties = component.value(QStringLiteral("properties")).toObject();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (!decidedByTheWindow(target, it.key()))
            QTest::newRow(qPrintable(name + QLatin1Char('.') + it.key())) << name << it.key() << text(it.value());
    for (const QJsonValue &child : component.value(QStringLiteral("children")).toArray())
        addRows(form, child.toObject());
}

} // namespace

class tst_ReadBack : public QObject {
    Q_OBJECT
private slots:
    // Shown, so that the window's client area has its size and the status bar its place.
    void initTestCase() { m_form = showMainForm(); }
    void cleanupTestCase() { m_form.reset(); }
    void everyDescribedPropertyReadsBack_data();
    void everyDescribedPropertyReadsBack();

private:
    MainFormPtr m_form;
};

void tst_ReadBack::everyDescribedPropertyReadsBack_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QByteArray>("described");
    const QJsonObject root = description();
    QVERIFY(!root.isEmpty());
    addRows(*m_form, root);
}

void tst_ReadBack::everyDescribedPropertyReadsBack()
{
    QFETCH(QString, component);
    QFETCH(QString, property);
    QFETCH(QByteArray, described);
    TComponent *target = component == m_form->name() ? m_form.get() : m_form->findComponent(component);
    QVERIFY2(target, qPrintable(component));
    const PropertyInfo *info = target->properties().find(property);
    QVERIFY2(info, qPrintable(property));
    const QJsonValue expected = QJsonDocument::fromJson(described).array().first();
    QCOMPARE(text(asDescribed(info->write(*target), expected)), described);
}

LAYER_TEST_MAIN(tst_ReadBack)
#include "tst_read_back.moc"
