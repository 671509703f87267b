// Reads a form description (JSON) into a form: builds the components, sets their stored
// properties through the property tables, and resolves references by name once all have
// been read. Every error is an EReadError whose message names the component and the
// property, and for a value the value and what was expected:
//     Error reading Form1.Edit1.MaxLength: "12a" is not an integer
//
// A description is one object per component: {"class", "name", "properties", "children"},
// children in stored order (which is also their order in front of one another). The
// description's root is the form itself and must be of the form's class, whose fields and
// handlers are bound once everything is read.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

#include <memory>

class FormClass;
class TComponent;

class FormReader {
public:
    // Reads into `root`, the form, which `formClass` describes; `source` names the
    // description in messages about the text itself (its resource).
    FormReader(TComponent &root, const FormClass &formClass, QString source);
    ~FormReader();

    // Reads the components, resolves references and binds the form's fields and handlers;
    // every unresolved reference and unbound field is reported, one per line.
    void read(const QByteArray &json);
    // Sets one stored property of `component` (the form or one of its components) by name,
    // as reading does, and resolves a reference it makes at once. Between read() and
    // finishLoading() the component is still loading, so this is how a test applies
    // properties in an order that a JSON object cannot keep.
    void setProperty(TComponent &component, const QString &name, const QJsonValue &value);
    // Calls loaded() on every component read, in reading order, the form last.
    void finishLoading();

private:
    class Context;
    std::unique_ptr<Context> m_context;
};
