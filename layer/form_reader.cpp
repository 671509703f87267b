#include "form_reader.h"

#include "class_registry.h"
#include "control.h"
#include "exceptions.h"
#include "form.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString show(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double:
        return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

struct Fixup {
    QString path;
    QJsonValue value;
    std::function<void(QString &problem)> resolve;
};

} // namespace

class FormReader::Context : public ReadContext {
public:
    Context(TForm &root, QString source) : m_root(root), m_source(std::move(source)) {}

    [[noreturn]] void fail(const QString &problem) override
    {
        // The path is taken at the moment of failure, so callers must have it point at the faulty
        // value before they call this. It does not return, which is why the checks below need no
        // else branch.
        throw EReadError(QStringLiteral("Error reading %1: %2").arg(path(), problem));
    }

    int integer(const QJsonValue &v) override
    {
        const double d = v.toDouble();
        if (!v.isDouble() || d != double(int(d)) || d < -2147483648.0 || d > 2147483647.0)
            fail(show(v) + QStringLiteral(" is not an integer"));
        return int(d);
    }
    bool boolean(const QJsonValue &v) override
    {
        if (!v.isBool())
            fail(show(v) + QStringLiteral(" is not true or false"));
        return v.toBool();
    }
    QString string(const QJsonValue &v) override
    {
        if (!v.isString())
            fail(show(v) + QStringLiteral(" is not a string"));
        return v.toString();
    }
    QStringList strings(const QJsonValue &v) override
    {
        if (!v.isArray())
            fail(show(v) + QStringLiteral(" is not a list of strings"));
        QStringList list;
        for (const QJsonValue &item : v.toArray()) {
            if (!item.isString())
                fail(show(v) + QStringLiteral(" is not a list of strings"));
            list << item.toString();
        }
        return list;
    }
    int identifier(const QJsonValue &v, const QStringList &names) override
    {
        const int i = v.isString() ? int(names.indexOf(v.toString())) : -1;
        if (i < 0)
            fail(show(v) + QStringLiteral(" is not one of: ") + names.join(QStringLiteral(", ")));
        return i;
    }
    void object(const QJsonValue &v, TPersistent &target) override
    {
        if (!v.isObject())
            fail(show(v) + QStringLiteral(" is not an object of properties"));
        applyProperties(target, v.toObject());
    }
    void collection(const QJsonValue &v, TCollection &target) override
    {
        if (!v.isArray())
            fail(show(v) + QStringLiteral(" is not a list of items"));
        const QJsonArray items = v.toArray();
        const QString base = m_path.back();
        for (qsizetype i = 0; i < items.size(); ++i) {
            m_path.back() = base + QStringLiteral("[%1]").arg(i);
            if (!items[i].isObject())
                fail(show(items[i]) + QStringLiteral(" is not an object of properties"));
            applyProperties(target.addItem(), items[i].toObject());
        }
        m_path.back() = base;
    }
    void reference(const QJsonValue &v, std::function<const char *(TComponent *)> assign) override
    {
        const QString name = string(v);
        m_fixups.push_back({path(), v, [this, name, assign = std::move(assign)](QString &problem) {
                                TComponent *c = findComponent(name);
                                if (!c) {
                                    problem = QStringLiteral("no component named \"%1\"").arg(name);
                                } else if (const char *needed = assign(c)) {
                                    problem = QStringLiteral("\"%1\" is a %2, not a %3").arg(name, QString::fromLatin1(c->className()),
                                                                                          QString::fromLatin1(needed));
                                }
                            }});
    }
    void handler(const QJsonValue &v, std::function<void(TNotifyEvent)> assign) override
    {
        const QString name = string(v);
        m_fixups.push_back({path(), v, [this, name, assign = std::move(assign)](QString &problem) {
                                const FormClass &cls = m_root.formClass();
                                const FormClass::Handler *h = cls.findHandler(name);
                                if (!h) {
                                    problem = QStringLiteral("no handler named \"%1\" in %2").arg(name, QString::fromLatin1(cls.className()));
                                    return;
                                }
                                TForm *root = &m_root;
                                auto call = h->call;
                                assign([root, call](TObject *sender) { call(*root, sender); });
                            }});
    }

    void read(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            int line = 1, column = 1;
            for (int i = 0; i < error.offset && i < json.size(); ++i) {
                if (json[i] == '\n') {
                    ++line;
                    column = 1;
                } else {
                    ++column;
                }
            }
            throw EReadError(QStringLiteral("Error reading %1: line %2, column %3: %4")
                                 .arg(m_source).arg(line).arg(column).arg(error.errorString()));
        }
        m_path = {m_source};
        if (!doc.isObject())
            fail(QStringLiteral("the description is not an object"));
        readRoot(doc.object());
        resolveFixups();
        bindFields();
    }

    void finishLoading()
    {
        for (TComponent *c : m_loaded)
            c->Loaded();
        m_root.Loaded();
    }

