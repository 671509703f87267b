// The yardstick for the start-up benchmark: the plainest Qt Widgets program with a window
// of the main form's size (554 x 439) and one label, built with the same flags.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setGeometry(192, 118, 554, 439);
    auto *label = new QLabel(QStringLiteral("Form1"), &window);
    label->move(16, 24);
    window.show();
    return app.exec();
}
