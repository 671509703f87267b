/*
 * Builds a tree of components from a JSON description, beneath a root component the caller already
 * has. One context object does all the work: it parses the text, names the root, then walks the
 * nested children, creating each component before its properties and its own children. Property
 * tables call back into the same context to convert each value, so nested objects and lists
 * recurse through one routine while a shared path records the place for messages. Component
 * references and handler names are queued during the walk and resolved after it, followed by the
 * form's fields. A bad value or structure stops at once with an exception, while unresolved names
 * are gathered and thrown together. The loaded notifications are a separate last step, so
 * properties can still be set before it.
 */
#include "form_reader.h"

#include "class_registry.h"
#include "control.h"
#include "exceptions.h"
#include "form_class.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace {

// A value as the description writes it, for messages.
QString show(const QJsonValue &v)
{
    // Lists and objects come out as compact JSON, which keeps a message on one line; several
    // messages may later be joined by line breaks.
    switch (v.type()) {
    case QJsonValue::String:
        return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // Whole numbers as written, not as 3e+09.
        const double d = v.toDouble();
        // Below 2^53 a double holds every whole number exactly and fits a qint64, so the cast
        // loses nothing: 3000000000 is shown in full, while 12.5 falls through to the general
        // format.
        if (std::abs(d) < 9007199254740992.0 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        return QStringLiteral("nothing");
    default:
        return QStringLiteral("null");
    }
}

// A reference or handler name recorded while reading, resolved once everything is read.
struct Fixup {
    // The place as text, taken when the name was read, because the reader's path has moved on by
    // the time this is resolved.
    QString path;
    std::function<QString()> resolve; // the problem, or an empty string
};

// Line and column (in characters) of a byte offset into UTF-8 text, both from 1.
std::pair<int, int> lineAndColumn(const QByteArray &text, qsizetype offset)
{
    int line = 1, column = 1;
    // The test against the size keeps an offset beyond the end from reading outside the text.
    for (qsizetype i = 0; i < offset && i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) { // not a continuation byte
            ++column;
        }
    }
    return {line, column};
}

} // namespace

class FormReader::Context : public ReadContext {
public:
    // The root and the form class are held by reference and must outlive the reader.
    Context(TComponent &root, const FormClass &formClass, QString source)
        : m_root(root), m_formClass(formClass), m_source(std::move(source))
    {
    }

    [[noreturn]] void fail(const QString &problem) override
    {
        // The path is read at this moment, so callers must have moved it to the faulty place
        // before they check anything.
        throw EReadError(QStringLiteral("Error reading %1: %2").arg(path(), problem));
    }

