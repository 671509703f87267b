// AT-SPI over QtDBus: the registry lists the applications, and each object answers on its
// program's connection to the accessibility bus.
#include "accessibility_reader.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>

namespace {

// Each blocking call made with this limit gives up after 10 seconds with an error reply, so a
// program that hangs yields an empty or false result instead of stopping the test for good.
constexpr int kCallTimeoutMs = 10000;
const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");

// (so): a reference to an accessible object.
struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

// Writes the two fields as one D-Bus structure. The reading operator below must take them in the
// same order, or the signature (so) no longer matches.
QDBusArgument &operator<<(QDBusArgument &argument, const ObjectReference &reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, ObjectReference &reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

// QtDBus keeps connections by name for the whole process, and connecting under a name in use
// returns the existing connection. Counting up gives each connect() names of its own, so two
// readers never share a bus.
int s_connections = 0;

} // namespace

Q_DECLARE_METATYPE(ObjectReference)

AccessibilityReader::AccessibilityReader() : m_bus(QString())
{
    qDBusRegisterMetaType<ObjectReference>();
    qDBusRegisterMetaType<QList<ObjectReference>>();
}

AccessibilityReader::~AccessibilityReader()
{
    // A name is stored before its connection is tried, so a connect() that failed halfway is
    // cleaned up too; an empty name means that step was not reached.
    if (!m_busName.isEmpty())
        QDBusConnection::disconnectFromBus(m_busName);
    if (!m_sessionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_sessionName);
}

// Goes through the session bus to find the accessibility bus, which is a separate daemon with its
// own address. The steps depend on each other: the first that fails sets m_error and returns
// false, and the object queries need the m_bus opened last.
bool AccessibilityReader::connect(const QString &sessionBusAddress)
{
    const int number = ++s_connections;
    m_sessionName = QStringLiteral("a11y-reader-session-%1").arg(number);
    QDBusConnection session = QDBusConnection::connectToBus(sessionBusAddress, m_sessionName);
    if (!session.isConnected()) {
        m_error = QStringLiteral("cannot connect to the session bus at %1").arg(sessionBusAddress);
        return false;
    }
    const QDBusReply<QString> address = session.call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, kCallTimeoutMs);
    if (!address.isValid()) {
        m_error = QStringLiteral("the session bus names no accessibility bus: ") + address.error().message();
        return false;
    }
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Set"));
    // Set expects a D-Bus variant as its third argument. Without the QDBusVariant wrapper the
    // value would go out as a plain boolean and the signature would not match.
    enable << QStringLiteral("org.a11y.Status") << QStringLiteral("ScreenReaderEnabled")
           << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage enabled = session.call(enable, QDBus::Block, kCallTimeoutMs);
    if (enabled.type() == QDBusMessage::ErrorMessage) {
        m_error = QStringLiteral("the screen reader flag cannot be set: ") + enabled.errorMessage();
        return false;
    }
    m_busName = QStringLiteral("a11y-reader-%1").arg(number);
    m_bus = QDBusConnection::connectToBus(address.value(), m_busName);
    if (!m_bus.isConnected()) {
        m_error = QStringLiteral("cannot connect to the accessibility bus at %1").arg(address.value());
        return false;
    }
    return true;
}

