// What a screen reader reads of a session's programs: the AT-SPI tree on the session's
// accessibility bus (see session_bus.h), read over D-Bus.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// AT-SPI's roles, by the numbers screen readers read (the role names differ between
// toolkits' bridges), and its states, as their bit numbers: those the tests look for.
enum class AccessibleRole {
    CheckBox = 7, ComboBox = 11, Filler = 20, Frame = 23, PageTab = 37, PageTabList = 38, PushButton = 43, RadioButton = 44,
    Slider = 51, SpinButton = 52, TableCell = 56, Text = 61, Tree = 65, TreeTable = 66, TreeItem = 91,
};
enum class AccessibleState { Active = 1, Checked = 4, Expanded = 10, Focused = 12, Selected = 23, Showing = 25 };

class AccessibilityReader {
public:
    // An object of the tree: the bus name of its program and its object path.
    struct Node {
        QString service;
        QString path;
        bool isNull() const { return service.isEmpty(); }
    };

    AccessibilityReader();
    ~AccessibilityReader();
    AccessibilityReader(const AccessibilityReader &) = delete;
    AccessibilityReader &operator=(const AccessibilityReader &) = delete;

    // Asks the session bus at `sessionBusAddress` for the accessibility bus and connects to
    // it, and turns the screen reader flag on, as a screen reader does when it starts (Qt
    // then brings up its bridge in the programs that start afterwards). False with error().
    bool connect(const QString &sessionBusAddress);
    const QString &error() const { return m_error; }

    // The application of that name on the bus, or a null node.
    Node application(const QString &name);
    // The process behind the node's connection to the bus.
    qint64 processId(const Node &node);

    QList<Node> children(const Node &node);
    // The node and everything below it, depth first.
    QList<Node> walk(const Node &root);
    // The first node below or at `root` with that role and, unless null, that name.
    Node find(const Node &root, AccessibleRole role, const QString &name = QString());
    // The named tree below `root` (a tree, or a tree table where Qt gives it columns), and the
    // names of its nodes in the order they are shown.
    Node findTree(const Node &root, const QString &name);
    QStringList nodeNames(const Node &tree);

    QString name(const Node &node);
    AccessibleRole role(const Node &node);
    bool hasState(const Node &node, AccessibleState state);
    // Place and size within the window, and on the screen.
    QRect extents(const Node &node) { return extentsIn(node, 1); }
    QRect screenExtents(const Node &node) { return extentsIn(node, 0); }
    QString text(const Node &node);
    // The current value of a slider or a spin button (AT-SPI's Value).
    double value(const Node &node);
    // Replaces the whole text, as a screen reader's user does through EditableText.
    bool setText(const Node &node, const QString &text);

private:
    // In AT-SPI's coordinates of that type: 0 the screen, 1 the window.
    QRect extentsIn(const Node &node, uint coordinateType);
    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QList<QVariant> &arguments = {});
    QVariant property(const Node &node, const QString &interface, const QString &name);

    QString m_error;
    QString m_sessionName;
    QString m_busName;
    QDBusConnection m_bus;
};