    int integer(const QJsonValue &v) override
    {
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::trunc(d))
            fail(show(v) + QStringLiteral(" is not an integer"));
        // Checked before the conversion, which is undefined for a double out of range.
        if (d < -2147483648.0 || d > 2147483647.0)
            fail(show(v) + QStringLiteral(" is not an integer in the range -2147483648 to 2147483647"));
        return int(d);
    }
    bool boolean(const QJsonValue &v) override
    {
        if (!v.isBool())
            fail(show(v) + QStringLiteral(" is not a boolean (true or false)"));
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
        forEachItem(v.toArray(), [&](const QJsonValue &item) { list << string(item); });
        return list;
    }
    int identifier(const QJsonValue &v, const QStringList &names) override
    {
        // The match is exact, including case, and the result is the position in `names`: "b" in a,
        // b, c gives 1. A value that is no string takes the same path as an unknown name.
        const int i = v.isString() ? int(names.indexOf(v.toString())) : -1;
        if (i < 0)
            fail(show(v) + QStringLiteral(" is not one of: ") + names.join(QStringLiteral(", ")));
        return i;
    }
    std::vector<int> identifiers(const QJsonValue &v, const QStringList &names) override
    {
        if (!v.isArray())
            fail(show(v) + QStringLiteral(" is not a list of identifiers from: ") + names.join(QStringLiteral(", ")));
        std::vector<int> indices;
        // Order and duplicates are kept as written; what they mean is up to the property.
        forEachItem(v.toArray(), [&](const QJsonValue &item) { indices.push_back(identifier(item, names)); });
        return indices;
    }
    void object(const QJsonValue &v, TPersistent &target) override
    {
        if (!v.isObject())
            fail(show(v) + QStringLiteral(" is not an object of properties"));
        // The target already exists and is filled in place; its properties are added to the path
        // after the property that holds it.
        applyProperties(target, v.toObject());
    }
    void collection(const QJsonValue &v, TCollection &target) override
    {
        if (!v.isArray())
            fail(show(v) + QStringLiteral(" is not a list of items"));
        forEachItem(v.toArray(), [&](const QJsonValue &item) {
            if (!item.isObject())
                fail(show(item) + QStringLiteral(" is not an object of properties"));
            // The item is added before its properties are read, and items the collection already
            // holds are not removed here.
            applyProperties(target.addItem(), item.toObject());
        });
    }
    void reference(const QJsonValue &v, std::function<const char *(TComponent *)> assign) override
    {
        if (!v.isString())
            fail(show(v) + QStringLiteral(" is not a component name"));
        const QString name = v.toString();
        // The component may stand later in the description, so only its name is kept now. `assign`
        // returns null on success, or the name of the class it needed.
        m_fixups.push_back({path(), [this, name, assign = std::move(assign)]() -> QString {
                                TComponent *c = findComponent(name);
                                if (!c)
                                    return QStringLiteral("no component named \"%1\"").arg(name);
                                if (const char *needed = assign(c))
                                    return QStringLiteral("\"%1\" is a %2, not a %3")
                                        .arg(name, classOf(*c), QString::fromLatin1(needed));
                                return {};
                            }});
    }
    void handler(const QJsonValue &v, std::function<void(TNotifyEvent)> assign) override
    {
        if (!v.isString())
            fail(show(v) + QStringLiteral(" is not a handler name"));
        const QString name = v.toString();
        // Queued like a component reference, so a missing handler is reported along with the other
        // unresolved names instead of ending the reading.
        m_fixups.push_back({path(), [this, name, assign = std::move(assign)]() -> QString {
                                const FormClass &cls = m_formClass;
                                const FormClass::Handler *h = cls.findHandler(name);
                                if (!h)
                                    return QStringLiteral("no handler named \"%1\" in %2")
                                        .arg(name, QString::fromLatin1(cls.className()));
                                TComponent *root = &m_root;
                                auto call = h->call;
                                // The event keeps the root and a copy of the call, not the reader,
                                // so it still works once the reader is gone. It must not fire
                                // after the form is destroyed. The name passed on is the published
                                // spelling, whatever case the description used.
                                assign({h->name, [root, call](TObject *sender) { call(*root, sender); }});
                                return {};
                            }});
    }

    void read(const QByteArray &json)
    {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            // No component is known yet, so a syntax error is placed by line and column in the
            // source.
            const auto [line, column] = lineAndColumn(json, error.offset);
            throw EReadError(QStringLiteral("Error reading %1: line %2, column %3: %4")
                                 .arg(m_source).arg(line).arg(column).arg(error.errorString()));
        }
        // The source stands in for the form's name until that has been read.
        m_path = {{m_source}};
        if (!doc.isObject())
            fail(QStringLiteral("the description must be an object, not a list"));
        readRoot(doc.object());
        // References and fields are both tried before anything is thrown, so a single exception
        // lists the problems of both.
        QStringList problems = resolveFixups();
        problems << bindFields();
        throwIfAny(problems);
    }

    void setProperty(TComponent &component, const QString &name, const QJsonValue &value)
    {
        // The path starts afresh, because an earlier failure may have left steps on it.
        m_path = {{rootName()}};
        if (&component != &m_root)
            m_path.push_back({component.name()});
        applyProperty(component, name, value);
        throwIfAny(resolveFixups());
    }

    void finishLoading()
    {
        // Components were listed as they were created, so a parent is told before its children.
        // The list is not emptied, so a second call would notify them all again.
        for (TComponent *c : m_loaded)
            c->loaded();
        m_root.loaded();
    }