// Sends one request over m_bus to the object's own service and waits for the answer. Failures come
// back as an error message and are not put into m_error, so callers check the reply.
QDBusMessage AccessibilityReader::call(const Node &node, const QString &interface, const QString &method,
                                       const QList<QVariant> &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    return m_bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// An invalid QVariant stands for any failure. Callers convert it directly, so a failed read looks
// like an empty string or 0.
QVariant AccessibilityReader::property(const Node &node, const QString &interface, const QString &name)
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

// Returns the first application whose name matches exactly, or a null node while none has
// registered, which lets a caller poll until the program appears.
AccessibilityReader::Node AccessibilityReader::application(const QString &name)
{
    const Node desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    for (const Node &app : children(desktop))
        if (this->name(app) == name)
            return app;
    return {};
}

// The bus daemon answers this from the connection's owner, not the program itself; 0 means it
// could not tell.
qint64 AccessibilityReader::processId(const Node &node)
{
    const QDBusReply<uint> pid = m_bus.interface()->servicePid(node.service);
    return pid.isValid() ? qint64(pid.value()) : 0;
}

QList<AccessibilityReader::Node> AccessibilityReader::children(const Node &node)
{
    QList<Node> nodes;
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetChildren"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return nodes;
    const auto references = qdbus_cast<QList<ObjectReference>>(reply.arguments().front());
    // AT-SPI uses the null path for "no object"; such references are dropped so that walks do not
    // query them.
    for (const ObjectReference &reference : references)
        if (!reference.service.isEmpty() && reference.path.path() != QLatin1String("/org/a11y/atspi/null"))
            nodes.push_back({reference.service, reference.path.path()});
    return nodes;
}

// A tree may be exposed under either role. TreeTable is searched only after the whole subtree has
// shown no Tree.
AccessibilityReader::Node AccessibilityReader::findTree(const Node &root, const QString &name)
{
    const Node tree = find(root, AccessibleRole::Tree, name);
    return tree.isNull() ? find(root, AccessibleRole::TreeTable, name) : tree;
}

// Names come in walk() order, parents before their children. Items without a name are left out, so
// the list can be shorter than the number of nodes.
QStringList AccessibilityReader::nodeNames(const Node &tree)
{
    QStringList names;
    for (const Node &node : walk(tree)) {
        const AccessibleRole r = role(node);
        if (r == AccessibleRole::TreeItem || r == AccessibleRole::TableCell)
            if (const QString n = name(node); !n.isEmpty())
                names << n;
    }
    return names;
}

// Each object costs a blocking GetChildren call, and the recursion ends only because the objects
// form a tree.
QList<AccessibilityReader::Node> AccessibilityReader::walk(const Node &root)
{
    QList<Node> nodes{root};
    for (const Node &child : children(root))
        nodes += walk(child);
    return nodes;
}

// Depth first, root included, stopping at the first match. A null name accepts any object of the
// role, while an empty but non-null one matches only unnamed objects. The name is requested only
// once the role fits, which saves a call per object.
AccessibilityReader::Node AccessibilityReader::find(const Node &root, AccessibleRole role, const QString &name)
{
    if (this->role(root) == role && (name.isNull() || this->name(root) == name))
        return root;
    for (const Node &child : children(root))
        if (const Node found = find(child, role, name); !found.isNull())
            return found;
    return {};
}

QString AccessibilityReader::name(const Node &node) { return property(node, kAccessible, QStringLiteral("Name")).toString(); }

AccessibleRole AccessibilityReader::role(const Node &node)
{
    const QDBusReply<uint> role = call(node, kAccessible, QStringLiteral("GetRole"));
    // 0 is AT-SPI's invalid role, so an object that does not answer matches no real role.
    return AccessibleRole(role.isValid() ? int(role.value()) : 0);
}

bool AccessibilityReader::hasState(const Node &node, AccessibleState state)
{
    const QDBusMessage reply = call(node, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const auto words = qdbus_cast<QList<uint>>(reply.arguments().front());
    const int bit = int(state);
    // The state set is a list of 32-bit words, lowest first: state 40 would be bit 8 of word 1. A
    // reply too short to hold the bit counts as not set.
    return words.size() > bit / 32 && (words[bit / 32] >> (bit % 32) & 1u);
}

QRect AccessibilityReader::extentsIn(const Node &node, uint coordinateType)
{
    const QDBusMessage reply =
        call(node, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"), {coordinateType});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // The structure arrives still encoded. The const matters: QDBusArgument's const
    // beginStructure() reads, while the non-const one starts writing.
    const QDBusArgument argument = reply.arguments().front().value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

// The length is read first because GetText takes a range with an exclusive end: "Memo1" has 5
// characters and is fetched as 0 to 5. A failed count gives 0 and so an empty range.
QString AccessibilityReader::text(const Node &node)
{
    const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    const int count = property(node, textInterface, QStringLiteral("CharacterCount")).toInt();
    const QDBusReply<QString> text = call(node, textInterface, QStringLiteral("GetText"), {0, count});
    return text.isValid() ? text.value() : QString();
}

double AccessibilityReader::value(const Node &node)
{
    return property(node, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue")).toDouble();
}

// False covers both a failed call and a program that declined the text.
bool AccessibilityReader::setText(const Node &node, const QString &text)
{
    const QDBusReply<bool> done =
        call(node, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {text});
    return done.isValid() && done.value();
}
