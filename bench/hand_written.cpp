// The second yardstick for the start-up benchmark: the program's whole window written by
// hand in plain Qt Widgets, as a Qt developer would write it without the component layer.
// Every widget of both pages is made before the window is shown; places, sizes, texts and
// fonts are those of resources/tform1.json, the look is the program's (the Windows style,
// the classic colours, the pinned font "Personnel Sans" and the same pictures).
//
// It is ordinary Qt code with Qt's defaults: the fonts and pictures are compressed
// resources, loaded by file name (QFontDatabase::addApplicationFont, QIcon).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// The classic system colours.
QPalette classicPalette()
{
    // QColor built from a QRgb ignores the alpha bits and is opaque, so the six hex digits are
    // enough.
    const QColor face(QRgb(0xC0C0C0)), white(QRgb(0xFFFFFF)), black(QRgb(0x000000)), shadow(QRgb(0x808080));
    QPalette p;
    p.setColor(QPalette::Window, face);
    p.setColor(QPalette::WindowText, black);
    p.setColor(QPalette::Base, white);
    p.setColor(QPalette::AlternateBase, white);
    p.setColor(QPalette::Text, black);
    p.setColor(QPalette::Button, face);
    p.setColor(QPalette::ButtonText, black);
    p.setColor(QPalette::Light, white);
    p.setColor(QPalette::Midlight, face);
    p.setColor(QPalette::Mid, shadow);
    p.setColor(QPalette::Dark, shadow);
    p.setColor(QPalette::Shadow, black);
    p.setColor(QPalette::Highlight, QColor(QRgb(0x000080)));
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::ToolTipBase, QColor(QRgb(0xFFFFE1)));
    p.setColor(QPalette::ToolTipText, black);
    p.setColor(QPalette::BrightText, white);
    p.setColor(QPalette::PlaceholderText, shadow);
    // setColor without a group writes the active, inactive and disabled groups alike, so this loop
    // has to come after the calls above; run earlier, its grey would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, shadow);
    return p;
}

