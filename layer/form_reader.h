// Reads a form description (JSON) into a form: builds the components, sets their stored
// properties through the property tables, and resolves references by name once all have
// been read. Every error names the component and the property.
//
// A description is one object per component: {"class", "name", "properties", "children"},
// children in stored order (which is also their order in front of one another).
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TForm;
class TComponent;

class FormReader {
public:
    FormReader(TForm &root, QString source);
    ~FormReader();

    // Reads the components, resolves references and binds the form's fields and handlers.
    void read(const QByteArray &json);
    // Calls Loaded() on every component read, the form last.
    void finishLoading();

private:
    class Context;
    std::unique_ptr<Context> m_context;
};