private:
    QString path() const { return m_path.join(QLatin1Char('.')); }

    TComponent *findComponent(const QString &name) const
    {
        if (name.compare(m_root.name(), Qt::CaseInsensitive) == 0)
            return &m_root;
        return m_root.FindComponent(name);
    }

    void checkKeys(const QJsonObject &obj)
    {
        // An entry outside this list is an error, so a misspelt key is reported instead of being
        // passed over.
        static const QStringList known = {QStringLiteral("class"), QStringLiteral("name"), QStringLiteral("properties"),
                                          QStringLiteral("children")};
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!known.contains(it.key()))
                fail(QStringLiteral("unknown entry \"%1\" (expected class, name, properties, children)").arg(it.key()));
    }

    QString requiredString(const QJsonObject &obj, const char *key)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (!v.isString() || v.toString().isEmpty())
            fail(QStringLiteral("%1 %2 is not a non-empty string").arg(QLatin1String(key), show(v)));
        return v.toString();
    }

    void readRoot(const QJsonObject &obj)
    {
        checkKeys(obj);
        const QString cls = requiredString(obj, "class");
        if (cls != QLatin1String(m_root.formClass().className()))
            fail(QStringLiteral("the description is of class %1, not %2").arg(cls, QLatin1String(m_root.formClass().className())));
        const QString name = requiredString(obj, "name");
        m_root.setName(name);
        m_path = {name};
        m_root.setLoading(true);
        applyProperties(m_root, obj.value(QLatin1String("properties")).toObject());
        readChildren(m_root, obj.value(QLatin1String("children")));
    }

    void readChildren(TComponent &parent, const QJsonValue &children)
    {
        if (children.isUndefined())
            return;
        if (!children.isArray())
            fail(QStringLiteral("children %1 is not a list").arg(show(children)));
        for (const QJsonValue &child : children.toArray()) {
            if (!child.isObject())
                fail(QStringLiteral("child %1 is not an object").arg(show(child)));
            readComponent(parent, child.toObject());
        }
    }

    void readComponent(TComponent &parent, const QJsonObject &obj)
    {
        const QString name = requiredString(obj, "name");
        m_path = {m_root.name(), name};
        checkKeys(obj);
        const QString cls = requiredString(obj, "class");
        const ClassRegistry::Factory *create = ClassRegistry::find(cls);
        if (!create)
            throw EClassNotFound(QStringLiteral("Error reading %1: class %2 not found").arg(path(), cls));
        TComponent *component = (*create)(&m_root);
        component->setLoading(true);
        m_loaded.push_back(component);
        try {
            component->setName(name);
        } catch (const EComponentError &e) {
            fail(e.message());
        }

        auto *control = dynamic_cast<TControl *>(component);
        auto *parentControl = dynamic_cast<TWinControl *>(&parent);
        if (control) {
            if (!parentControl || !parentControl->acceptsControl(*control) || !control->canBeChildOf(*parentControl))
                fail(QStringLiteral("a %1 cannot be placed on %2 (a %3)")
                         .arg(cls, parent.name(), QString::fromLatin1(parent.className())));
            control->setParent(parentControl);
        } else if (&parent != &m_root) {
            fail(QStringLiteral("a %1 has no place on screen and belongs directly to %2, not to %3")
                     .arg(cls, m_root.name(), parent.name()));
        }
        applyProperties(*component, obj.value(QLatin1String("properties")).toObject());
        readChildren(*component, obj.value(QLatin1String("children")));
    }

    void applyProperties(TPersistent &target, const QJsonObject &props)
    {
        const PropertyTable &table = target.properties();
        for (auto it = props.begin(); it != props.end(); ++it) {
            m_path.push_back(it.key());
            const PropertyInfo *info = table.find(it.key());
            if (!info)
                fail(QStringLiteral("property does not exist"));
            try {
                info->read(target, it.value(), *this);
            } catch (const EReadError &) {
                throw;
            } catch (const Exception &e) {
                fail(e.message());
            }
            m_path.pop_back();
        }
    }

    void resolveFixups()
    {
        QStringList problems;
        for (Fixup &f : m_fixups) {
            QString problem;
            f.resolve(problem);
            if (!problem.isEmpty())
                problems << QStringLiteral("Error reading %1: %2").arg(f.path, problem);
        }
        m_fixups.clear();
        if (!problems.isEmpty())
            throw EReadError(problems.join(QLatin1Char('\n')));
    }

    void bindFields()
    {
        QStringList problems;
        for (const FormClass::Field &field : m_root.formClass().fields()) {
            TComponent *c = m_root.FindComponent(field.name);
            if (!c)
                problems << QStringLiteral("Error reading %1: the field %2 has no component of that name")
                                .arg(m_root.name(), field.name);
            else if (!field.assign(m_root, c))
                problems << QStringLiteral("Error reading %1: the field %2 is a %3, but the component is a %4")
                                .arg(m_root.name(), field.name, QString::fromLatin1(field.expectedClass),
                                     QString::fromLatin1(c->className()));
        }
        if (!problems.isEmpty())
            throw EReadError(problems.join(QLatin1Char('\n')));
    }

    TForm &m_root;
    QString m_source;
    QStringList m_path;
    std::vector<Fixup> m_fixups;
    // Not owned. finishLoading() calls through these pointers, so the components must live until
    // then.
    std::vector<TComponent *> m_loaded;
};

FormReader::FormReader(TForm &root, QString source) : m_context(std::make_unique<Context>(root, std::move(source))) {}
FormReader::~FormReader() = default;

void FormReader::read(const QByteArray &json) { m_context->read(json); }
void FormReader::finishLoading() { m_context->finishLoading(); }