private:
    // Where the reader is, as messages name it: "Form1.TreeView1.Items[2].Text". Kept as
    // names and indices, and made into text only when a message needs it.
    struct Step {
        QString name;
        qsizetype index = -1; // an item of a list: name[index]
    };
    QString path() const
    {
        QString text;
        for (const Step &step : m_path) {
            if (!text.isEmpty())
                text += QLatin1Char('.');
            text += step.name;
            // 0 is a valid index, which is why -1 marks a step that is not a list item.
            if (step.index >= 0)
                text += QStringLiteral("[%1]").arg(step.index);
        }
        return text;
    }
    // The form's name as the description gives it; the form itself may carry another
    // when its owner already has a component of that name.
    QString rootName() const { return m_rootName.isEmpty() ? m_root.name() : m_rootName; }
    QString displayName(const TComponent &c) const { return &c == &m_root ? rootName() : c.name(); }
    // The form is named by the class it publishes, not by the layer's TForm.
    QString classOf(const TComponent &c) const
    {
        return QString::fromLatin1(&c == &m_root ? m_formClass.className() : c.className());
    }

    TComponent *findComponent(const QString &name) const
    {
        // The form answers to both its described name and the one it actually carries. The test
        // for an empty name keeps an empty reference from matching a form that has no name yet.
        if (!name.isEmpty() && (name.compare(rootName(), Qt::CaseInsensitive) == 0 ||
                                name.compare(m_root.name(), Qt::CaseInsensitive) == 0))
            return &m_root;
        return m_root.findComponent(name);
    }

    // Runs `each` over the items of a list, with the item's index on the path.
    template <class Each>
    void forEachItem(const QJsonArray &items, Each each)
    {
        for (qsizetype i = 0; i < items.size(); ++i) {
            // The index goes on the last step, so `each` must leave the path as deep as it found
            // it; otherwise the next index would land on another step.
            m_path.back().index = i;
            each(items[i]);
        }
        m_path.back().index = -1;
    }

    void checkKeys(const QJsonObject &obj)
    {
        static const QStringList known = {QStringLiteral("class"), QStringLiteral("name"), QStringLiteral("properties"),
                                          QStringLiteral("children")};
        // Unknown entries are refused, so a misspelt "children" cannot silently drop part of the
        // form.
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!known.contains(it.key()))
                fail(QStringLiteral("unknown entry \"%1\" (expected class, name, properties, children)").arg(it.key()));
    }

    QString requiredString(const QJsonObject &obj, const char *key)
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(key)));
        if (!v.isString() || v.toString().isEmpty())
            fail(QStringLiteral("\"%1\" must be a non-empty string, not %2").arg(QLatin1String(key), show(v)));
        return v.toString();
    }

    QJsonObject propertiesOf(const QJsonObject &obj)
    {
        const QJsonValue props = obj.value(QLatin1String("properties"));
        if (!props.isUndefined() && !props.isObject())
            fail(QStringLiteral("\"properties\" must be an object, not %1").arg(show(props)));
        // An absent entry converts to an empty object, so a component may leave out its
        // properties.
        return props.toObject();
    }

    void readRoot(const QJsonObject &obj)
    {
        checkKeys(obj);
        const QString cls = requiredString(obj, "class");
        const QString expected = QString::fromLatin1(m_formClass.className());
        // Checked before the root is changed in any way, and compared with case.
        if (cls != expected)
            fail(QStringLiteral("the description is of class %1, not %2").arg(cls, expected));
        const QString name = requiredString(obj, "name");
        // A second form of the same class beside the first gets a name of its own, as
        // the owner's components must differ in name.
        QString unique = name;
        // With Form1 and Form1_1 already taken, the loop tries both and settles on Form1_2. The
        // root itself does not count as a clash, so it can keep a name it already has.
        if (TComponent *owner = m_root.owner())
            for (int i = 1; owner->findComponent(unique) && owner->findComponent(unique) != &m_root; ++i)
                unique = QStringLiteral("%1_%2").arg(name).arg(i);
        if (const QString problem = m_root.nameError(unique); !problem.isEmpty())
            fail(problem);
        m_root.setName(unique);
        // The described name is kept for messages and references, even when the form is now called
        // Form1_1.
        m_rootName = name;
        m_path = {{name}};
        // Set before the first property, so that setters run on a form already marked as loading.
        m_root.setLoading(true);
        applyProperties(m_root, propertiesOf(obj));
        readChildren(m_root, obj);
    }

    void readChildren(TComponent &parent, const QJsonObject &obj)
    {
        const QJsonValue children = obj.value(QLatin1String("children"));
        if (children.isUndefined())
            return;
        if (!children.isArray())
            fail(QStringLiteral("\"children\" must be a list, not %1").arg(show(children)));
        const QJsonArray list = children.toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Until the child's name is known, the place in its parent's list stands for it.
            m_path = {{rootName()}};
            if (&parent != &m_root)
                m_path.push_back({parent.name()});
            m_path.push_back({QStringLiteral("children"), i});
            if (!list[i].isObject())
                fail(QStringLiteral("%1 is not a component (an object with class, name, properties, children)")
                         .arg(show(list[i])));
            readComponent(parent, list[i].toObject());
        }
    }

    void readComponent(TComponent &parent, const QJsonObject &obj)
    {
        // The name is read first, so that errors in the remaining entries can give it instead of a
        // list position.
        const QString name = requiredString(obj, "name");
        // The path is flat: a component is named directly after the form, whatever its parents
        // are.
        m_path = {{rootName()}, {name}};
        checkKeys(obj);
        const QString cls = requiredString(obj, "class");
        const ClassRegistry::Factory *create = ClassRegistry::find(cls);
        if (!create)
            throw EClassNotFound(QStringLiteral("Error reading %1: class %2 not found").arg(path(), cls));
        // The form is not among its own components, but a reference by its name finds it.
        if (name.compare(rootName(), Qt::CaseInsensitive) == 0 || name.compare(m_root.name(), Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("a component named %1 already exists").arg(rootName()));

        // The form is passed here whatever the parent is, so references and fields can look up a
        // component at any depth through the form.
        TComponent *component = (*create)(&m_root);
        component->setLoading(true);
        m_loaded.push_back(component);
        if (const QString problem = component->nameError(name); !problem.isEmpty())
            fail(problem);
        component->setName(name);

        auto *control = dynamic_cast<TControl *>(component);
        auto *parentControl = dynamic_cast<TWinControl *>(&parent);
        if (control) {
            // The parent must be able to hold controls, must accept this one, and the control must
            // agree to that parent; all three are settled before it is attached.
            if (!parentControl || !parentControl->acceptsControl(*control) || !control->canBeChildOf(*parentControl))
                fail(QStringLiteral("a %1 cannot be placed on %2 (a %3)")
                         .arg(cls, displayName(parent), classOf(parent)));
            // Attached before its properties are read, so setters already find the parent in
            // place.
            control->setParent(parentControl);
        } else if (&parent != &m_root) {
            // Components that are not controls are allowed only directly beneath the form.
            fail(QStringLiteral("a %1 has no place on screen and belongs directly to %2, not to %3")
                     .arg(cls, rootName(), parent.name()));
        }
        // The component's own properties come before its children, so these are created on a
        // parent already set up.
        applyProperties(*component, propertiesOf(obj));
        readChildren(*component, obj);
    }

    void applyProperties(TPersistent &target, const QJsonObject &props)
    {
        // A JSON object is walked in key order, not as written: Height is applied before Width
        // even if Width stands first. Setters must not depend on the order in the text.
        for (auto it = props.begin(); it != props.end(); ++it)
            applyProperty(target, it.key(), it.value());
    }

    void applyProperty(TPersistent &target, const QString &name, const QJsonValue &value)
    {
        // Pushed before the lookup, so that even an unknown property is named in the message.
        m_path.push_back({name});
        const PropertyTable &table = target.properties();
        const PropertyInfo *info = table.find(name);
        if (!info) {
            // A name differing only in case is still an error; it merely earns a hint, as
            // "maxlength" would for MaxLength.
            if (const PropertyInfo *near = table.find(name, Qt::CaseInsensitive))
                fail(QStringLiteral("property does not exist (did you mean %1?)").arg(near->name));
            fail(QStringLiteral("property does not exist"));
        }
        try {
            info->read(target, value, *this);
        } catch (const EReadError &) {
            // This error already carries its path, so it goes on unchanged; wrapping it would put
            // the path in twice.
            throw;
        } catch (const Exception &e) {
            // A setter's own refusal knows nothing of the description, so the place is added here.
            fail(e.message());
        }
        m_path.pop_back();
    }

    QStringList resolveFixups()
    {
        QStringList problems;
        // The queue is taken out and left empty, so a later setProperty() resolves only what it
        // recorded itself.
        std::vector<Fixup> fixups = std::move(m_fixups);
        m_fixups.clear();
        for (Fixup &f : fixups) {
            QString problem;
            try {
                // A failure here becomes one more line, and the remaining names are still
                // resolved.
                problem = f.resolve();
            } catch (const Exception &e) { // a setter that refuses the component
                problem = e.message();
            }
            if (!problem.isEmpty())
                problems << QStringLiteral("Error reading %1: %2").arg(f.path, problem);
        }
        return problems;
    }

    QStringList bindFields()
    {
        QStringList problems;
        const FormClass &cls = m_formClass;
        const QString form = QString::fromLatin1(cls.className());
        for (const FormClass::Field &field : cls.fields()) {
            // Searched among the form's components only, so a field cannot be bound to the form
            // itself by name.
            TComponent *c = m_root.findComponent(field.name);
            if (!c)
                problems << QStringLiteral("Error reading %1: no component named \"%2\" for the field %3.%2")
                                .arg(rootName(), field.name, form);
            else if (!field.assign(m_root, c))
                problems << QStringLiteral("Error reading %1.%2: the field %3.%2 is a %4, but the component is a %5")
                                .arg(rootName(), c->name(), form, QString::fromLatin1(field.expectedClass),
                                     QString::fromLatin1(c->className()));
        }
        return problems;
    }

    static void throwIfAny(const QStringList &problems)
    {
        if (!problems.isEmpty())
            throw EReadError(problems.join(QLatin1Char('\n')));
    }

    TComponent &m_root;
    const FormClass &m_formClass;
    QString m_source;
    // Empty until the root has been read; until then rootName() falls back on the form's own name.
    QString m_rootName;
    std::vector<Step> m_path;
    std::vector<Fixup> m_fixups;
    // Plain pointers for the loaded() calls, so the components must still exist when loading is
    // finished.
    std::vector<TComponent *> m_loaded;
};

FormReader::FormReader(TComponent &root, const FormClass &formClass, QString source)
    : m_context(std::make_unique<Context>(root, formClass, std::move(source)))
{
}
// Defined here because destroying the unique_ptr needs the complete Context, which the header only
// declares.
FormReader::~FormReader() = default;

void FormReader::read(const QByteArray &json) { m_context->read(json); }
void FormReader::setProperty(TComponent &component, const QString &name, const QJsonValue &value)
{
    m_context->setProperty(component, name, value);
}
void FormReader::finishLoading() { m_context->finishLoading(); }