// The size is in pixels, not points, so that text keeps its proportion to the fixed pixel places
// whatever the screen's DPI.
QFont font(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("Personnel Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// Without `own` the label takes the font it inherits, in the end the application's. The font is
// set before adjustSize, which measures the text with it; no layout would correct a wrong size
// later.
QLabel *label(const QString &text, int x, int y, QWidget *parent, const QFont *own = nullptr)
{
    auto *l = new QLabel(text, parent);
    if (own)
        l->setFont(*own);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLineEdit *edit(const QRect &place, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setGeometry(place);
    return e;
}

// The first item added to an empty combo box becomes the current one, so the index is reset to -1
// after addItems and the box starts blank.
QComboBox *comboBox(const QStringList &items, const QRect &place, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentIndex(-1);
    c->setGeometry(place);
    return c;
}

// Serves radio buttons and check boxes alike. Radio buttons exclude one another among those with
// the same parent, so `parent` also decides the group.
template <class Button>
Button *button(const QString &text, const QRect &place, bool checked, QWidget *parent, const QFont *own = nullptr)
{
    auto *b = new Button(text, parent);
    if (own)
        b->setFont(*own);
    b->setGeometry(place);
    b->setChecked(checked);
    return b;
}

// The page is returned without a parent; the tab widget that main adds it to becomes its owner.
// Places are relative to the page.
QWidget *personPage()
{
    auto *page = new QWidget;
    // The helpers take a pointer to this local only for the call: setFont copies the font.
    const QFont larger = font(13);
    label(QStringLiteral("Ф.И.О."), 16, 24, page);
    label(QStringLiteral("Образование"), 224, 24, page, &larger);
    label(QStringLiteral("Год рождения"), 16, 64, page, &larger);
    label(QStringLiteral("Специальность"), 216, 64, page, &larger);
    label(QStringLiteral("Телефон"), 16, 96, page, &larger);
    label(QStringLiteral("Лояльность"), 240, 216, page);
    label(QStringLiteral("0"), 240, 288, page);
    label(QStringLiteral("100"), 456, 288, page);
    label(QStringLiteral("50"), 352, 288, page);

    edit(QRect(64, 16, 121, 21), page);
    comboBox({QStringLiteral("Высшее"), QStringLiteral("Неполное высшее"), QStringLiteral("Среднее"),
              QStringLiteral("Неполное среднее"), QStringLiteral("Начальное")},
             QRect(328, 16, 145, 21), page);
    auto *year = new QSpinBox(page);
    // The range comes before the value: a new spin box ends at 99 and would cut 1980 down to that.
    year->setRange(1900, 2007);
    year->setValue(1980);
    year->setGeometry(120, 56, 66, 21);
    comboBox({QStringLiteral("Врач"), QStringLiteral("Физик"), QStringLiteral("Газосварщик"), QStringLiteral("Строитель"),
              QStringLiteral("Системотехник"), QStringLiteral("Экономист"), QStringLiteral("Учитель")},
             QRect(328, 56, 145, 21), page);
    edit(QRect(88, 88, 97, 21), page);

    // These buttons are children of the box, so their places count from its corner: the first, at
    // (16, 24), lies at (32, 152) on the page.
    auto *marital = new QGroupBox(QStringLiteral("Семейное положение"), page);
    marital->setGeometry(16, 128, 185, 129);
    button<QRadioButton>(QStringLiteral("Холост/Не замужем"), QRect(16, 24, 153, 17), false, marital, &larger);
    button<QRadioButton>(QStringLiteral("Женат/Замужем"), QRect(16, 48, 137, 17), false, marital, &larger);
    button<QRadioButton>(QStringLiteral("Разведен/Разведена"), QRect(16, 72, 161, 17), false, marital, &larger);
    button<QRadioButton>(QStringLiteral("Вдовец/Вдова"), QRect(16, 96, 113, 17), true, marital, &larger);

    // The check boxes are children of the page, not of this box, and are made after it so that
    // they lie on top. The first reaches x = 240 + 161 = 401, past the box's right edge at 224 +
    // 169 = 393, where a child of the box would be clipped.
    auto *attributes = new QGroupBox(QStringLiteral("Атрибуты"), page);
    attributes->setGeometry(224, 128, 169, 81);
    button<QCheckBox>(QStringLiteral("Военнообязанный"), QRect(240, 152, 161, 17), true, page);
    button<QCheckBox>(QStringLiteral("Страховка"), QRect(240, 176, 97, 17), false, page);

    auto *loyalty = new QSlider(Qt::Horizontal, page);
    // The labels below read 0, 50 and 100 while the value runs from 0 to 10, so one step stands
    // for ten on the printed scale.
    loyalty->setRange(0, 10);
    loyalty->setPageStep(2);
    loyalty->setTickPosition(QSlider::TicksBelow);
    loyalty->setTickInterval(1);
    loyalty->setGeometry(232, 240, 241, 45);
    return page;
}

QWidget *enterprisePage()
{
    auto *page = new QWidget;
    const QFont heading = font(16, true);
    label(QStringLiteral("Отделы"), 80, 24, page, &heading);
    label(QStringLiteral("Сведения"), 352, 24, page, &heading);

    auto *tree = new QTreeWidget(page);
    tree->setGeometry(16, 48, 209, 233);
    tree->setHeaderHidden(true);
    tree->setIndentation(19);
    tree->setIconSize(QSize(16, 16));
    // The single column grows with its widest visible entry instead of being stretched to the
    // view, so long or deep entries scroll sideways rather than being cut short.
    tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree->header()->setStretchLastSection(false);
    // Without the focus the selection shows in the face colour, as the classic tree does.
    QPalette p = tree->palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, QColor(QRgb(0xC0C0C0)));
    // The text has to change with the background: the application palette's white would hardly
    // show on light grey.
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(QRgb(0x000000)));
    tree->setPalette(p);
    struct Node {
        const char16_t *text;
        const char *picture;
    };
    // The arrays behind the `posts` lists live as long as `departments` itself, so the loop below
    // can read them safely.
    const struct {
        Node department;
        std::initializer_list<Node> posts;
    } departments[] = {
        {{u"Управляющий", "flask"}, {{u"Директор", "microchip"}, {u"Бухгалтер", "hardhat"}}},
        {{u"Производственный", "globe"}, {{u"Конструктор", "gear"}, {u"Инженер", "coin"}, {u"Программист", "handshake"}}},
        {{u"Вспомогательный", "ship"}, {{u"Повар", "city"}, {u"Шофер", "dish"}}},
    };
    // Returns the item it filled so that the caller can hang children on it. A picture name
    // becomes a resource path: "flask" gives ":/pictures/flask.xpm".
    auto item = [](QTreeWidgetItem *item, const Node &node) {
        item->setText(0, QString::fromUtf16(node.text));
        item->setIcon(0, QIcon(QStringLiteral(":/pictures/%1.xpm").arg(QLatin1String(node.picture))));
        // Tree widget items are not editable by default.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        return item;
    };
    // Constructing an item with its parent appends it there, so the order of the table is the
    // order shown.
    for (const auto &d : departments) {
        QTreeWidgetItem *department = item(new QTreeWidgetItem(tree), d.department);
        for (const Node &post : d.posts)
            item(new QTreeWidgetItem(department), post);
    }
    // Expanding affects only items already present, so it follows the loop.
    tree->expandAll();
    tree->setCurrentItem(tree->topLevelItem(0));

    auto *memo = new QPlainTextEdit(QStringLiteral("Memo1"), page);
    memo->setGeometry(280, 48, 225, 241);
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setPalette(classicPalette());
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
    // Set before the pages are built, because labels without their own font are measured with this
    // one as they are made.
    QApplication::setFont(font(11));

    // Declared after `app`, the window is destroyed before it, and takes its child widgets along.
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Form1"));
    auto *client = new QWidget;
    window.setCentralWidget(client);

    // No layout manages the tabs, so they keep this place when the window is resized.
    auto *pages = new QTabWidget(client);
    pages->setGeometry(8, 8, 529, 361);
    pages->addTab(personPage(), QStringLiteral("Человек"));
    pages->addTab(enterprisePage(), QStringLiteral("Предприятие"));
    pages->setCurrentIndex(1);

    QStatusBar *status = window.statusBar();
    status->setFixedHeight(19);
    // A width of 0 marks the last panel, which gets stretch 1 and takes the remaining room; the
    // others are fixed at 120 - 2 = 118 pixels.
    for (int width : {120, 120, 120, 0}) {
        auto *panel = new QLabel;
        if (width)
            panel->setFixedWidth(width - 2);
        status->addWidget(panel, width ? 0 : 1);
    }

    window.setGeometry(192, 118, 554, 439);
    window.show();
    return app.exec();
}
